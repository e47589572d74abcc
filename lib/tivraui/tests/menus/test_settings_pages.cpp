// The settings pages driven through synthetic input on the real renderer: option rows edit their set,
// the graphics set's edits wait for Apply, the controls page binds a key and a controller button, and
// two virtual controllers claim the two players of the assign-players modal.
#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "menus_fixture.h"
#include "platform/safe_file.h"
#include "sorvane/renderer_context.hpp"
#include "tivra/config_path.hpp"
#include "tivraui/button.h"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/menus/config_options.h"
#include "tivraui/menus/controls_page.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/players.h"
#include "tivraui/menus/settings.h"
#include "tivraui/prompt.h"
#include "tivraui/radio.h"
#include "tivraui/slider.h"
#include "tivraui/toggle.h"
#include "tivraui/ui_state.h"
#include "tivrainput/binding_scan.h"
#include "tivrainput/event_pump.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

using namespace tivraui;
using namespace tivraui_menus_test;
using tivra::config::ConfigValue;

namespace {

void register_program_tabs()
{
    // Starts from an empty registry and deletes each settings file and its backup, so every tab is
    // built from its defaults.
    config::reset_registry();
    // Backups too: a missing file is read from its backup.
    for (const char* name : {"general.json", "graphics.json", "sound.json", "controls.json"}) {
        std::filesystem::remove(tivra::get_config_path() / name);
        std::filesystem::remove(platform::backup_file_path(tivra::get_config_path() / name));
    }
    config::create_general_tab({true, false, false}, "General");
    config::create_graphics_tab("Graphics");
    config::create_controls_tab("Controls");
    config::create_sound_tab("Sound");
    config::create_mods_tab("Mods");
    config::finalize();
}

nlohmann::json read_json(const std::string& name)
{
    std::ifstream file(tivra::get_config_path() / name);
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
}

// Runs the tab's close handler as if the user switched away. This is what writes the tab's file,
// and tabs without a handler are skipped.
void close_tab(const std::string& id)
{
    for (const config::TabEntry& tab : config::get_tabs())
        if (tab.id == id && tab.on_close)
            tab.on_close(TabCloseContext::SwitchingTab);
}

// A page of T alone in a shown context.
template <typename T, typename... Args>
T* show_page(Args&&... args)
{
    // Each call hides every shown context and creates a fresh one holding only this page. The page
    // is built while the context is open and the UI is locked.
    std::lock_guard lock(get_ui_mutex());
    hide_all_contexts();
    const ContextId context = create_context();
    context.open();
    T* page = context.create_element<T>(context.get_root_element(), std::forward<Args>(args)...);
    context.close();
    show_context(context);
    return page;
}

// Returns nullptr when no row has that option id.
ConfigOptionElement* row_of(ConfigPageOptionsMenu* page, const std::string& id)
{
    for (ConfigOptionElement* row : page->get_rows())
        if (row->get_option_id() == id)
            return row;
    return nullptr;
}

// Picks the radio choice at `position` in an enum option's row. The row must be an enum row for
// the cast to hold.
RadioOption* choice(ConfigPageOptionsMenu* page, const std::string& id, size_t position)
{
    return static_cast<ConfigOptionEnum*>(row_of(page, id))->get_radio()->get_options()[position];
}

class VirtualController {
public:
    VirtualController()
    {
        // Other tests' windows may take the focus; the pads must still be read.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // A virtual device of controller type with every controller axis and button, so SDL treats
        // it as a game controller.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
    }
    ~VirtualController()
    {
        // Closes the joystick before detaching the virtual device it was opened from.
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(index);
    }
    // Presses and releases the button. The input system handles events after each state change, so
    // it sees both the down and the up.
    void press(SDL_GameControllerButton button)
    {
        SDL_JoystickSetVirtualButton(joystick, button, 1);
        SDL_JoystickUpdate();
        tivrainput::handle_events();
        SDL_JoystickSetVirtualButton(joystick, button, 0);
        SDL_JoystickUpdate();
        tivrainput::handle_events();
    }

private:
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

nlohmann::json profile_mapping(const nlohmann::json& controls, const std::string& key, const std::string& input)
{
    // Finds the profile by its "key" and returns that input's mappings. A missing profile yields
    // JSON null, while a missing input makes `at` throw.
    for (const nlohmann::json& profile : controls.at("profiles"))
        if (profile.at("key") == key)
            return profile.at("mappings").at(input);
    return nullptr;
}

} // namespace

TEST_F(MenusTest, GraphicsEditsWaitForApplyAndRevertRestoresTheRows)
{
    register_program_tabs();
    tivra::config::Config& graphics = config::get_graphics_config();
    ConfigPageOptionsMenu* page = show_page<ConfigPageOptionsMenu>(&graphics, true);
    frames(2);
    ASSERT_NE(page->get_apply_button(), nullptr);
    // Apply stays disabled until an edit is pending.
    EXPECT_FALSE(page->get_apply_button()->is_enabled());
    EXPECT_EQ(row_of(page, "developer_mode")->get_display(), Display::None) << "a hidden option's row is not shown";
    EXPECT_EQ(row_of(page, "rr_manual_value")->get_display(), Display::None) << "shown only in Manual mode";
    // In the initial state, the "ds_option" option is disabled; choosing the first resolution
    // choice below enables it.
    EXPECT_TRUE(graphics.is_option_disabled(graphics.get_config_schema().option_indices.at("ds_option")));
    move_mouse(kWidth - 1, kHeight - 1);
    expect_matches_reference(screenshot_rgba(), "settings_graphics");

    // Picking choice 1 of the resolution and choice 2 of the downsampling only changes the
    // temporary values. The renderer keeps its resolution value of 2 until Apply.
    click(choice(page, "res_option", 1));
    click(choice(page, "ds_option", 2));
    frames(1);
    EXPECT_EQ(graphics.get_temp_option_value("res_option"), ConfigValue(1u));
    EXPECT_EQ(graphics.get_option_value("res_option"), ConfigValue(2u)) << "not applied yet";
    EXPECT_FALSE(graphics.is_option_disabled(graphics.get_config_schema().option_indices.at("ds_option")));
    EXPECT_EQ(graphics.get_option_note(graphics.get_config_schema().option_indices.at("ds_option")), "Rendered in 4K and scaled to 480p");
    EXPECT_TRUE(page->get_apply_button()->is_enabled());
    EXPECT_EQ(sorvane::renderer::get_graphics_config().res_option, 2);

    click(page->get_apply_button());
    frames(1);
    EXPECT_FALSE(page->get_apply_button()->is_enabled());
    // After Apply, the file stores the resolution by name ("Original2x" for value 1) and the
    // downsampling as the number 4. The renderer now has the applied values.
    EXPECT_EQ(read_json("graphics.json").at("res_option"), "Original2x");
    EXPECT_EQ(read_json("graphics.json").at("ds_option"), 4);
    EXPECT_EQ(sorvane::renderer::get_graphics_config().res_option, 1);
    EXPECT_EQ(sorvane::renderer::get_graphics_config().ds_option, 4);

    // Choice 2 of "rr_option" shows the manual rate row. Together with the aspect choice, these
    // form two unapplied edits that the revert must undo.
    click(choice(page, "rr_option", 2));
    frames(1);
    EXPECT_EQ(row_of(page, "rr_manual_value")->get_display(), Display::Flex) << "Manual shows the rate";
    click(choice(page, "ar_option", 0));
    // Reverting restores the aspect radio to index 1 and hides the manual row again. The file
    // keeps "Expand" because nothing was applied.
    graphics.revert_temp_config();
    frames(2);
    EXPECT_EQ(static_cast<ConfigOptionEnum*>(row_of(page, "ar_option"))->get_radio()->get_index(), 1u);
    EXPECT_EQ(row_of(page, "rr_manual_value")->get_display(), Display::None);
    EXPECT_FALSE(page->get_apply_button()->is_enabled());
    EXPECT_EQ(read_json("graphics.json").at("ar_option"), "Expand");
}

TEST_F(MenusTest, GeneralAndSoundEditsApplyAtOnceAndLeavingWritesTheFile)
{
    register_program_tabs();
    ConfigPageOptionsMenu* general = show_page<ConfigPageOptionsMenu>(&config::get_general_config(), true);
    frames(2);
    EXPECT_EQ(general->get_apply_button(), nullptr) << "no confirmation for general settings";
    move_mouse(kWidth - 1, kHeight - 1);
    expect_matches_reference(screenshot_rgba(), "settings_general");
    // General options have no Apply button, so choice 0 takes effect at once; the file is written
    // only when the tab closes.
    click(choice(general, "background_input_mode", 0));
    EXPECT_FALSE(config::is_background_input_enabled()) << "applied at once";
    close_tab("general");
    EXPECT_EQ(read_json("general.json").at("background_input_mode"), "Off");

    ConfigPageOptionsMenu* sound = show_page<ConfigPageOptionsMenu>(&config::get_sound_config(), true);
    frames(2);
    move_mouse(kWidth - 1, kHeight - 1);
    expect_matches_reference(screenshot_rgba(), "settings_sound");
    // The left end of the main volume's slider.
    ConfigOptionNumber* volume = static_cast<ConfigOptionNumber*>(row_of(sound, "main_volume"));
    // With the slider focused, each Left press lowers the volume; after three presses it must read
    // 97.
    volume->get_slider()->focus();
    for (int i = 0; i < 3; ++i)
        press_key(SDLK_LEFT, SDL_SCANCODE_LEFT);
    EXPECT_EQ(config::get_main_volume(), 97.0);
    close_tab("sound");
    EXPECT_EQ(read_json("sound.json").at("main_volume"), 97);
}

TEST_F(MenusTest, ControlsPageBindsAKeyAndAControllerButton)
{
    // Joystick and controller subsystems must be running before a virtual pad can be attached.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    tivrainput::set_single_player_mode(true);
    register_program_tabs();
    VirtualController pad;
    // Lets the input system see the new pad before the page is built.
    tivrainput::handle_events();
    ConfigPageControls* page = show_page<ConfigPageControls>();
    frames(2);
    move_mouse(kWidth - 1, kHeight - 1);
    expect_matches_reference(screenshot_rgba(), "settings_controls");

    auto row_for = [&](tivrainput::GameInput input) {
        for (GameInputRow* row : page->get_rows())
            if (row->get_input() == input)
                return row;
        return static_cast<GameInputRow*>(nullptr);
    };
    GameInputRow* a_row = row_for(tivrainput::GameInput::A);
    ASSERT_NE(a_row, nullptr);
    // Binding button 1 is the second binding column. Clicking it starts recording, and the next
    // `handle_events` begins the input scan.
    click(a_row->get_binding_button(1));
    EXPECT_TRUE(a_row->get_binding_button(1)->is_recording());
    tivrainput::handle_events();
    EXPECT_TRUE(tivrainput::is_scanning_input());
    pad.press(SDL_CONTROLLER_BUTTON_X);
    frames(2);
    EXPECT_FALSE(a_row->get_binding_button(1)->is_recording()) << "the page saw the scan end";
    // The controller binding is stored as input type 3 with the button's SDL value.
    EXPECT_EQ(tivrainput::get_profile_binding(tivrainput::get_default_controller_profile(), tivrainput::GameInput::A, 1),
        (tivrainput::InputField{3, SDL_CONTROLLER_BUTTON_X}));

    // The device toggle switches the page to the keyboard profile. The rows are rebuilt, so row A
    // is looked up again.
    click(page->get_device_toggle());
    frames(1);
    EXPECT_EQ(page->get_edited_profile(), tivrainput::get_default_keyboard_profile());
    GameInputRow* keyboard_a = row_for(tivrainput::GameInput::A);
    click(keyboard_a->get_binding_button(1));
    tivrainput::handle_events();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_J;
    key.key.keysym.sym = SDLK_j;
    // The key event goes straight to the input system, which is what the scan reads.
    tivrainput::handle_event(key);
    frames(2);
    EXPECT_EQ(tivrainput::get_profile_binding(tivrainput::get_default_keyboard_profile(), tivrainput::GameInput::A, 1),
        (tivrainput::InputField{1, SDL_SCANCODE_J}));

    close_tab("controls");
    const nlohmann::json controls = read_json("controls.json");
    // In the file, input_id 2 is the value of SDL_CONTROLLER_BUTTON_X, and 13 is the value of
    // SDL_SCANCODE_J.
    EXPECT_EQ(profile_mapping(controls, "controller_sp", "A").at(1), nlohmann::json::parse(R"({"input_type": 3, "input_id": 2})"));
    EXPECT_EQ(profile_mapping(controls, "keyboard_sp", "A").at(1), nlohmann::json::parse(R"({"input_type": 1, "input_id": 13})"));
}

TEST_F(MenusTest, TwoVirtualControllersClaimTheTwoPlayers)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    register_program_tabs();
    // Multi-player mode with exactly two players, so the modal shows two cards and Confirm needs
    // both filled.
    tivrainput::set_single_player_mode(false);
    tivrainput::set_player_count_range(2, 2);
    VirtualController first, second;
    tivrainput::handle_events();
    // Assignment is started before the modal opens, so the modal shows the assignment in progress.
    tivrainput::start_player_assignment();
    {
        std::lock_guard lock(get_ui_mutex());
        hide_all_contexts();
        open_assign_players_modal();
    }
    frames(2);
    AssignPlayersModal* modal = get_assign_players_modal();
    ASSERT_NE(modal, nullptr);
    ASSERT_EQ(modal->get_cards().size(), 2u);
    EXPECT_EQ(modal->get_cards()[0]->get_icon_state(), 4) << "the first slot waits";
    EXPECT_FALSE(modal->get_confirm_button()->is_enabled());

