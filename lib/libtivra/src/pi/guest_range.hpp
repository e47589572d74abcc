// Transfers the guest asks for run over console addresses it chooses: a range is cut to the
// part that lies in the emulated memory's read-write area, so a wrong length or address
// never reaches the inaccessible part of the reservation.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tivra {

inline constexpr uint32_t writable_area_size = 0x20000000u; // console 0x80000000-0x9FFFFFFF

// How many of `length` bytes from console address `address` on lie in the read-write area.
inline uint32_t writable_length(uint32_t address, uint32_t length) {
    const uint32_t offset = address - 0x80000000u;
    if (offset >= writable_area_size) {
        return 0;
    }
    return std::min(length, writable_area_size - offset);
}

} // namespace tivra
