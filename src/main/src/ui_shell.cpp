#include "tivra/program/ui_shell.hpp"

#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"

#include <cstdio>

namespace tivra::ui_shell {

namespace {

std::string boot_game;
bool boot_done = false;

Shell default_shell() {
    Shell shell;
    shell.update_launcher = boot_selected_game;
    return shell;
}

Shell current = default_shell();

} // namespace

const Shell& shell() {
    return current;
}

void set_shell(const Shell& replacement) {
    current = replacement;
}

void set_boot_game(const std::string& game_id) {
    boot_game = game_id;
    boot_done = false;
}

// Runs on the main thread only.
void boot_selected_game() {
    if (boot_done) {
        return;
    }
    boot_done = true;
    if (boot_game.empty() || !is_rom_valid(boot_game)) {
        std::fprintf(stderr, "No valid game image is stored for \"%s\"; nothing to start.\n", boot_game.c_str());
        return;
    }
    start_game(boot_game, "");
}

} // namespace tivra::ui_shell
