/*
 * Maps library key identifiers to menu actions and game inputs through one fixed table. Lookups
 * scan it in order and take the first match; an unknown key yields None and an action outside the
 * table yields 24. is_reserved_menu_scancode accepts 106 through 108 inclusive.
 */
#include "tivraui/menu_actions.h"

#include "rmlite/Input.h"

namespace tivraui {

const std::array<MenuActionRow, 6>& get_menu_action_table()
{
    static const std::array<MenuActionRow, 6> table = {{
        {Rml::Input::KI_RETURN, MenuAction::Accept, 19, 13},
        {Rml::Input::KI_F, MenuAction::Apply, 21, 'f'},
        {Rml::Input::KI_F15, MenuAction::Back, 20, 0x4000006A},
        {Rml::Input::KI_ESCAPE, MenuAction::Toggle, 18, 27},
        {Rml::Input::KI_F16, MenuAction::TabLeft, 22, 0x4000006B},
        {Rml::Input::KI_F17, MenuAction::TabRight, 23, 0x4000006C},
    }};
    return table;
}

MenuAction get_menu_action_for_key(int key_identifier)
{
    for (const MenuActionRow& row : get_menu_action_table())
        if (row.key_identifier == key_identifier)
            return row.action;
    return MenuAction::None;
}

int32_t get_menu_action_input(MenuAction action)
{
    for (const MenuActionRow& row : get_menu_action_table())
        if (row.action == action)
            return row.game_input;
    return 24;
}

bool is_reserved_menu_scancode(uint32_t scancode) { return scancode >= 106 && scancode <= 108; }

} // namespace tivraui
