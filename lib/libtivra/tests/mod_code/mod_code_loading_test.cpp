/*
 * Loads code mods into a fixture game in emulated memory from start to finish. Mods built from
 * MIPS binaries are placed at 0x81000000, linked to the game and to each other, and allowed to
 * hook or replace game functions and to call a native library. They must leave the game exactly as
 * it was when a load fails or when they are unloaded. The ModCodeLoading fixture clears a log area
 * that the fixture mods write to. frame() runs game_frame and returns 22 when no mod is loaded.
 * snapshot() records the mod area, the ROM and each game native's first 16 bytes, so tests can
 * compare before and after. small_mod_symbols builds a minimal symbol file and applies one
 * injected fault.
 */
#include "executable_pages.hpp"
#include "mod_folder_fixture.hpp"

#include "tivra/cartridge.hpp"
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/overlays.hpp"

#include "tivra_test/runtime_fixture.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

using namespace mod_code_test;
using tivra::mods::CodeModLoadError;
using tivra::mods::ModLoadError;
using tivra::mods::ModLoadErrorDetails;
using tivra::mods::error_to_string;

namespace {

using Flat = std::vector<std::tuple<std::string, ModLoadError, std::string>>;
// Turns each error into a (mod id, error, param) tuple, so one EXPECT_EQ compares a whole error
// list and prints it readably.
Flat flat(const std::vector<ModLoadErrorDetails>& errors) {
    Flat out;
    for (const ModLoadErrorDetails& error : errors) {
        out.emplace_back(error.mod_id, error.error, error.error_param);
    }
    return out;
}

class ModCodeLoading : public ModFolderTest {
protected:
    void SetUp() override {
        ModFolderTest::SetUp();
        ASSERT_NE(memory.rdram(), nullptr);
        install_game();
        // The hook natives are registered before any load, because the fixture mods link against
        // them.
        tivra::mods::register_hook_exports();
        // LOG_ADDRESS is a virtual address, so subtracting 0x80000000 gives its offset in rdram;
        // LOG_WORDS words are cleared.
        std::memset(memory.rdram() + (LOG_ADDRESS - 0x80000000u), 0, 4 * LOG_WORDS);
    }

    void add_fixture_mods() {
        add_code_mod("mod_a");
        // absent_mod is never added, so mod_b's optional import of it has nothing to bind to.
        add_code_mod("mod_b", {{"dependencies", {"mod_a:1.0.0"}}, {"optional_dependencies", {"absent_mod"}}});
        std::filesystem::copy_file(std::filesystem::path(MOD_CODE_LIBRARIES) / "native_helper.so",
                                   mods_folder / "native_helper.so");
        // A native library is named by its file stem and lists the exports it supplies.
        add_code_mod("mod_c", {{"native_libraries", {{"native_helper", {"native_triple"}}}}});
    }

    int32_t log(int index) { return word_at(memory.rdram(), LOG_ADDRESS + 4 * index); }

    // game_frame on a counter holding 5: (5 + 2) through game_score.
    int32_t frame() {
        word_at(memory.rdram(), counter) = 5;
        return run(memory.rdram(), GAME_FRAME, counter);
    }

    // What a failed load must leave as it was: the mod code area, the game image and the
    // entries of the game's natives.
    struct Snapshot {
        std::vector<uint8_t> mod_area;
        std::vector<uint8_t> rom;
        std::vector<std::vector<uint8_t>> entries;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s;
        // Offset 0x01000000 in rdram is the load address 0x81000000 that load() passes; the first
        // 0x10000 bytes there are recorded.
        const uint8_t* area = memory.rdram() + 0x01000000;
        s.mod_area.assign(area, area + 0x10000);
        const std::span<const uint8_t> rom = tivra::get_rom();
        s.rom.assign(rom.begin(), rom.end());
        // Sixteen bytes are kept for each native, the size the entry patch saves and restores.
        for (uint32_t vram : {GAME_SCORE, GAME_STEP, GAME_FRAME, GAME_ADD}) {
            const auto* entry = reinterpret_cast<const uint8_t*>(game_native(vram));
            s.entries.emplace_back(entry, entry + 16);
        }
        return s;
    }

