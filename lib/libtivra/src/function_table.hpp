// The function lookup table: 32-bit console address -> native function. Open addressing
// with linear probing over a power-of-two array, so a lookup is one multiply, one shift and
// a short probe, with no lock and no allocation. Only inserts allocate (when growing).
#pragma once

#include "tivra.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivra::overlays {

class FunctionTable {
public:
    // Constant-initialised and empty: the lookup works before anything is entered and
    // needs no guard against static-initialisation order.
    constexpr FunctionTable() = default;
    FunctionTable(const FunctionTable&) = delete;
    FunctionTable& operator=(const FunctionTable&) = delete;

    tivra_func_t* find(uint32_t address) const {
        std::size_t slot = home(address);
        while (true) {
            const Slot& s = slots_[slot];
            if (s.native == nullptr) {
                return nullptr;
            }
            if (s.address == address) {
                return s.native;
            }
            slot = (slot + 1) & mask_;
        }
    }

    // Sets or replaces the entry; a null native is not entered.
    void set(uint32_t address, tivra_func_t* native);
    void erase(uint32_t address);
    void clear();
    std::size_t size() const { return count_; }

private:
    struct Slot {
        uint32_t address;
        tivra_func_t* native; // null marks an empty slot
    };

    std::size_t home(uint32_t address) const {
        // Fibonacci hashing spreads the word-aligned addresses over the whole table.
        return static_cast<std::size_t>((address * UINT64_C(0x9E3779B97F4A7C15)) >> shift_);
    }
    void resize(std::size_t slot_count);

    // Two empty slots stand in until the first entry arrives.
    static constexpr Slot no_slots[2] = {{0, nullptr}, {0, nullptr}};

    std::vector<Slot> storage_;
    const Slot* slots_ = no_slots;
    std::size_t mask_ = 1;
    unsigned shift_ = 63;
    std::size_t count_ = 0;
};

} // namespace tivra::overlays
