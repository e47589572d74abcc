#include "tivra/program/ui_shell.hpp"

#include "sorvane/events.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"

#include <cstdio>

namespace tivra::ui_shell {

namespace {

std::string boot_game;
bool boot_done = false;
uint64_t first_vi_tick = 0;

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

// Runs on the main thread only. As with a launcher, the video interface shows its own
// frames first: a game that starts before the first of them has no video mode to run on.
void boot_selected_game() {
    if (boot_done) {
        return;
    }
    const uint64_t tick = sorvane::get_vi_tick_number();
    if (first_vi_tick == 0 || tick == first_vi_tick) {
        first_vi_tick = tick;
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