    tivra_test::EmulatedMemory memory;
    static constexpr uint32_t counter = 0x80300100;
};

TEST_F(ModCodeLoading, FixtureModsChangeTheRunningGame) {
    // Unmodded, frame() returns 7*3+1 = 22.
    ASSERT_EQ(frame(), 7 * 3 + 1);
    add_fixture_mods();
    uint32_t code_size = 0;
    // An empty Flat means every mod loaded without error.
    ASSERT_EQ(flat(load(memory.rdram(), code_size)), Flat{});
    EXPECT_GT(code_size, 0u);

    EXPECT_EQ(frame(), 7 * 100);                       // game_score replaced by mod_a
    EXPECT_EQ(word_at(memory.rdram(), counter), 7);    // game_step still ran, regenerated
    EXPECT_EQ(log(LOG_STEP_ENTRIES), 1);               // its entry hook, counting in the mod's data
    // The hook's data address must fall in [0x81000000, 0x81000000 + code_size), the range where
    // the mods' code was placed.
    EXPECT_GE(uint32_t(log(LOG_DATA_AT)), 0x81000000u); // placed there, not at the link address
    EXPECT_LT(uint32_t(log(LOG_DATA_AT)), 0x81000000u + code_size);
    EXPECT_EQ(log(LOG_STEP_ARG), 2);                   // saw the argument
    EXPECT_EQ(log(LOG_STEP_RETURN), 7);                // its return hook read the result
    EXPECT_EQ(log(LOG_EVENT_A), 1);                    // the event's two listeners
    EXPECT_EQ(log(LOG_EVENT_B), 10);
    EXPECT_EQ(log(LOG_DOUBLE), 42);                    // mod_b -> mod_a's export -> the game
    EXPECT_EQ(log(LOG_NATIVE), 21);                    // mod_c's native library
    EXPECT_EQ(log(LOG_ORDER), 234);                    // entry hooks in load order, then the return hook

    // Direct calls of the game's natives take the same ways as calls through the lookup.
    tivra_context ctx{};
    ctx.r4 = 4;
    // r29 is the stack pointer, held in its 64-bit sign-extended form.
    ctx.r29 = 0xFFFFFFFF801FFF00;
    game_native(GAME_SCORE)(memory.rdram(), &ctx);
    // 400 = 4 * 100, the same result mod_a's replacement gives when the call goes through a
    // lookup.
    EXPECT_EQ(static_cast<int32_t>(ctx.r2), 400);
}

TEST_F(ModCodeLoading, UnloadRestoresTheGameAndFreesTheCode) {
    const Snapshot before = snapshot();
    const size_t pages_before = executable_pages();
    add_fixture_mods();
    size_t pages = 0;
    // Load and unload run three times, so anything left behind by one round would show up in the
    // following rounds.
    for (int round = 0; round < 3; round++) {
        uint32_t code_size = 0;
        ASSERT_EQ(flat(load(memory.rdram(), code_size)), Flat{});
        EXPECT_EQ(frame(), 700);
        registry->unload_mods();
        // After unloading, the unmodded 22 is back and the native entries match the first
        // snapshot.
        EXPECT_EQ(frame(), 22);
        EXPECT_EQ(snapshot().entries, before.entries);
        if (round == 0) {
            // The page of the routine that writes function entries is made once per process.
            pages = executable_pages();
            EXPECT_LE(pages, pages_before + 1);
        }
        // The count of executable pages is the same after every round, so placed mod code frees
        // its pages when unloaded.
        EXPECT_EQ(executable_pages(), pages) << "round " << round;
    }
}

// Registered as the base export "offline_import", this function is what the offline mod's second
// function calls.
void offline_import(uint8_t*, tivra_context* ctx) {
    ctx->r2 = 1234;
}

TEST_F(ModCodeLoading, OfflineModRunsItsNativeLibrary) {
    tivra::overlays::register_base_export("offline_import", reinterpret_cast<void*>(offline_import));
    const std::vector<uint8_t> symbols = N64Tivra::write_symbol_file(offline_mod_symbols());
    // An empty result means the symbol file was not written.
    ASSERT_FALSE(symbols.empty());
    // A folder mod named as an ahead-of-time translated one, its library beside it.
    add_mod("lib.offline.nrm", {{"id", "offline"}},
            {{"mod_syms.bin", symbols}, {"mod_binary.bin", std::vector<uint8_t>(0x20, 0)}});
    std::filesystem::copy_file(std::filesystem::path(MOD_CODE_LIBRARIES) / "offline_mod.so",
                               mods_folder / "lib.offline.so");
    uint32_t code_size = 0;
    ASSERT_EQ(flat(load(memory.rdram(), code_size)), Flat{});
    // The two functions sit 16 bytes apart from the load address.
    EXPECT_EQ(run(memory.rdram(), 0x81000000, 20), 40);   // first: game_add(20, 20)
    EXPECT_EQ(run(memory.rdram(), 0x81000010, 0), 1234); // the second: its import

    // With the library removed, the next load fails, and param is the error's text, a colon and
    // the library's full path.
    std::filesystem::remove(mods_folder / "lib.offline.so");
    registry->unload_mods();
    EXPECT_EQ(flat(load(memory.rdram(), code_size)),
              (Flat{{"offline", ModLoadError::FailedToLoadCode,
                     error_to_string(CodeModLoadError::FailedToLoadOfflineLibrary) + ":" +
                         (mods_folder / "lib.offline.so").string()}}));
}

TEST_F(ModCodeLoading, OfflineModCannotReplaceAHookedFunction) {
    N64Tivra::SymbolContext offline = offline_mod_symbols();
    // A replacement of game_step, a function that mod_a hooks, which an offline mod may not do.
    offline.replacements.push_back({0, GAME_ROM, GAME_STEP, 0});
    add_mod("lib.offline.nrm", {{"id", "offline"}},
            {{"mod_syms.bin", N64Tivra::write_symbol_file(offline)}, {"mod_binary.bin", std::vector<uint8_t>(0x20, 0)}});
    add_code_mod("mod_a"); // hooks game_step
    uint32_t code_size = 0;
    EXPECT_EQ(flat(load(memory.rdram(), code_size)),
              (Flat{{"offline", ModLoadError::FailedToLoadCode, error_to_string(CodeModLoadError::OfflineModHooked)}}));
}

TEST_F(ModCodeLoading, AbsentOptionalDependencyLinksToAFatalStub) {
    // The stub reads the names through the process's registry.
    use_registry(tivra::mods::registry());
    add_fixture_mods();
    uint32_t code_size = 0;
    ASSERT_EQ(flat(load(memory.rdram(), code_size)), Flat{});
    // mod_b's call_absent reaches the stub; the message names the mod, function and dependency.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            tivra_context ctx{};
            ctx.r29 = 0xFFFFFFFF801FFF00;
            tivra::mods::GenericFunction function;
            ASSERT_TRUE(registry->get_opened_mod(1).get_export_function("call_absent", function));
            tivra::mods::function_of(function)(memory.rdram(), &ctx);
        },
        "Fatal error in mod \"Mod mod_b\": Called function \"absent_func\" in unmet optional dependency "
        "\"absent_mod\"");
}