    // Each pad presses a different button, and each press claims the next free player for that
    // pad.
    first.press(SDL_CONTROLLER_BUTTON_A);
    second.press(SDL_CONTROLLER_BUTTON_B);
    frames(2);
    EXPECT_EQ(modal->get_cards()[0]->get_icon_state(), 2);
    EXPECT_EQ(modal->get_cards()[1]->get_icon_state(), 2);
    EXPECT_TRUE(modal->get_confirm_button()->is_enabled());
    click(modal->get_confirm_button());
    // The input system closes the modal on the next event it handles.
    SDL_Event nudge{};
    nudge.type = SDL_USEREVENT;
    SDL_PushEvent(&nudge);
    tivrainput::handle_events();
    frames(1);
    EXPECT_FALSE(is_context_shown(get_assign_players_context())) << "the input system closed the modal";
    EXPECT_EQ(tivrainput::get_player_assignment_state(0, false), tivrainput::InputDevice::Controller);
    EXPECT_EQ(tivrainput::get_player_assignment_state(1, false), tivrainput::InputDevice::Controller);
    EXPECT_NE(tivrainput::get_player_assignment(0, false).controller, tivrainput::get_player_assignment(1, false).controller);
    // Single-player mode is global state, so the test restores it for the tests that follow.
    tivrainput::set_single_player_mode(true);
}

