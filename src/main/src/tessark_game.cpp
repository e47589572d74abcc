#include "tivra/program/tessark_game.hpp"

#include "tivra/game_entry.hpp"
#include "tivra_cartridge/cartridge.hpp"

namespace tivra::program {

ProgramGame tessark_game() {
    ProgramGame game;
    game.entries = game_entries;
    game.register_code = cartridge::register_sections;
    game.boot_game_id = game_entries.front().game_id;
    game.image = cartridge::image_path();
    return game;
}

} // namespace tivra::program