TEST_F(ModCodeLoading, MissingDependencyFailsWithNothingChanged) {
    // Only mod_b is added, so its required mod_a is missing; the load places no code, leaving
    // code_size at 0 and the snapshot unchanged.
    add_code_mod("mod_b", {{"dependencies", {"mod_a:1.0.0"}}, {"optional_dependencies", {"absent_mod"}}});
    const Snapshot before = snapshot();
    uint32_t code_size = 0;
    EXPECT_EQ(flat(load(memory.rdram(), code_size)), (Flat{{"mod_b", ModLoadError::MissingDependency, "mod_a"}}));
    EXPECT_EQ(code_size, 0u);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(frame(), 22);
}

// A one-section mod written through the symbol-file writer, with a fault put in.
std::vector<uint8_t> small_mod_symbols(const std::function<void(N64Tivra::SymbolContext&)>& fault) {
    // The mod is one executable, relocatable 16-byte section at 0x80100000 holding one four-word
    // function.
    N64Tivra::SymbolContext context;
    N64Tivra::SectionInfo& section = context.sections.emplace_back();
    section.ram_addr = 0x80100000;
    section.size = 16;
    section.executable = true;
    section.relocatable = true;
    N64Tivra::FunctionInfo& function = context.functions.emplace_back();
    function.vram = 0x80100000;
    function.words = {0x03E00008, 0, 0, 0};
    // Section 0 lists function 0 and its address, so the mod is consistent until the fault changes
    // it.
    context.section_functions = {{0}};
    section.function_addrs = {0x80100000};
    // The fault runs last, so it can override any field set above.
    fault(context);
    return N64Tivra::write_symbol_file(context);
}