TEST_F(MenusTest, SettingsModalOpensFromTheLauncherOnItsTabs)
{
    register_program_tabs();
    {
        std::lock_guard lock(get_ui_mutex());
        config::init_modal();
        hide_all_contexts();
    }
    frames(2);
    // Index 2 is the "Settings" entry in the launcher's label order; the assertion below guards
    // that position.
    GameOption* settings = get_launcher_menu()->game_options_menu->options[2];
    ASSERT_EQ(settings->get_label(), "Settings");
    click(settings);
    frames(2);
    TabbedModal* modal = config::get_config_modal();
    EXPECT_TRUE(is_context_shown(config::get_config_modal_context()));
    EXPECT_FALSE(is_context_shown(get_launcher_context_id()));
    // Five tabs, one for each tab that `register_program_tabs` creates.
    EXPECT_EQ(modal->get_tab_set()->get_tabs().size(), 5u);
    EXPECT_EQ(modal->get_displayed_tab(), 0) << "Settings opens on General";
    move_mouse(kWidth - 1, kHeight - 1);
    // The active tab's label pulses.
    expect_matches_reference(screenshot_rgba(), "settings_modal", 400);

    click(modal->get_tab_set()->get_tabs()[1]);
    frames(2);
    EXPECT_EQ(modal->get_displayed_tab(), 1) << "Graphics";
    // Nothing is pending, so Escape closes the modal and the launcher comes back.
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(2);
    EXPECT_FALSE(is_context_shown(config::get_config_modal_context()));
    EXPECT_TRUE(is_context_shown(get_launcher_context_id()));
}

