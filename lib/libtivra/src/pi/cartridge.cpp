/*
 * Holds the cartridge ROM image and serves the guest's PI transfers from it. Reads from the ROM
 * window copy image bytes into emulated memory, clipped to the writable area by writable_length.
 * DMA in the save window goes to save_read or save_write when SRAM is allowed, and each DMA that
 * goes through posts a message to the guest's queue.
 */
#include "tivra/cartridge.hpp"

#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "tivra/game.hpp"
#include "tivra/saves.hpp"
#include "pi/guest_range.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tivra {

namespace {

// Replaced only before translated code runs, read-only afterwards.
std::vector<uint8_t> rom;

uint8_t rom_byte(uint64_t index) {
    // Bytes past the end of the image read as zero, so a read that overruns the ROM fills with
    // zeros instead of failing.
    return index < rom.size() ? rom[index] : 0;
}

} // namespace

void set_rom_contents(std::vector<uint8_t>&& image) {
    // Self-move guard: moving rom into itself and then clearing the argument would empty the
    // image.
    if (&image == &rom) {
        return;
    }
    rom = std::move(image);
    // Leaves the caller's vector empty rather than in an unspecified moved-from state.
    image = std::vector<uint8_t>();
}

std::span<const uint8_t> get_rom() {
    return rom;
}

bool is_rom_loaded() {
    return !rom.empty();
}

void do_rom_read(uint8_t* rdram, uint32_t destination, uint32_t bus_address, uint32_t length) {
    // The low bit of the bus address is dropped, so an odd address reads from the even byte before
    // it.
    const uint64_t start = static_cast<uint64_t>(bus_address & ~1u) - rom_window_base;
    const uint32_t count = writable_length(destination, length);
    uint32_t i = 0;
    // Copies single bytes until the destination reaches a four-byte boundary. Example: destination
    // 0x80000002 and count 10 copy two bytes here, two whole words below and nothing in the tail
    // loop.
    for (; i < count && ((destination + i) & 3u) != 0; i++) {
        sorvane::store_byte(rdram, destination + i, rom_byte(start + i));
    }
    // Whole destination words while the source lies in the image: four image bytes in the
    // console's order are one word in host order.
    static_assert(std::endian::native == std::endian::little);
    // Counts the image bytes left from the current position. It is zero once past the end, so the
    // word path is skipped and the tail loop writes zeros.
    const uint64_t available = start + i < rom.size() ? rom.size() - (start + i) : 0;
    const uint32_t words = static_cast<uint32_t>(std::min<uint64_t>(count - i, available) / 4);
    if (words > 0) {
        const uint8_t* source = rom.data() + start + i;
        uint8_t* target = sorvane::host_address(rdram, destination + i);
        for (uint32_t w = 0; w < words; w++) {
            uint32_t word;
            std::memcpy(&word, source + 4 * w, sizeof(word));
            word = __builtin_bswap32(word);
            std::memcpy(target + 4 * w, &word, sizeof(word));
        }
        i += words * 4;
    }
    // Copies the remaining bytes: a tail shorter than a word, or anything past the image end.
    for (; i < count; i++) {
        sorvane::store_byte(rdram, destination + i, rom_byte(start + i));
    }
}

// Copies one word, clipped to the writable area, byte by byte so bytes beyond the image read as
// zero.
void do_rom_pio(uint8_t* rdram, uint32_t destination, uint32_t bus_address) {
    const uint64_t start = static_cast<uint64_t>(bus_address) - rom_window_base;
    const uint32_t count = writable_length(destination, 4);
    for (uint32_t i = 0; i < count; i++) {
        sorvane::store_byte(rdram, destination + i, rom_byte(start + i));
    }
}

void do_dma(uint8_t* rdram, uint32_t queue, uint32_t memory_address, uint32_t bus_address, uint32_t size,
            uint32_t direction) {
    const bool to_device = direction != 0;
    // Addresses below the save window are only warned about, with no transfer and no completion
    // message.
    if (bus_address < save_window_base) {
        std::fprintf(stderr, "[WARN] PI DMA %s unknown region, phys address 0x%08X\n",
                     to_device ? "write to" : "read from", bus_address);
        return;
    }
    if (bus_address >= rom_window_base) {
        if (to_device) {
            // A write into the ROM window throws instead of changing the image.
            throw std::runtime_error("ROM DMA write unimplemented");
        }
        do_rom_read(rdram, memory_address, bus_address, size);
    } else {
        // A save-window access while another save type is configured is fatal.
        if (!sram_allowed()) {
            sorvane::report_error("Attempted to use SRAM saving with other save type");
            SORVANE_FATAL_EXIT(1);
        }
        const uint32_t offset = bus_address - save_window_base;
        if (to_device) {
            save_write(rdram, memory_address, offset, size);
        } else {
            save_read(rdram, memory_address, offset, size);
        }
    }
    // The transfer above has already finished when the completion message is posted to the guest's
    // queue.
    sorvane::enqueue_external_message(queue, 0, false, sorvane::MessageClass::CartridgeDma);
}

} // namespace tivra