TEST_F(ModCodeLoading, MalformedModsFailWithNothingChanged) {
    struct Case {
        const char* name;
        std::function<void(N64Tivra::SymbolContext&)> fault;
        std::vector<uint8_t> binary;
    };
    const std::vector<uint8_t> code(16, 0);
    // Each fault breaks a bound the parser checks. The relocation at 0x80100400 lies past the
    // section's end at 0x80100010. Indexes 7 and 3 exceed the single function. A 0x1000-byte
    // section overruns the 16-byte binary.
    const std::vector<Case> cases = {
        {"relocation outside its section",
         [](N64Tivra::SymbolContext& c) { c.sections[0].relocs.push_back({.address = 0x80100400, .type = 2}); }, code},
        {"hook of a function index out of range",
         [](N64Tivra::SymbolContext& c) { c.hooks.push_back({7, GAME_ROM, GAME_STEP, 0}); }, code},
        {"replacement of a function index out of range",
         [](N64Tivra::SymbolContext& c) { c.replacements.push_back({3, GAME_ROM, GAME_SCORE, 0}); }, code},
        {"section beyond the binary", [](N64Tivra::SymbolContext& c) { c.sections[0].size = 0x1000; }, code},
    };
    add_code_mod("mod_a"); // a good mod first: its placed code must be undone too
    const Snapshot before = snapshot();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> symbols = small_mod_symbols(test.fault);
        ASSERT_FALSE(symbols.empty());
        // The case's index gives each bad mod its own id, from bad_0 to bad_3.
        const std::string id = "bad_" + std::to_string(&test - cases.data());
        add_mod(id, nlohmann::json::object(), {{"mod_syms.bin", symbols}, {"mod_binary.bin", test.binary}});
        uint32_t code_size = 0;
        EXPECT_EQ(flat(load(memory.rdram(), code_size)),
                  (Flat{{id, ModLoadError::FailedToLoadCode, error_to_string(CodeModLoadError::FailedToParseSyms)}}));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(frame(), 22);
        // The bad mod is disabled so that the next case and the final load see only their own
        // mods.
        registry->enable_mod(id, false, false);
    }
    uint32_t code_size = 0;
    EXPECT_EQ(flat(load(memory.rdram(), code_size)), Flat{}); // and the good mod still loads
}

TEST_F(ModCodeLoading, HooksOfUnknownGameFunctionsFailTheRegeneration) {
    struct Case {
        uint32_t section_rom;
        uint32_t vram;
    };
    // The first case points into game_score rather than at its start; the second gives a section
    // ROM address that matches no game section.
    const Case cases[] = {{GAME_ROM, GAME_SCORE + 8}, {0x5000, GAME_SCORE}};
    add_code_mod("mod_a");
    const Snapshot before = snapshot();
    for (const Case& test : cases) {
        const std::string id = "hooker_" + std::to_string(&test - cases);
        add_mod(id, nlohmann::json::object(),
                {{"mod_syms.bin", small_mod_symbols([&](N64Tivra::SymbolContext& c) {
                      c.hooks.push_back({0, test.section_rom, test.vram, 0});
                  })},
                 {"mod_binary.bin", std::vector<uint8_t>(16, 0)}});
        uint32_t code_size = 0;
        // The error's mod id is empty, and param prints the section in hex and the function as
        // eight hex digits.
        EXPECT_EQ(flat(load(memory.rdram(), code_size)),
                  (Flat{{"", ModLoadError::FailedToLoadCode,
                         error_to_string(CodeModLoadError::InvalidHook) +
                             fmt::format(":section: 0x{:x} func: 0x{:08x}", test.section_rom, test.vram)}}));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(frame(), 22);
        // Disabling the failed hooker lets the next case start from mod_a alone.
        registry->enable_mod(id, false, false);
    }
}

TEST_F(ModCodeLoading, LinkErrorsNameTheFaultAndUndoEarlierMods) {
    add_fixture_mods();
    // A second replacement of game_score conflicts with mod_a's.
    add_mod("rival", nlohmann::json::object(),
            {{"mod_syms.bin",
              small_mod_symbols([](N64Tivra::SymbolContext& c) { c.replacements.push_back({0, GAME_ROM, GAME_SCORE, 0}); })},
             {"mod_binary.bin", std::vector<uint8_t>(16, 0)}});
    // The snapshot is taken before the load, so the comparisons after the failed load show that
    // mod_a, mod_b and mod_c, linked ahead of rival, were undone as well.
    const Snapshot before = snapshot();
    uint32_t code_size = 0;
    EXPECT_EQ(flat(load(memory.rdram(), code_size)),
              (Flat{{"rival", ModLoadError::FailedToLoadCode, error_to_string(CodeModLoadError::ModConflict) + ":mod_a"}}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(frame(), 22);
}

} // namespace