// Escape with an unapplied graphics edit opens the apply-or-discard prompt over the modal; each answer
// closes the modal and leaves the file as chosen.
TEST_F(MenusTest, EscapeWithUnappliedGraphicsEditsAsksToApplyOrDiscard)
{
    // The same flow runs twice, answering Apply once and Discard once. `register_program_tabs`
    // deletes the files at the start of each pass, so the second pass starts from defaults.
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply" : "Discard");
        register_program_tabs();
        {
            std::lock_guard lock(get_ui_mutex());
            config::init_modal();
            hide_all_contexts();
        }
        frames(2);
        click(get_launcher_menu()->game_options_menu->options[2]);
        frames(2);
        TabbedModal* modal = config::get_config_modal();
        // Tab 1 is Graphics, the only tab with a pending-edit state.
        click(modal->get_tab_set()->get_tabs()[1]);
        frames(2);
        ConfigPageOptionsMenu* page = find_element<ConfigPageOptionsMenu>(modal);
        ASSERT_NE(page, nullptr);
        click(choice(page, "res_option", 1));
        frames(1);
        ASSERT_EQ(config::get_graphics_config().get_temp_option_value("res_option"), ConfigValue(1u));

        press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        frames(3);
        ASSERT_TRUE(is_prompt_open());
        EXPECT_TRUE(is_context_shown(config::get_config_modal_context())) << "the prompt waits over the modal";
        // Prompt button 0 applies and button 1 discards. Discarding leaves "Auto" in the file and
        // the value 2.
        click(get_prompt_button(apply ? 0 : 1));
        frames(3);
        EXPECT_FALSE(is_prompt_open());
        EXPECT_FALSE(is_context_shown(config::get_config_modal_context()));
        EXPECT_TRUE(is_context_shown(get_launcher_context_id()));
        EXPECT_EQ(read_json("graphics.json").at("res_option"), apply ? "Original2x" : "Auto");
        EXPECT_EQ(config::get_graphics_config().get_option_value("res_option"), ConfigValue(apply ? 1u : 2u));
    }
}

