// Access to the console's records in the emulated memory. The block holds 32-bit words in
// host byte order, with console address 0x80000000 at offset 0, so halfwords sit at the
// address XOR 2 and bytes at the address XOR 3.
#pragma once

#include <cstdint>
#include <cstring>

namespace sorvane {

inline constexpr uint32_t guest_base = 0x80000000u;

inline uint8_t* host_address(uint8_t* rdram, uint32_t address) {
    return rdram + static_cast<uint32_t>(address - guest_base);
}

// A value of the host's width at the block offset of `address`, already adjusted for its width.
template <typename T>
T load_at(const uint8_t* rdram, uint32_t address) {
    T value;
    std::memcpy(&value, rdram + static_cast<uint32_t>(address - guest_base), sizeof(value));
    return value;
}

template <typename T>
void store_at(uint8_t* rdram, uint32_t address, T value) {
    std::memcpy(host_address(rdram, address), &value, sizeof(value));
}

inline uint32_t load_word(const uint8_t* rdram, uint32_t address) {
    return load_at<uint32_t>(rdram, address);
}

inline void store_word(uint8_t* rdram, uint32_t address, uint32_t value) {
    store_at(rdram, address, value);
}

inline uint16_t load_half(const uint8_t* rdram, uint32_t address) {
    return load_at<uint16_t>(rdram, address ^ 2u);
}

inline void store_half(uint8_t* rdram, uint32_t address, uint16_t value) {
    store_at(rdram, address ^ 2u, value);
}

inline uint8_t load_byte(const uint8_t* rdram, uint32_t address) {
    return load_at<uint8_t>(rdram, address ^ 3u);
}

inline void store_byte(uint8_t* rdram, uint32_t address, uint8_t value) {
    store_at(rdram, address ^ 3u, value);
}

// A native 8-byte value laid over two consecutive words (host pointers, OS timer values).
inline uint64_t load_native_u64(const uint8_t* rdram, uint32_t address) {
    return load_at<uint64_t>(rdram, address);
}

inline void store_native_u64(uint8_t* rdram, uint32_t address, uint64_t value) {
    store_at(rdram, address, value);
}

} // namespace sorvane
