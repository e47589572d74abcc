// The containers of the data API and the registries that hand out their handles.
#pragma once

#include "tivra/slot_map.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tivra::data_api {

struct U32ValueHashmap {
    std::mutex mutex;
    std::unordered_map<uint32_t, uint32_t> map;
};

// Blocks hold guest addresses. `closed` is set once a destroy has begun, so a create that
// races with the destroy frees its block instead of entering it where nobody frees it.
struct U32MemoryHashmap {
    std::mutex mutex;
    std::unordered_map<uint32_t, uint32_t> map;
    uint32_t block_size = 0;
    bool closed = false;
};

struct U32Hashset {
    std::mutex mutex;
    std::unordered_set<uint32_t> set;
};

struct U32Slotmap {
    std::mutex mutex;
    SlotMap<uint32_t> entries;
};

struct MemorySlotmap {
    std::mutex mutex;
    SlotMap<uint32_t> entries;
    uint32_t block_size = 0;
    bool closed = false;
};

// Handles of one kind. Containers are shared: a native keeps the one it resolved alive
// while it works, even when another console thread destroys the handle meanwhile.
template <typename Container>
class Registry {
public:
    // The new container's handle, or 0 when every handle is taken.
    uint32_t create(std::shared_ptr<Container> container) {
        std::lock_guard lock(mutex_);
        return slots_.create(std::move(container));
    }

    // Null when the handle is not live.
    std::shared_ptr<Container> find(uint32_t handle) {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Container>* slot = slots_.find(handle);
        return slot != nullptr ? *slot : nullptr;
    }

    // Removes a live handle and hands its container over; null when the handle is not live.
    std::shared_ptr<Container> take(uint32_t handle) {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Container>* slot = slots_.find(handle);
        if (slot == nullptr) {
            return nullptr;
        }
        std::shared_ptr<Container> container = std::move(*slot);
        slots_.erase(handle);
        return container;
    }

    // SlotMap::erase: false when the handle does not match its slot.
    bool erase(uint32_t handle) {
        std::shared_ptr<Container> released;
        std::lock_guard lock(mutex_);
        std::shared_ptr<Container>* slot = slots_.find(handle);
        if (slot != nullptr) {
            released = std::move(*slot);
        }
        return slots_.erase(handle);
    }

private:
    std::mutex mutex_;
    SlotMap<std::shared_ptr<Container>> slots_;
};

} // namespace tivra::data_api
