// SDL keys, modifiers and buttons in the library's terms, row pitches of texture uploads, and the
// menu-action table.
#include <cstring>

#include "rmlite/Context.h"
#include "tivraui/document.h"
#include "tivraui/menu_actions.h"
#include "tivraui/render_interface.h"
#include "tivraui/system_interface_sdl.h"
#include "tivraui/ui_state.h"
#include "ui_test_support.h"

using namespace tivraui;
using namespace Rml::Input;
using tivraui_test::UITest;

TEST(SdlConversionTest, KeysButtonsAndRowPitches)
{
    // Each pair is an SDL keycode and the key convert_sdl_key should return. F16, PRINTSCREEN,
    // EQUALS and raw code 39 are expected as KI_UNKNOWN, while raw code 34 and PLUS map to OEM
    // keys.
    const std::pair<SDL_Keycode, int> keys[] = {
        {SDLK_a, KI_A}, {SDLK_z, KI_Z}, {SDLK_0, KI_0}, {SDLK_F1, KI_F1}, {SDLK_F15, KI_F15}, {SDLK_F16, KI_UNKNOWN},
        {SDLK_KP_0, KI_NUMPAD0}, {SDLK_KP_9, KI_NUMPAD9}, {34, KI_OEM_7}, {39, KI_UNKNOWN}, {SDLK_EQUALS, KI_UNKNOWN},
        {SDLK_PLUS, KI_OEM_PLUS}, {SDLK_PRINTSCREEN, KI_UNKNOWN}, {SDLK_RGUI, KI_RMETA}, {SDLK_UP, KI_UP}, {SDLK_RETURN, KI_RETURN},
    };
    for (const auto& [sdl, library] : keys)
        EXPECT_EQ(convert_sdl_key(sdl), library) << sdl;
    // to_library_key differs from convert_sdl_key here: it gives KI_F16 where convert_sdl_key
    // gives KI_UNKNOWN.
    EXPECT_EQ(to_library_key(SDLK_F16), KI_F16) << "F16 and above stand for controller buttons";
    EXPECT_EQ(to_library_key(SDLK_F17), KI_F17);
    // SDL numbers its buttons from 1 as left, middle, right, X1. The library counts from 0 as
    // left, right, middle, so middle and right swap places.
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(convert_sdl_mouse_button(SDL_BUTTON_X1), 3);
    // Controller buttons map onto keyboard keycodes. GUIDE has no keycode and gives 0.
    EXPECT_EQ(controller_button_to_key(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDLK_LEFT);
    EXPECT_EQ(controller_button_to_key(SDL_CONTROLLER_BUTTON_GUIDE), 0);

    // align_row_pitch rounds a row pitch up and reports the added bytes through padding. 400
    // becomes 512 with 112 = 512 − 400 of padding, while 256 is already aligned and gets 0.
    uint32_t padding = 0;
    EXPECT_EQ(align_row_pitch(400, padding), 512u);
    EXPECT_EQ(padding, 112u);
    EXPECT_EQ(align_row_pitch(256, padding), 256u);
    EXPECT_EQ(padding, 0u);

    // Keys map to menu actions, and KI_A maps to None. get_menu_action_input maps an action back
    // to a number, and even MenuAction::None has one.
    EXPECT_EQ(get_menu_action_for_key(KI_ESCAPE), MenuAction::Toggle);
    EXPECT_EQ(get_menu_action_for_key(KI_F17), MenuAction::TabRight);
    EXPECT_EQ(get_menu_action_for_key(KI_A), MenuAction::None);
    EXPECT_EQ(get_menu_action_input(MenuAction::Back), 20);
    EXPECT_EQ(get_menu_action_input(MenuAction::None), 24);
    EXPECT_TRUE(is_reserved_menu_scancode(107));
    EXPECT_FALSE(is_reserved_menu_scancode(105));
}

TEST_F(UITest, SdlEventsReachTheLibraryContext)
{
    const ContextId context = open_new_context();
    Element* field = context.create_element<Element>(context.get_root_element(), 0u, std::string_view("input"), false);
    field->get_library_element()->SetAttribute("type", Rml::String("text"));
    context.close();
    update();
    field->get_library_element()->Focus();
    // The event is zero-initialised so unused fields hold no garbage. The memcpy copies "ab"
    // together with its terminator.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::memcpy(event.text.text, "ab", 3);
    // process_sdl_event returns false when the context consumed the event and true otherwise.
    EXPECT_FALSE(process_sdl_event(library, event)) << "consumed by the field";
    EXPECT_EQ(field->get_input_text(), "ab");
    event = {};
    event.type = SDL_WINDOWEVENT;
    // A size change resizes the library context to data1 × data2.
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = 640;
    event.window.data2 = 360;
    EXPECT_TRUE(process_sdl_event(library, event));
    EXPECT_EQ(library->GetDimensions(), Rml::Vector2i(640, 360));
    event = {};
    event.type = SDL_JOYDEVICEADDED;
    EXPECT_TRUE(process_sdl_event(library, event)) << "events of no kind handled here are not consumed";
}
