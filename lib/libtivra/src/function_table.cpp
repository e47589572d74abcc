#include "function_table.hpp"

#include <bit>
#include <utility>

namespace tivra::overlays {

namespace {
constexpr std::size_t initial_slots = 4096;
}

void FunctionTable::set(uint32_t address, tivra_func_t* native) {
    if (native == nullptr) {
        return;
    }
    // Keep the load at or below one half so probes stay short.
    if ((count_ + 1) * 2 > mask_ + 1 || storage_.empty()) {
        resize(storage_.empty() ? initial_slots : storage_.size() * 2);
    }
    std::size_t slot = home(address);
    while (storage_[slot].native != nullptr && storage_[slot].address != address) {
        slot = (slot + 1) & mask_;
    }
    if (storage_[slot].native == nullptr) {
        ++count_;
    }
    storage_[slot] = {address, native};
}

void FunctionTable::erase(uint32_t address) {
    if (storage_.empty()) {
        return;
    }
    std::size_t slot = home(address);
    while (storage_[slot].native != nullptr && storage_[slot].address != address) {
        slot = (slot + 1) & mask_;
    }
    if (storage_[slot].native == nullptr) {
        return;
    }
    // Backward-shift deletion: move later members of the probe run into the hole so that
    // every remaining entry stays reachable from its home slot without tombstones.
    std::size_t hole = slot;
    std::size_t next = (hole + 1) & mask_;
    while (storage_[next].native != nullptr) {
        const std::size_t wanted = home(storage_[next].address);
        // The entry may move back when its home is not inside (hole, next].
        if (((next - wanted) & mask_) >= ((next - hole) & mask_)) {
            storage_[hole] = storage_[next];
            hole = next;
        }
        next = (next + 1) & mask_;
    }
    storage_[hole] = {0, nullptr};
    --count_;
}

void FunctionTable::clear() {
    for (Slot& slot : storage_) {
        slot = {0, nullptr};
    }
    count_ = 0;
}

void FunctionTable::resize(std::size_t slot_count) {
    std::vector<Slot> old = std::exchange(storage_, std::vector<Slot>(slot_count));
    slots_ = storage_.data();
    mask_ = slot_count - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slot_count));
    count_ = 0;
    for (const Slot& slot : old) {
        if (slot.native != nullptr) {
            set(slot.address, slot.native);
        }
    }
}

} // namespace tivra::overlays
