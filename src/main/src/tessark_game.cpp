#include "tivra/program/tessark_game.hpp"

#include "tivra/game_entry.hpp"
#include "tivra/patch_symbols.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_patches/patches.hpp"
#include "tivraui/ui_callbacks.h"

#include "sorvane/error.hpp"

namespace tivra::program {

namespace {

// Import slots of the patch code that name routines of the original game which the
// stand-in cartridge does not have: reaching one is a fault of the patch code.
TIVRA_FUNC void absent_game_routine(uint8_t*, tivra_context*) {
    sorvane::report_error("The patch code called a game routine that this game does not have.");
    sorvane::fatal_exit(__FILE__, __LINE__, __func__, 1);
}

void register_code() {
    cartridge::register_sections();
    patches::register_patch_sections();
    static const auto symbols = make_manual_patch_symbols(
        {absent_game_routine, absent_game_routine, absent_game_routine, absent_game_routine, absent_game_routine,
         absent_game_routine, tivraui::run_ui_callbacks});
    overlays::register_manual_patch_symbols(symbols.data());
}

} // namespace

ProgramGame tessark_game() {
    ProgramGame game;
    game.entries = game_entries;
    game.register_code = register_code;
    game.boot_game_id = game_entries.front().game_id;
    game.image = cartridge::image_path();
    return game;
}

} // namespace tivra::program
