// A paged container that hands out 32-bit versioned keys for its values. Values never move
// once created (pages are allocated whole and never reallocated), so a value's address
// stays valid while other entries come and go. The map has no lock of its own.
//
// Key: slot index in bits 0-19 (page number × 4096 + slot), the slot's version in bits
// 20-29; bits 30-31 are ignored. Key 0 (version 0) is never handed out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace tivra {

template <typename T>
class SlotMap {
public:
    static constexpr uint32_t slots_per_page = 4096;
    static constexpr uint32_t max_pages = 256;
    // Freed slots are reused only while more keys than this wait, oldest first.
    static constexpr std::size_t reuse_threshold = 64;
    static constexpr uint32_t max_version = 0x3FF;
    static constexpr uint32_t no_key = 0;

    SlotMap() = default;
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;

    ~SlotMap() {
        for (Page& page : pages_) {
            for (uint32_t slot = 0; slot < page.used; slot++) {
                if (page.meta[slot].free == 0) {
                    page.values()[slot].~T();
                }
            }
        }
    }

    // The new entry's key, or no_key when all 1,048,576 slots are taken or retired.
    template <typename... Args>
    uint32_t create(Args&&... args) {
        if (free_keys_.size() > reuse_threshold) {
            return reuse_oldest_free_key(std::forward<Args>(args)...);
        }
        if (pages_.empty() || pages_.back().used == slots_per_page) {
            if (pages_.size() == max_pages) {
                return reuse_oldest_free_key(std::forward<Args>(args)...);
            }
            pages_.emplace_back();
        }
        Page& page = pages_.back();
        const uint32_t slot = page.used;
        const uint32_t index = static_cast<uint32_t>(pages_.size() - 1) * slots_per_page + slot;
        ::new (&page.values()[slot]) T(std::forward<Args>(args)...);
        page.meta[slot] = Meta{1, 0};
        page.used++;
        highest_index_ = std::max(highest_index_, index);
        live_count_++;
        return make_key(index, 1);
    }

    // The live entry of `key`, or null.
    T* find(uint32_t key) {
        Slot s = locate(key);
        if (s.page == nullptr || s.page->meta[s.slot].free != 0) {
            return nullptr;
        }
        return &s.page->values()[s.slot];
    }

    // True when the key matched its slot (freeing it when in use). A matching key of a slot
    // already free, or a key with version 0, changes nothing.
    bool erase(uint32_t key) {
        Slot s = locate(key);
        if (s.page == nullptr) {
            return false;
        }
        if (s.page->meta[s.slot].free != 0 || version_of(key) == 0) {
            return true;
        }
        release(*s.page, key & index_mask);
        return true;
    }

    // Removes the live entry with the lowest index and returns its value.
    std::optional<T> take_first() {
        if (pages_.empty()) {
            return std::nullopt;
        }
        for (uint32_t index = 0; index <= highest_index_; index++) {
            Page& page = pages_[index / slots_per_page];
            const uint32_t slot = index % slots_per_page;
            if (page.meta[slot].free == 0) {
                std::optional<T> value(std::move(page.values()[slot]));
                release(page, index);
                return value;
            }
        }
        return std::nullopt;
    }

    int32_t size() const { return live_count_; }

private:
    static constexpr uint32_t index_mask = 0xFFFFF;

    struct Meta {
        uint16_t version;
        uint8_t free; // 1 free, 0 in use
    };
    static_assert(sizeof(Meta) == 4, "one metadata word per slot");
    static_assert(alignof(T) <= 16, "pages are aligned to 16 bytes");

    struct PageDeleter {
        void operator()(std::byte* storage) const { ::operator delete[](storage, std::align_val_t{16}); }
    };

    // One allocation: 4096 values followed by 4096 metadata words, nothing initialised.
    struct Page {
        std::unique_ptr<std::byte[], PageDeleter> storage{
            static_cast<std::byte*>(::operator new[](storage_size, std::align_val_t{16}))};
        Meta* meta = reinterpret_cast<Meta*>(storage.get() + values_size);
        uint32_t used = 0;

        T* values() { return std::launder(reinterpret_cast<T*>(storage.get())); }
    };
    static constexpr std::size_t values_size =
        (sizeof(T) * slots_per_page + alignof(Meta) - 1) / alignof(Meta) * alignof(Meta);
    static constexpr std::size_t storage_size = values_size + sizeof(Meta) * slots_per_page;

    struct Slot {
        Page* page;
        uint32_t slot;
    };

    static uint32_t version_of(uint32_t key) { return (key >> 20) & max_version; }
    static uint32_t make_key(uint32_t index, uint32_t version) { return index | (version << 20); }

    // The slot of a key whose index was handed out and whose version matches, else null.
    Slot locate(uint32_t key) {
        const uint32_t index = key & index_mask;
        if (index > highest_index_ || index / slots_per_page >= pages_.size()) {
            return {nullptr, 0};
        }
        Page& page = pages_[index / slots_per_page];
        const uint32_t slot = index % slots_per_page;
        if (page.meta[slot].version != version_of(key)) {
            return {nullptr, 0};
        }
        return {&page, slot};
    }

    // A slot whose version would leave the key's 10 bits is retired instead of queued, so
    // no key ever handed out can match a later occupant of its slot.
    void release(Page& page, uint32_t index) {
        const uint32_t slot = index % slots_per_page;
        Meta& meta = page.meta[slot];
        page.values()[slot].~T();
        meta.version++;
        meta.free = 1;
        live_count_--;
        if (meta.version <= max_version) {
            free_keys_.push_back(make_key(index, meta.version));
        }
    }

    template <typename... Args>
    uint32_t reuse_oldest_free_key(Args&&... args) {
        if (free_keys_.empty()) {
            return no_key;
        }
        const uint32_t key = free_keys_.front();
        free_keys_.pop_front();
        const uint32_t index = key & index_mask;
        Page& page = pages_[index / slots_per_page];
        ::new (&page.values()[index % slots_per_page]) T(std::forward<Args>(args)...);
        page.meta[index % slots_per_page].free = 0;
        live_count_++;
        return key;
    }

    std::vector<Page> pages_;
    std::deque<uint32_t> free_keys_;
    int32_t live_count_ = 0;
    uint32_t highest_index_ = 0;
};

} // namespace tivra
