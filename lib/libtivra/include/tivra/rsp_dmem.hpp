// The RSP's data memory: one process-wide block of 4096 bytes that the RSP dispatcher fills
// before each task and the translated microcode works in. It is stored like the emulated
// memory, 32-bit words in host byte order, so the byte at address a lies at a XOR 3 and
// the halfword at an even address a at a XOR 2. Every address wraps at 4096.
#ifndef TIVRA_RSP_DMEM_HPP
#define TIVRA_RSP_DMEM_HPP

#include <cstdint>
#include <cstring>

namespace tivra::rsp {

inline constexpr uint32_t dmem_size = 0x1000;
inline constexpr uint32_t dmem_mask = dmem_size - 1;

alignas(16) inline uint8_t dmem[dmem_size]{};

inline uint8_t dmem_read_u8(const uint8_t* block, uint32_t addr) {
    return block[(addr & dmem_mask) ^ 3];
}

inline void dmem_write_u8(uint8_t* block, uint32_t addr, uint8_t value) {
    block[(addr & dmem_mask) ^ 3] = value;
}

// Halfwords and words may lie at any address: an unaligned one is assembled byte by byte
// in the console's big-endian order.
inline uint16_t dmem_read_u16(const uint8_t* block, uint32_t addr) {
    addr &= dmem_mask;
    if ((addr & 1) == 0) {
        uint16_t value;
        std::memcpy(&value, block + (addr ^ 2), sizeof(value));
        return value;
    }
    return static_cast<uint16_t>((dmem_read_u8(block, addr) << 8) | dmem_read_u8(block, addr + 1));
}

inline void dmem_write_u16(uint8_t* block, uint32_t addr, uint16_t value) {
    addr &= dmem_mask;
    if ((addr & 1) == 0) {
        std::memcpy(block + (addr ^ 2), &value, sizeof(value));
        return;
    }
    dmem_write_u8(block, addr, static_cast<uint8_t>(value >> 8));
    dmem_write_u8(block, addr + 1, static_cast<uint8_t>(value));
}

inline uint32_t dmem_read_u32(const uint8_t* block, uint32_t addr) {
    addr &= dmem_mask;
    if ((addr & 3) == 0) {
        uint32_t value;
        std::memcpy(&value, block + addr, sizeof(value));
        return value;
    }
    return (uint32_t{dmem_read_u16(block, addr)} << 16) | dmem_read_u16(block, addr + 2);
}

inline void dmem_write_u32(uint8_t* block, uint32_t addr, uint32_t value) {
    addr &= dmem_mask;
    if ((addr & 3) == 0) {
        std::memcpy(block + addr, &value, sizeof(value));
        return;
    }
    dmem_write_u16(block, addr, static_cast<uint16_t>(value >> 16));
    dmem_write_u16(block, addr + 2, static_cast<uint16_t>(value));
}

} // namespace tivra::rsp

#endif
