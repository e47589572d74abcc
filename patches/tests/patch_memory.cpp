/*
 * Gives the tests a console memory in which translated patch functions can be called directly: a
 * zeroed buffer addressed by console addresses from 0x80000000. Words are kept in host order, and
 * bytes are addressed with the low two bits of the address flipped so they land inside those
 * words. The constructor makes sure the game and patch sections are registered, which happens once
 * per process, then loads the patch image into this buffer. call and call_with_float both go
 * through call_in, which sets the argument registers and stack pointer before running the
 * function.
 */
#include "patch_memory.hpp"

#include "tivra/context.hpp"
#include "tivra/overlays.hpp"
#include "tivra/patch_symbols.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_patches/patches.hpp"

#include <cstring>
#include <fstream>

namespace patch_test {

namespace {

// The game functions some import slots run do not exist in the stand-in game.
TIVRA_FUNC void absent_game_function(uint8_t*, tivra_context*) {}

} // namespace

ConsoleMemory::ConsoleMemory() : bytes_(memory_size, 0) {
    register_game_and_patches();
    tivra::overlays::load_patch_image(rdram(), tivra::patches::image_address);
}

uint32_t ConsoleMemory::word(uint32_t address) const {
    uint32_t value;
    // Addresses must lie between 0x80000000 and that base plus memory_size; subtracting the base
    // gives the buffer offset.
    std::memcpy(&value, bytes_.data() + (address - 0x80000000u), 4);
    return value;
}

void ConsoleMemory::set_word(uint32_t address, uint32_t value) {
    std::memcpy(bytes_.data() + (address - 0x80000000u), &value, 4);
}

// For example, 0x80200001 maps to buffer offset 0x200002.
uint8_t ConsoleMemory::byte(uint32_t address) const { return bytes_[(address - 0x80000000u) ^ 3]; }

void ConsoleMemory::set_byte(uint32_t address, uint8_t value) { bytes_[(address - 0x80000000u) ^ 3] = value; }

void ConsoleMemory::set_string(uint32_t address, const std::string& text) {
    // The loop runs one step past the text so the terminating zero is written too.
    for (std::size_t i = 0; i <= text.size(); i++) {
        set_byte(address + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

void ConsoleMemory::load_game_boot_segment() {
    constexpr uint32_t rom = 0x1000;
    constexpr uint32_t size = 0x100000;
    constexpr uint32_t vram = 0x8021ED00;
    // The segment's words as console memory holds them, read from the image once.
    static const std::vector<uint32_t> words = [] {
        std::ifstream file(tivra::cartridge::image_path(), std::ios::binary);
        file.seekg(rom);
        std::vector<uint8_t> bytes(size);
        file.read(reinterpret_cast<char*>(bytes.data()), size);
        std::vector<uint32_t> segment(size / 4);
        for (uint32_t i = 0; i < size / 4; i++) {
            const uint8_t* b = &bytes[4 * i];
            segment[i] = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        }
        return segment;
    }();
    std::memcpy(bytes_.data() + (vram - 0x80000000u), words.data(), size);
}

tivra_context ConsoleMemory::call(tivra_func_t* function, std::initializer_list<uint32_t> args) {
    return call_in(function, args, nullptr);
}

tivra_context ConsoleMemory::call_with_float(tivra_func_t* function, float f12) {
    return call_in(function, {}, &f12);
}

tivra_context ConsoleMemory::call_in(tivra_func_t* function, std::initializer_list<uint32_t> args, const float* f12) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    if (f12 != nullptr) {
        ctx.f12.fl = *f12;
    }
    // Arguments fill r4 upward, each sign-extended, so 0x80200000 becomes 0xFFFFFFFF80200000 as
    // the console holds addresses in registers.
    gpr* reg = &ctx.r4;
    for (uint32_t arg : args) {
        *reg++ = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(arg)));
    }
    ctx.r29 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(stack_top)));
    function(rdram(), &ctx);
    return ctx;
}

void register_import_slots() {
    // The table is static because only a pointer to its data is registered.
    static const auto symbols = tivra::make_manual_patch_symbols(
        {absent_game_function, absent_game_function, absent_game_function, absent_game_function, absent_game_function,
         absent_game_function, absent_game_function});
    tivra::overlays::register_manual_patch_symbols(symbols.data());
}

void register_game_and_patches() {
    // The lambda runs once per process, so every test and ConsoleMemory shares this registration.
    static const bool registered = [] {
        tivra::cartridge::register_sections();
        tivra::patches::register_patch_sections();
        register_import_slots();
        tivra::overlays::init_overlays();
        // The boot segment, as a game start loads it, and the save handler's section.
        tivra::overlays::load_overlays(0x1000, 0x8021ED00, 0x100000);
        tivra::overlays::load_overlays(0x8CAEA0, 0x801E7000, 0x29E90);
        return true;
    }();
    (void)registered;
}

} // namespace patch_test
