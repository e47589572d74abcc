// Time to load and link a mod of 500 functions: translated by the live generator at load
// time (alone and as the whole load of the mod), or built ahead from C text as a native
// library; and the overhead of a hook call per call.
#include "tivra/config_path.hpp"
#include "tivra/mods/mod_code.hpp"
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/overlays.hpp"
#include "tivra/version.hpp"

#include "platform/platform.h"

#include <N64Tivra/symbol_file.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::filesystem::path mod_folder = BENCH_MOD;

// Reads the whole file into memory; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

N64Tivra::SymbolContext read_symbols() {
    N64Tivra::SymbolContext symbols;
    // Any result other than Ok aborts the whole program.
    if (N64Tivra::read_symbol_file(read_file(mod_folder / "mod_syms.bin"), read_file(mod_folder / "mod_binary.bin"),
                                   {}, symbols) != N64Tivra::SymbolFileResult::Ok) {
        std::abort();
    }
    symbols.all_reloc_sections = true;
    return symbols;
}

// Links a code handle the way the loader does: game calls, section addresses, and every
// function entered in the runtime's lookup.
void link(tivra::mods::ModCodeHandle& handle, const N64Tivra::SymbolContext& symbols) {
    std::string detail;
    if (!handle.is_good() || handle.populate_reference_symbols(symbols, detail) != tivra::mods::CodeModLoadError::Good) {
        std::abort();
    }
    // Section 0 is placed at 0x81000000 and function i is entered at 0x81000000 + 4i, one word
    // apart whatever its size. With 500 functions the last sits at 0x810007CC.
    handle.set_local_section_address(0, 0x81000000);
    for (size_t i = 0; i < symbols.functions.size(); i++) {
        tivra::overlays::add_loaded_function(0x81000000 + 4 * uint32_t(i),
                                             tivra::mods::function_of(handle.get_function_handle(i)));
    }
}

void BM_LinkLiveTranslated(benchmark::State& state) {
    const N64Tivra::SymbolContext symbols = read_symbols();
    for (auto _ : state) {
        // A new handle is built on each iteration, so translating every function is part of each
        // timed pass, not only linking.
        tivra::mods::LiveTivrailerCodeHandle handle(symbols, tivra::mods::runtime_code_inputs(0), {}, {}, {}, false);
        link(handle, symbols);
    }
    state.counters["functions"] = double(symbols.functions.size());
}
BENCHMARK(BM_LinkLiveTranslated)->Unit(benchmark::kMillisecond);

void BM_LinkNativeLibrary(benchmark::State& state) {
    const N64Tivra::SymbolContext symbols = read_symbols();
    // The prebuilt library is opened afresh on each iteration, so loading the library counts
    // together with linking.
    for (auto _ : state) {
        tivra::mods::DynamicLibraryCodeHandle handle(mod_folder / "bench_mod_offline.so", symbols,
                                                     tivra::mods::runtime_code_inputs(0));
        link(handle, symbols);
    }
}
BENCHMARK(BM_LinkNativeLibrary)->Unit(benchmark::kMillisecond);

// The whole load of the mod through the registry: read, place, translate, link; then unload.
void BM_LoadModLive(benchmark::State& state) {
    // Starts from an empty folder: any earlier run's files are removed, then the mod's binary,
    // symbols and manifest are laid out under mods/bench.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "mod-load-bench";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "mods" / "bench");
    std::filesystem::copy_file(mod_folder / "mod_binary.bin", root / "mods" / "bench" / "mod_binary.bin");
    std::filesystem::copy_file(mod_folder / "mod_syms.bin", root / "mods" / "bench" / "mod_syms.bin");
    std::ofstream(root / "mods" / "bench" / "mod.json")
        << R"({"game_id": "tk", "id": "bench", "display_name": "Bench", "version": "1.0.0",
              "authors": ["Bench"], "minimum_tivra_version": "0.0.0"})";
    // The config path points the registry's files into root; project version 1.0.0 satisfies the
    // manifest's minimum of 0.0.0.
    tivra::register_config_path(std::filesystem::path(root));
    tivra::Version version;
    tivra::Version::from_string("1.0.0", version);
    tivra::set_project_version(version);

    // Reserves 4 GiB of address space and commits 512 MiB of it; if either fails, the program
    // aborts.
    auto* rdram = static_cast<uint8_t*>(platform::reserve_memory(size_t{1} << 32));
    if (rdram == nullptr || !platform::commit_memory(rdram, size_t{512} << 20)) {
        std::abort();
    }
    {
        // The registry lives inside this block, so it is destroyed before the memory it loaded
        // into is released.
        tivra::mods::ModRegistry registry(std::chrono::hours(1));
        registry.register_game("tk");
        registry.set_mods_config_path(root / "mods.json");
        registry.set_mod_config_directory(root / "mod_config");
        std::string param;
        if (registry.open_mod_from_path(root / "mods" / "bench", param, {}, true) != tivra::mods::ModOpenError::Good) {
            std::abort();
        }
        registry.enable_mod("bench", true, false);
        tivra::GameEntry game{};
        game.mod_game_id = "tk";
        std::fflush(stdout);
        for (auto _ : state) {
            uint32_t code_size = 0;
            // A non-empty result from load_mods aborts. Each load is undone before the next, so
            // every iteration loads from scratch.
            if (!registry.load_mods(game, "", rdram, 0x81000000, code_size).empty()) {
                std::abort();
            }
            registry.unload_mods();
        }
    }
    platform::release_memory(rdram, size_t{1} << 32);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadModLive)->Unit(benchmark::kMillisecond);

// Has the signature of a translated function and does nothing, so only the hook dispatch is timed.
void empty_callback(uint8_t*, tivra_context*) {}

// run_hook of a slot with 0, 1 or 2 callbacks that do nothing.
void BM_HookCall(benchmark::State& state) {
    // One slot, with state.range(0) do-nothing callbacks registered to it.
    tivra::mods::set_hook_slot_count(1);
    for (int64_t i = 0; i < state.range(0); i++) {
        tivra::mods::register_hook(0, 0, empty_callback);
    }
    tivra_context ctx{};
    for (auto _ : state) {
        tivra::mods::run_hook(nullptr, &ctx, 0);
        benchmark::DoNotOptimize(ctx);
    }
    // Clearing the hooks lets the next argument start from an empty slot.
    tivra::mods::reset_hooks();
}
BENCHMARK(BM_HookCall)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
