/*
 * Builds the fixture game as the overlay code expects a translated game. Its symbol file and MIPS
 * binary are read once into a function table that pairs each function's offset and size with the
 * native found by console address in the linked-in arrays. install_game registers that one
 * section, loads it at GAME_ROM and sets an image holding the binary there. run then calls game
 * functions through get_function, and offline_mod_symbols builds a small mod's symbol context by
 * hand.
 */
#include "fixture_game.hpp"

#include "tivra/cartridge.hpp"
#include "tivra/overlays.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern "C" {
// Parallel arrays of the translated game's natives, indexed together up to game_function_count.
extern const uint32_t game_function_vrams[];
extern tivra_func_t* const game_function_ptrs[];
extern const size_t game_function_count;
}

namespace mod_code_test {

std::vector<uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream file(std::filesystem::path(MOD_CODE_FIXTURES) / name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + name);
    }
    return {std::istreambuf_iterator<char>(file), {}};
}

namespace {

struct GameTables {
    std::vector<tivra::overlays::FuncEntry> functions;
    tivra::overlays::SectionTableEntry section{};
    uint32_t code_size = 0;
};

GameTables& tables() {
    // Built on first use and kept for the process; section points into the functions vector's
    // storage, so that vector must not grow afterwards.
    static GameTables game = [] {
        GameTables t;
        N64Tivra::SymbolContext symbols;
        const std::vector<uint8_t> syms = fixture_bytes("game_syms.bin");
        const std::vector<uint8_t> binary = fixture_bytes("game_binary.bin");
        if (N64Tivra::read_symbol_file(syms, binary, {}, symbols) != N64Tivra::SymbolFileResult::Ok) {
            throw std::runtime_error("unreadable game symbols");
        }
        const N64Tivra::SectionInfo& text = symbols.sections.at(0);
        for (const N64Tivra::FunctionInfo& function : symbols.functions) {
            tivra_func_t* native = nullptr;
            // The search keeps the last match; a function absent from the arrays gets nullptr.
            for (size_t i = 0; i < game_function_count; i++) {
                if (game_function_vrams[i] == function.vram) {
                    native = game_function_ptrs[i];
                }
            }
            // Offsets are relative to the text section's RAM address; sizes are 4 bytes per
            // instruction word.
            t.functions.push_back({native, function.vram - text.ram_addr, uint32_t(function.words.size() * 4)});
        }
        t.code_size = text.size;
        t.section = {GAME_ROM, text.ram_addr, text.size, t.functions.data(), t.functions.size(), nullptr, 0, 0};
        return t;
    }();
    return game;
}

} // namespace

void install_game() {
    GameTables& game = tables();
    tivra::overlays::register_base_sections({&game.section, 1, 1}, {nullptr, 0});
    tivra::overlays::init_overlays();
    tivra::overlays::load_overlays(GAME_ROM, game.section.link_address, game.code_size);
    // GAME_ROM zero bytes come first so the binary starts at ROM offset GAME_ROM, where the
    // section was registered.
    std::vector<uint8_t> image(GAME_ROM, 0);
    const std::vector<uint8_t> binary = fixture_bytes("game_binary.bin");
    image.insert(image.end(), binary.begin(), binary.end());
    tivra::set_rom_contents(std::move(image));
}

tivra_func_t* game_native(uint32_t vram) {
    for (const tivra::overlays::FuncEntry& function : tables().functions) {
        if (tables().section.link_address + function.offset == vram) {
            return function.native;
        }
    }
    return nullptr;
}

N64Tivra::SymbolContext offline_mod_symbols() {
    N64Tivra::SymbolContext context;
    context.reference_sections = {{GAME_ROM, 0x80010000, 0x400, false}};
    N64Tivra::SectionInfo& section = context.sections.emplace_back();
    section.ram_addr = 0x80100000;
    section.size = 0x20;
    section.executable = true;
    section.relocatable = true;
    section.function_addrs = {0x80100000, 0x80100010};
    section.relocs = {
        {.address = 0x80100000, .target_offset = GAME_ADD - 0x80010000, .target_section = 0, .type = 4, .reference = true},
        {.address = 0x80100008, .symbol_index = 0, .target_section = N64Tivra::section_import, .type = 4, .reference = true},
        {.address = 0x80100018, .target_offset = 0x10, .target_section = 0, .type = 2, .reference = false},
    };
    context.functions.resize(2);
    context.functions[0].name = "first";
    context.functions[0].vram = 0x80100000;
    context.functions[1].vram = 0x80100010;
    context.section_functions = {{0, 1}};
    context.exported_funcs = {0};
    // The import's dependency is added as "*", and the index add_dependency returns is stored in
    // the import.
    context.import_symbols.push_back({.name = "offline_import", .dependency_index = context.add_dependency("*")});
    return context;
}

int32_t run(uint8_t* rdram, uint32_t vram, uint32_t a0, uint32_t a1) {
    tivra_context ctx{};
    // Stack pointer and arguments are 32-bit values sign-extended to 64 bits, e.g. 0x801FFF00
    // becomes 0xFFFFFFFF801FFF00.
    ctx.r29 = static_cast<gpr>(int64_t{int32_t(0x801FFF00)});
    ctx.r4 = static_cast<gpr>(int64_t{int32_t(a0)});
    ctx.r5 = static_cast<gpr>(int64_t{int32_t(a1)});
    // get_function resolves vram through the loaded lookup, so install_game must have run first;
    // the result is read from r2, v0.
    get_function(static_cast<int32_t>(vram))(rdram, &ctx);
    return static_cast<int32_t>(ctx.r2);
}

} // namespace mod_code_test
