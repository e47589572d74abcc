#include "function_table.hpp"

#include <utility>

namespace tivra::overlays {

namespace {
constexpr unsigned initial_bits = 12;
}

FunctionTable::FunctionTable() : slots_(std::size_t{1} << initial_bits), mask_(slots_.size() - 1),
                                 shift_(32 - initial_bits) {}

void FunctionTable::set(uint32_t address, tivra_func_t* native) {
    if (native == nullptr) {
        return;
    }
    // Keep the load at or below one half so probes stay short.
    if ((count_ + 1) * 2 > slots_.size()) {
        grow();
    }
    std::size_t slot = home(address);
    while (slots_[slot].native != nullptr && slots_[slot].address != address) {
        slot = (slot + 1) & mask_;
    }
    if (slots_[slot].native == nullptr) {
        ++count_;
    }
    slots_[slot] = {address, native};
}

void FunctionTable::erase(uint32_t address) {
    std::size_t slot = home(address);
    while (slots_[slot].native != nullptr && slots_[slot].address != address) {
        slot = (slot + 1) & mask_;
    }
    if (slots_[slot].native == nullptr) {
        return;
    }
    // Backward-shift deletion: move later members of the probe run into the hole so that
    // every remaining entry stays reachable from its home slot without tombstones.
    std::size_t hole = slot;
    std::size_t next = (hole + 1) & mask_;
    while (slots_[next].native != nullptr) {
        const std::size_t wanted = home(slots_[next].address);
        // The entry may move back when its home is not inside (hole, next].
        if (((next - wanted) & mask_) >= ((next - hole) & mask_)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
        next = (next + 1) & mask_;
    }
    slots_[hole] = {0, nullptr};
    --count_;
}

void FunctionTable::clear() {
    for (Slot& slot : slots_) {
        slot = {0, nullptr};
    }
    count_ = 0;
}

void FunctionTable::grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size() * 2));
    mask_ = slots_.size() - 1;
    --shift_;
    count_ = 0;
    for (const Slot& slot : old) {
        if (slot.native != nullptr) {
            set(slot.address, slot.native);
        }
    }
}

} // namespace tivra::overlays