// Several players: the controls page first shows five cards in two rows of four columns; "Edit Profile"
// opens the mappings of that player's profile, where rebinding a menu input redraws the modal's hint
// bar, and "Go back" returns to the cards.
TEST_F(MenusTest, ControlsPageShowsPlayerCardsAndEditsAPlayersProfile)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    register_program_tabs();
    tivrainput::set_single_player_mode(false);
    // Allows from one to five players, so the page shows five cards.
    tivrainput::set_player_count_range(1, 5);
    VirtualController pad;
    tivrainput::handle_events();
    tivrainput::start_player_assignment();
    // The pad claims player 0, and committing the assignment makes it that player's device.
    pad.press(SDL_CONTROLLER_BUTTON_A);
    tivrainput::commit_player_assignment();
    ASSERT_EQ(tivrainput::get_player_assignment_state(0, false), tivrainput::InputDevice::Controller);
    {
        std::lock_guard lock(get_ui_mutex());
        config::init_modal();
        hide_all_contexts();
        config::open_modal();
        config::set_tab("controls");
    }
    frames(2);
    TabbedModal* modal = config::get_config_modal();
    ConfigPageControls* page = find_element<ConfigPageControls>(modal);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->is_editing());
    ASSERT_EQ(page->get_player_cards().size(), 5u);
    EXPECT_TRUE(page->get_rows().empty());
    EXPECT_EQ(page->get_reset_button(), nullptr) << "no footer while browsing";
    ASSERT_NE(page->get_assign_players_button(), nullptr);
    Element* first_row = page->get_player_cards()[0]->get_parent();
    Element* last_row = page->get_player_cards()[4]->get_parent();
    // Cards are laid out four to a row. The fifth card starts a second row that is padded to four
    // children with three spacers.
    EXPECT_EQ(first_row->get_children().size(), 4u);
    EXPECT_NE(first_row, last_row);
    EXPECT_EQ(last_row->get_children().size(), 4u) << "the fifth card and three spacers";

    {
        std::lock_guard lock(get_ui_mutex());
        // `edit_player` is called directly, so the UI lock is held. Player 1 has no device, so
        // nothing opens.
        page->edit_player(1);
    }
    frames(1);
    EXPECT_FALSE(page->is_editing()) << "a player without a device is not edited";

    // Clicking the first card's button opens player 0's controller profile for editing.
    click(find_element<Button>(page->get_player_cards()[0]));
    frames(2);
    ASSERT_TRUE(page->is_editing());
    const int32_t profile = tivrainput::get_player_profile(0, tivrainput::InputDevice::Controller);
    EXPECT_EQ(page->get_edited_profile(), profile);
    EXPECT_EQ(element_text(page->get_profile_label()), "Editing: " + tivrainput::get_profile_name(profile));
    EXPECT_EQ(page->get_device_toggle(), nullptr) << "the device follows the player";
    EXPECT_NE(page->get_reset_button(), nullptr);
    GameInputRow* tab_left = nullptr;
    for (GameInputRow* row : page->get_rows())
        if (row->get_input() == tivrainput::GameInput::TAB_LEFT_MENU)
            tab_left = row;
    ASSERT_NE(tab_left, nullptr) << "a controller's profile lists the menu inputs";

    const std::string hints_before = element_text(modal->get_hint_bar());
    // Binding the tab-left menu input to Y changes which button the modal's hints name, so the
    // hint bar text must change.
    click(tab_left->get_binding_button(1));
    tivrainput::handle_events();
    pad.press(SDL_CONTROLLER_BUTTON_Y);
    frames(2);
    const tivrainput::InputField y{3, SDL_CONTROLLER_BUTTON_Y};
    EXPECT_EQ(tivrainput::get_profile_binding(profile, tivrainput::GameInput::TAB_LEFT_MENU, 1), y);
    const std::string hints_after = element_text(modal->get_hint_bar());
    EXPECT_NE(hints_after, hints_before);
    EXPECT_NE(hints_after.find(y.to_string()), std::string::npos) << "the hint bar shows the new binding";

    click(page->get_go_back_button());
    frames(2);
    EXPECT_FALSE(page->is_editing());
    EXPECT_EQ(page->get_player_cards().size(), 5u);
    EXPECT_TRUE(page->get_rows().empty());
    // Restores single-player mode, which is global, for later tests.
    tivrainput::set_single_player_mode(true);
}
