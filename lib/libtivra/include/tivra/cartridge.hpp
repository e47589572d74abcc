// The cartridge bus: the game image in host memory and the peripheral-interface transfers
// that copy from it (or from and to the save memory) into the emulated memory. Every
// transfer completes inside the call that asks for it.
#pragma once

#include "tivra.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tivra {

// Bus windows.
inline constexpr uint32_t save_window_base = 0x08000000u;
inline constexpr uint32_t rom_window_base = 0x10000000u;

// Replaces the held image; the argument is left empty. Passing the held vector changes nothing.
void set_rom_contents(std::vector<uint8_t>&& image);
std::span<const uint8_t> get_rom();
bool is_rom_loaded();

// Copies `length` image bytes from (bus address rounded down to even) - 0x10000000 to the
// console addresses destination, destination + 1, ... Bytes past the image's end read as 0;
// the copy stops at the end of the emulated memory's read-write area.
void do_rom_read(uint8_t* rdram, uint32_t destination, uint32_t bus_address, uint32_t length);
// Copies the big-endian word at bus address - 0x10000000 (not rounded) to the destination.
void do_rom_pio(uint8_t* rdram, uint32_t destination, uint32_t bus_address);

// One PI transfer; direction 0 reads from the device into memory. Posts the completion
// message 0 to the queue unless the region is unknown.
void do_dma(uint8_t* rdram, uint32_t queue, uint32_t memory_address, uint32_t bus_address, uint32_t size,
            uint32_t direction);

// Console addresses of the two device handles the handle natives write.
inline constexpr uint32_t cart_handle_address = 0x80800000u;
inline constexpr uint32_t drive_handle_address = 0x8080005Cu;

} // namespace tivra

TIVRA_FUNC void osPiDmaStart_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEPiDmaStart_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEPiReadWord_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osCartHandleInit_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osDriveHandleInit_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osPiRawStartDma_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osEPiRawStartDma_tivra(uint8_t* rdram, tivra_context* ctx);
