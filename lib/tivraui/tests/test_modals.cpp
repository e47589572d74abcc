// The modal's hint bar of bound keys, by input device and binding.
#include "rmlite/Context.h"
#include "tivraui/tabbed_modal.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;

namespace {

// Each test gets a fresh default tabbed modal and keeps its context so it can open and close it.
class HintBarTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        modal = TabbedModal::create(ModalType::Default);
        context = modal->get_context();
    }

    TabbedModal* modal = nullptr;
    ContextId context = kNullContext;
};

} // namespace

TEST_F(HintBarTest, ShowsTheBoundKeysOfTheDevice)
{
    // Runs process_updates first, since label texts only reach the library during the pass. Each
    // hint's first child holds the action label read here.
    auto hints = [&] {
        std::vector<std::string> labels;
        context.process_updates();
        for (Element* hint : modal->get_hint_bar()->get_children())
            labels.push_back(hint->get_children()[0]->get_library_element()->GetInnerRML());
        return labels;
    };
    context.open();
    modal->rebuild_hint_bar();
    EXPECT_TRUE(hints().empty()) << "no player and no profile: an empty bar";

    // Default profiles are registered and reset, and single-player mode is switched on. The bar
    // can then pick the bound keys of a device.
    tivrainput::register_default_profiles();
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_keyboard_profile(), tivrainput::InputDevice::Keyboard);
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_controller_profile(), tivrainput::InputDevice::Controller);
    tivrainput::set_single_player_mode(true);
    modal->rebuild_hint_bar();
    // The keyboard's Back and tab keys are the UI's own F15 to F17: not shown.
    EXPECT_EQ(hints(), std::vector<std::string>{"Close:"});
    const int32_t keyboard = tivrainput::get_default_keyboard_profile();
    const tivrainput::InputField saved = tivrainput::get_profile_binding(keyboard, tivrainput::GameInput::BACK_MENU, 0);
    // BACK_MENU slot 0 is rebound so the keyboard's Back entry is shown. The old binding is kept
    // in saved and restored before the test ends, since profiles live outside this fixture.
    tivrainput::set_profile_binding(keyboard, tivrainput::GameInput::BACK_MENU, 0, {1, 42});
    modal->set_menu_action(MenuAction::Accept, [] {}, "Select");
    // An action given an empty label is registered but left out of the bar.
    modal->set_menu_action(MenuAction::Apply, [] {}, "");
    EXPECT_EQ(hints(), (std::vector<std::string>{"Select:", "Back:", "Close:"})) << "in the fixed order; unlabelled actions hidden";
    Element* back = modal->get_hint_bar()->get_children()[1];
    ASSERT_EQ(back->get_children().size(), 2u);
    // The second child of a hint shows the key glyph and uses the promptfont family.
    EXPECT_EQ(back->get_children()[1]->get_properties().at(Rml::PropertyId::FontFamily).Get<Rml::String>(), "promptfont");

    tivrainput::set_single_player_mode(false);
    modal->rebuild_hint_bar();
    // With multiplayer on and no player assigned, the bar has no device to show and stays empty.
    EXPECT_TRUE(hints().empty()) << "player 1 unassigned in multiplayer mode";
    tivrainput::set_profile_binding(keyboard, tivrainput::GameInput::BACK_MENU, 0, saved);
    context.close();
}
