// The keys that stand for menu actions, and the game inputs they match.
#pragma once

#include <array>
#include <cstdint>

#include "tivraui/event.h"

namespace tivraui {

struct MenuActionRow {
    int key_identifier; // library key identifier
    MenuAction action;
    int32_t game_input;
    int32_t sdl_keycode;
};

const std::array<MenuActionRow, 6>& get_menu_action_table();
// The game input of an action; 24 (none) when no row has it.
int32_t get_menu_action_input(MenuAction action);
// SDL scancodes of F15-F17, which stand for controller menu buttons and are never shown as bindings.
bool is_reserved_menu_scancode(uint32_t scancode);

} // namespace tivraui
