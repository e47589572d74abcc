// Reads of console-order records from emulated memory, which holds them as 32-bit words in
// host order: byte b of a record lies at b XOR 3, the halfword at b at b XOR 2.
#pragma once

#include <cstdint>
#include <cstring>

namespace Lumira {

inline uint8_t consoleByte(const uint8_t *record, uint32_t offset) {
    return record[offset ^ 3];
}

inline int16_t consoleHalf(const uint8_t *record, uint32_t offset) {
    int16_t value;
    std::memcpy(&value, record + (offset ^ 2), 2);
    return value;
}

inline uint32_t consoleWord(const uint8_t *record, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, record + offset, 4);
    return value;
}

} // namespace Lumira
