// Where things lie in the stand-in game's ".z64" image, shared by the tool that writes it
// and the tests that run it.
#pragma once

#include <cstdint>

namespace stand_in {

inline constexpr uint32_t entry_address = 0x80000400u;
inline constexpr char header_name[] = "TESSARK STAND-IN    ";
inline constexpr uint32_t boot_segment_offset = 0x1000;
inline constexpr uint32_t boot_segment_size = 0x100000;
// Bytes the game copies into memory through a PI transfer.
inline constexpr uint32_t dma_payload_offset = boot_segment_offset + boot_segment_size;
inline constexpr uint32_t dma_payload_size = 0x100;
inline constexpr uint32_t image_size = dma_payload_offset + 0x1000;

// The payload's byte i.
inline constexpr uint8_t dma_payload_byte(uint32_t i) {
    return static_cast<uint8_t>(0xA5 ^ (i * 13));
}

} // namespace stand_in
