/*
 * Runs a game on its own thread once a start is signalled. The steps are: load the verified stored
 * image, copy in the boot segment and write the console boot words, run the game's boot hook, load
 * mods, place the heap right after the mod code, set the save type, then call the entry routine.
 * Mod loading must finish before init_heap, because the heap start comes from the end of the mod
 * code. If mod loading fails, the status goes back to Waiting, and the function returns false only
 * when no exit was requested.
 */
#include "tivra/start.hpp"

#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/threads.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/context.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/heap.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra/overlays.hpp"
#include "tivra/running_game.hpp"
#include "tivra/saves.hpp"
#include "ultra/native_abi.hpp"

#include <optional>

namespace tivra {

namespace {

constexpr uint32_t boot_segment_rom = 0x1000;
constexpr uint32_t boot_segment_size = 0x100000;
constexpr uint32_t console_memory_size = 0x800000;

// get_current_game_id calls value() on the selection, which throws bad_optional_access when
// nothing is selected; that case becomes nullopt here.
std::optional<std::string> selected_game_id() {
    try {
        return get_current_game_id();
    } catch (const std::bad_optional_access&) {
        return std::nullopt;
    }
}

// Uses the mod's display name when its details are known, otherwise its id. Each error becomes one
// line such as "name: error 3 (param)".
std::string mod_load_error_text(const std::vector<mods::ModLoadErrorDetails>& errors) {
    std::string text = "Error loading mods:\n\n";
    for (const mods::ModLoadErrorDetails& error : errors) {
        const std::optional<mods::ModDetails> details = mods::get_details_for_mod(error.mod_id);
        text += details ? details->display_name : error.mod_id;
        text += ": error " + std::to_string(error.error);
        if (!error.error_param.empty()) {
            text += " (" + error.error_param + ")";
        }
        text += "\n";
    }
    return text;
}

// The end of the loaded mod code, or nothing when a mod failed to load (already reported).
std::optional<uint32_t> load_mods(const GameEntry& game, uint8_t* rdram) {
    // A game without a mod game id loads no mods, and the heap starts at mod_code_address.
    if (game.mod_game_id.empty()) {
        return mod_code_address;
    }
    // Read before the mod-registry mutex: the game-start mutex comes first in the lock order.
    const std::string game_mode = get_current_game_mode();
    uint32_t code_size = 0;
    std::vector<mods::ModLoadErrorDetails> errors;
    {
        std::lock_guard lock(mods::registry_mutex());
        errors = mods::registry().load_mods(game, game_mode, rdram, mod_code_address, code_size);
    }
    if (!errors.empty()) {
        sorvane::report_error(mod_load_error_text(errors).c_str());
        return std::nullopt;
    }
    // code_size is filled in by load_mods. A code size of 0x2000 puts the heap start at
    // mod_code_address + 0x2000.
    return mod_code_address + code_size;
}

} // namespace

// Overlays are initialised and the boot segment registered before its bytes are copied. The boot
// segment is boot_segment_size bytes read from ROM offset 0x1000 to entry_address.
void load_boot_segment(uint8_t* rdram, tivra_context* ctx, uint32_t entry_address) {
    overlays::init_overlays();
    overlays::load_overlays(boot_segment_rom, entry_address, boot_segment_size);
    do_rom_read(rdram, entry_address, rom_window_base + boot_segment_rom, boot_segment_size);
    overlays::load_patch_image(rdram, patch_image_address);
    set_float_mode(*ctx, false);
    sorvane::store_word(rdram, 0x80000300u, 1);           // NTSC television
    sorvane::store_word(rdram, 0x80000308u, 0xB0000000u); // cartridge base
    sorvane::store_word(rdram, 0x8000030Cu, 0);           // cold reset
    // This value, 0x800000, is the same size that osGetMemSize_tivra returns.
    sorvane::store_word(rdram, 0x80000318u, console_memory_size);
}

bool wait_and_run_game(uint8_t* rdram, tivra_context* ctx) {
    // Blocks while the status is still Waiting. Any other status except Started, such as Quitting
    // from request_exit, ends the thread without booting.
    game_status.wait(GameStatus::Waiting);
    if (game_status.load() != GameStatus::Started) {
        return true;
    }
    // A quit request made since the start clears the selection: nothing to boot then.
    const std::optional<std::string> game_id = selected_game_id();
    if (!game_id) {
        return true;
    }
    if (!load_stored_rom(*game_id)) {
        sorvane::report_error("Error opening stored ROM! Please restart this program.");
        return true;
    }
    // The lookup succeeds, because load_stored_rom has just found the same id.
    const GameEntry* game = find_game(*game_id);
    // Set before any game code runs, so run_thread_function sees this entry and its thread-start
    // hook.
    set_running_game(game);
    load_boot_segment(rdram, ctx, static_cast<uint32_t>(game->entry_address));
    if (game->boot_hook != nullptr) {
        game->boot_hook(rdram, ctx);
    }
    const std::optional<uint32_t> heap_start = load_mods(*game, rdram);
    if (!heap_start) {
        game_status.store(GameStatus::Waiting);
        game_status.notify_all();
        // A quit requested while the mods loaded kept the status Started; it ends the thread.
        return exit_requested.load();
    }
    init_heap(rdram, *heap_start);
    set_save_type(game->save_type);
    init_saves(rdram);
    // A game thread ended through thread_terminated returns normally, like a game that finished.
    try {
        game->entry_routine(rdram, ctx);
    } catch (const sorvane::thread_terminated&) {
    }
    return true;
}

} // namespace tivra

TIVRA_FUNC void osGetMemSize_tivra(uint8_t*, tivra_context* ctx) {
    tivra::ultra::return_s32(ctx, 0x800000);
}
