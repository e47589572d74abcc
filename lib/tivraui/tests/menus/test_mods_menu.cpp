// The settings' mods page over real mods in the configuration folder: it lists the game's mods in
// load order, enables and disables them (with the mods they require), reorders them by a drag and
// edits a mod's options in its modal; the changes land in "mods.json" and the mod's option file.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "lumira/frame/texture_packs.h"
#include "menus_fixture.h"
#include "rmlite/Element.h"
#include "tivra/config_path.hpp"
#include "tivra/mod_facade.hpp"
#include "tivraui/button.h"
#include "tivraui/drop_files.h"
#include "tivraui/label.h"
#include "tivraui/menus/config_options.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/mods_menu.h"
#include "tivraui/menus/settings.h"
#include "tivraui/modal.h"
#include "tivraui/tabbed_modal.h"
#include "tivraui/toggle.h"
#include "tivraui/ui_state.h"
#include "zip_writer.hpp"

using namespace tivraui;
using namespace tivraui_menus_test;

namespace {

namespace fs = std::filesystem;

// Writes a manifest into its own folder under the mods directory. `update` overwrites the default
// keys with those in `extra`, so passing "game_id" moves the mod to another game.
void write_mod(const std::string& id, nlohmann::json extra)
{
    nlohmann::json manifest = {{"game_id", "tk"}, {"id", id}, {"display_name", "Mod " + id},
        {"short_description", "About " + id}, {"version", "1.2.0"}, {"authors", {"Ann", "Bo"}},
        {"minimum_tivra_version", "0.0.0"}};
    manifest.update(extra);
    const fs::path folder = tivra::mods::get_mods_directory() / id;
    fs::create_directories(folder);
    std::ofstream(folder / "mod.json") << manifest.dump();
}

nlohmann::json read_json(const fs::path& path)
{
    std::ifstream file(path);
    // Parses the whole file; a missing or malformed file makes `parse` throw, which fails the
    // test.
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
}

std::vector<std::string> ids_of(const std::vector<tivra::mods::ModDetails>& details)
{
    std::vector<std::string> ids;
    for (const tivra::mods::ModDetails& mod : details)
        ids.push_back(mod.mod_id);
    return ids;
}

float opacity(const Element* element)
{
    // Uses `at`, so an element without an opacity property throws instead of returning a default
    // value.
    return element->get_properties().at(Rml::PropertyId::Opacity).Get<float>();
}

// What the UI thread does with an event: the element's context open, the UI held.
void deliver(ContextId context, Element* element, const Event& event)
{
    std::lock_guard lock(get_ui_mutex());
    context.open();
    element->process_event(event);
    context.close();
}

class ModsMenuTest : public MenusTest {
protected:
    // Empties the mods folder, the per-mod option files and "mods.json", so each test starts with
    // no mods and no saved order. It also rebuilds the registry with the mods tab alone. The modal
    // is created under the UI lock because it builds elements.
    void SetUp() override
    {
        MenusTest::SetUp();
        fs::remove_all(tivra::mods::get_mods_directory());
        fs::remove_all(tivra::get_config_path() / "mod_config");
        fs::remove(tivra::get_config_path() / "mods.json");
        tivra::mods::init_mods_folder();
        config::reset_registry();
        config::create_mods_tab("Mods");
        config::finalize();
        std::lock_guard lock(get_ui_mutex());
        config::init_modal();
    }

    // The modal open on the mods tab, which builds the page.
    ModMenu* open_mods_page()
    {
        {
            std::lock_guard lock(get_ui_mutex());
            // The tab is chosen before the modal opens, so the first page built is the mods page.
            hide_all_contexts();
            config::set_tab("mods");
            config::open_modal();
        }
        // Two frames let the UI thread build the page before the menu is looked up.
        frames(2);
        return get_mod_menu();
    }

    ContextId modal_context() const { return config::get_config_modal_context(); }
};

TEST_F(ModsMenuTest, ListsEnablesOrdersAndConfiguresTheGamesMods)
{
    // Alpha gets two Bool options: "turbo", off by default, and the texture-pack switch, on by
    // default. Toggling both rows later flips them to on and off.
    write_mod("alpha", {{"config_schema", {{"options", {{{"id", "turbo"}, {"name", "Turbo"}, {"type", "Bool"},
                                                            {"default", false}},
                                                           {{"id", "_tivra_texture_pack_enabled"}, {"name", "HD"},
                                                               {"type", "Bool"}, {"default", true}}}}}}});
    write_mod("beta", {{"dependencies", {"gamma"}}});
    write_mod("gamma", nlohmann::json::object());
    // This mod belongs to another game and must not be listed.
    write_mod("other", {{"game_id", "elsewhere"}});
    // The saved order fixes which row each mod gets, so the indices used below are stable.
    std::ofstream(tivra::get_config_path() / "mods.json")
        << nlohmann::json({{"mod_order", {"alpha", "beta", "gamma"}}}).dump();
    tivra::mods::scan_mods();
    // Picks the game whose mods the page lists; the page requires a game id to be set.
    update_game_mod_id("tk");

    ModMenu* menu = open_mods_page();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ids_of(menu->get_mod_details()), (std::vector<std::string>{"alpha", "beta", "gamma"}))
        << "only the selected game's mods";
    ASSERT_EQ(menu->get_entries().size(), 3u);
    EXPECT_EQ(menu->get_spacers().size(), 5u);
    // The first row is selected when the page opens, so the details panel shows alpha.
    EXPECT_EQ(menu->get_selected_index(), 0);
    ModDetailsPanel* panel = menu->get_details_panel();
    EXPECT_EQ(element_text(panel->get_title()), "Mod alpha");
    EXPECT_EQ(element_text(panel->get_version()), "1.2.0");
    EXPECT_EQ(element_text(panel->get_authors()), "Authors: Ann, Bo");
    EXPECT_TRUE(panel->get_configure_button()->is_enabled()) << "alpha has options";
    EXPECT_EQ(element_text(menu->get_entries()[1]->get_view()->get_name_label()), "Mod beta");
    // Puts the pointer in the bottom-right corner so that no row is hovered in the reference
    // picture.
    move_mouse(kWidth - 1, kHeight - 1);
    expect_matches_reference(screenshot_rgba(), "mods_menu", 400);

    // Enabling beta enables gamma too, which beta requires: gamma's row brightens at once.
    deliver(modal_context(), menu->get_entries()[1], Event::focus(true));
    EXPECT_EQ(menu->get_selected_index(), 1);
    EXPECT_FALSE(panel->get_configure_button()->is_enabled());
    EXPECT_EQ(opacity(menu->get_entries()[2]->get_view()), 0.5f);
    // With beta selected, a click on the panel's switch enables beta itself. Gamma is marked
    // auto-enabled, not enabled.
    deliver(modal_context(), panel->get_enable_toggle(), Event::click(1, 1));
    EXPECT_TRUE(tivra::mods::is_mod_enabled("beta"));
    EXPECT_TRUE(tivra::mods::is_mod_auto_enabled("gamma"));
    EXPECT_EQ(opacity(menu->get_entries()[1]->get_view()), 1.f);
    EXPECT_EQ(opacity(menu->get_entries()[2]->get_view()), 1.f);

    // Gamma's switch is locked, with the reason shown.
    deliver(modal_context(), menu->get_entries()[2], Event::focus(true));
    EXPECT_FALSE(panel->get_enable_toggle()->is_enabled());
    frames(1);
    EXPECT_EQ(element_text(panel->get_note()), "A currently enabled mod requires this mod");
    EXPECT_EQ(panel->get_note()->get_display(), Display::Block);

    // Alpha dragged below the last row lands last, selected.
    {
        std::lock_guard lock(get_ui_mutex());
        modal_context().open();
        // `mod_dragged` is called directly here rather than through events, so the context must be
        // opened under the UI lock by hand.
        menu->mod_dragged(0, {10, 10, DragPhase::Start});
        EXPECT_EQ(menu->get_drag_preview()->get_display(), Display::Flex);
        // A y of 100000 lies below every row, so the drop index clamps to 2, the last slot.
        menu->mod_dragged(0, {10, 100000, DragPhase::Move});
        EXPECT_EQ(menu->get_drop_index(), 2u);
        EXPECT_TRUE(menu->get_spacers()[3]->is_highlighted()) << "the gap after the third row";
        // Ending the drag moves alpha from index 0 to the last place. The selection follows the
        // moved mod to index 2, and the preview is hidden.
        menu->mod_dragged(0, {10, 100000, DragPhase::End});
        modal_context().close();
    }
    EXPECT_EQ(ids_of(menu->get_mod_details()), (std::vector<std::string>{"beta", "gamma", "alpha"}));
    EXPECT_EQ(menu->get_selected_index(), 2);
    EXPECT_EQ(menu->get_drag_preview()->get_display(), Display::None);
    frames(1); // texts are set on the UI thread
    EXPECT_EQ(element_text(menu->get_entries()[2]->get_view()->get_name_label()), "Mod alpha");

    // Disabling beta releases gamma.
    deliver(modal_context(), menu->get_entries()[0], Event::focus(true));
    deliver(modal_context(), panel->get_enable_toggle(), Event::click(1, 1));
    EXPECT_FALSE(tivra::mods::is_mod_enabled("beta"));
    EXPECT_FALSE(tivra::mods::is_mod_auto_enabled("gamma"));
    // Gamma, now at index 1, dims again once nothing requires it.
    EXPECT_EQ(opacity(menu->get_entries()[1]->get_view()), 0.5f);
    // Beta is switched back on so the saved file has one enabled mod. Gamma is auto-enabled again,
    // and the assertions below show it is not stored in "enabled_mods".
    deliver(modal_context(), panel->get_enable_toggle(), Event::click(1, 1));

    // Pending saves are written out before the file is read; otherwise the read could see an older
    // state.
    tivra::mods::registry().flush_saves();
    const nlohmann::json mods = read_json(tivra::get_config_path() / "mods.json");
    EXPECT_EQ(mods.at("enabled_mods"), nlohmann::json({"beta"}));
    EXPECT_EQ(mods.at("mod_order"), nlohmann::json({"beta", "gamma", "alpha"}));

    // Configure opens alpha's options; the back action first focuses "Back", then closes and saves.
    deliver(modal_context(), menu->get_entries()[2], Event::focus(true));
    deliver(modal_context(), panel->get_configure_button(), Event::click(1, 1));
    Modal* options_modal = ensure_mod_config_modal();
    ASSERT_TRUE(options_modal->is_open());
    ConfigPageOptionsMenu* page = find_element<ConfigPageOptionsMenu>(options_modal);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->get_rows().size(), 2u);
    // One click on each Bool row flips turbo from false to true and the texture-pack option from
    // true to false.
    for (ConfigOptionElement* row : page->get_rows())
        deliver(options_modal->get_context(), static_cast<ConfigOptionBool*>(row)->get_toggle(), Event::click(1, 1));
    frames(1);
    {
        std::lock_guard lock(get_ui_mutex());
        options_modal->get_context().open();
        // Clears any focus so the first Back goes to focusing the Back button, as the assertion
        // below expects.
        if (Element* focused = options_modal->get_context().get_focused_element())
            focused->blur();
        options_modal->process_event(Event::menu_action(MenuAction::Back));
        EXPECT_TRUE(options_modal->is_open()) << "the first back focuses Back";
        options_modal->process_event(Event::menu_action(MenuAction::Back));
        options_modal->get_context().close();
    }
    EXPECT_FALSE(options_modal->is_open());
    // Closing the options modal writes the mod's option file, named after the mod id, under
    // "mod_config".
    const nlohmann::json options = read_json(tivra::get_config_path() / "mod_config" / "alpha.json");
    EXPECT_EQ(options.at("mod_id"), "alpha");
    EXPECT_EQ(options.at("storage").at("turbo"), true);
    // The mod's own option switched its texture pack off.
    renderer::TexturePackSet packs;
    // The enable request is queued, and `apply_queued_actions` processes it. The layer order stays
    // empty because alpha's own option has switched its pack off.
    packs.apply(renderer::TexturePackEnableAction{"alpha"});
    EXPECT_TRUE(packs.apply_queued_actions());
    EXPECT_TRUE(packs.layer_order().empty());
}

TEST_F(ModsMenuTest, WithoutModsThePageSaysSoAndASetGameIdIsRequired)
{
    update_game_mod_id("");
    {
        std::lock_guard lock(get_ui_mutex());
        modal_context().open();
        // With no game id set, building the mods page throws.
        EXPECT_THROW(modal_context().create_element<ModMenu>(modal_context().get_root_element()), std::runtime_error);
        modal_context().close();
    }
    update_game_mod_id("tk");
    ModMenu* menu = open_mods_page();
    ASSERT_NE(menu, nullptr);
    // With no mods installed, the list body is hidden, the empty-state block is shown, and no row
    // is selected (index -1).
    EXPECT_EQ(menu->get_body()->get_display(), Display::None);
    EXPECT_EQ(menu->get_empty_state()->get_display(), Display::Flex);
    EXPECT_EQ(menu->get_selected_index(), -1);

    // A mod installed meanwhile shows after a rescan asked from another thread. Its version is
    // known to cause issues: its switch is locked and the panel says why.
    write_mod("late", nlohmann::json::object());
    {
        // The blocked-mod registration goes through the shared registry, so it holds the
        // registry's mutex.
        std::lock_guard lock(tivra::mods::registry_mutex());
        tivra::mods::registry().register_blocked_mod("late", 2, tivra::Version{1, 5, 0, {}});
    }
    // The rescan runs on a separate thread and is joined. The two frames that follow let the UI
    // thread apply the new list to the page.
    std::thread([] { update_mod_list(true); }).join();
    frames(2);
    EXPECT_EQ(ids_of(menu->get_mod_details()), (std::vector<std::string>{"late"}));
    EXPECT_EQ(menu->get_body()->get_display(), Display::Flex);
    EXPECT_EQ(menu->get_selected_index(), 0);
    ModDetailsPanel* panel = menu->get_details_panel();
    EXPECT_FALSE(panel->get_enable_toggle()->is_enabled());
    EXPECT_EQ(panel->get_note()->get_display(), Display::Block);
    EXPECT_EQ(element_text(panel->get_note()), "This version of the mod is known to cause issues. Please update it");
}

// "Install Mods" takes an archive from the file dialog through the installer, as a dropped file
// would go; the page then lists the new mod.
TEST_F(ModsMenuTest, InstallModsAddsTheChosenArchiveToTheList)
{
    write_mod("first", nlohmann::json::object());
    tivra::mods::scan_mods();
    update_game_mod_id("tk");
    // Routes installs through the same handler dropped files use, and gives the page
    // `update_mod_list` as its refresh hook; both are cleared after the click so later tests start
    // without them.
    set_drop_files_handler(install_dropped_files);
    set_mods_page_hooks({{}, update_mod_list});
    ModMenu* menu = open_mods_page();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(ids_of(menu->get_mod_details()), (std::vector<std::string>{"first"}));

    const nlohmann::json manifest = {{"game_id", "tk"}, {"id", "second"}, {"display_name", "Mod second"},
        {"version", "1.0.0"}, {"authors", {"Ann"}}, {"minimum_tivra_version", "0.0.0"}};
    const fs::path archive = config_folder() / "second.nrm";
    // Builds a zip archive holding only a manifest for a mod "second" of the same game.
    const std::vector<uint8_t> bytes = zip::test::write_zip({{"mod.json", zip::test::bytes_of(manifest.dump())}});
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The Install button's file dialog takes this queued answer.
    dialog_answers->push_back(archive);
    deliver(modal_context(), menu->get_install_button(), Event::click(1, 1));
    frames(2);
    set_drop_files_handler({});
    set_mods_page_hooks({});

    // The installer keeps the archive, under its own file name, in the mods directory.
    EXPECT_TRUE(fs::exists(tivra::mods::get_mods_directory() / "second.nrm"));
    std::vector<std::string> ids = ids_of(menu->get_mod_details());
    // Sorted before comparing, because the test does not fix where a new mod lands in the order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(menu->get_entries().size(), 2u);
}

// A row dragged with the mouse through the UI's own events lands where it is released.
TEST_F(ModsMenuTest, DraggingARowWithTheMouseReordersTheMods)
{
    for (const char* id : {"alpha", "beta", "gamma"})
        write_mod(id, nlohmann::json::object());
    std::ofstream(tivra::get_config_path() / "mods.json")
        << nlohmann::json({{"mod_order", {"alpha", "beta", "gamma"}}}).dump();
    tivra::mods::scan_mods();
    update_game_mod_id("tk");
    ModMenu* menu = open_mods_page();
    ASSERT_NE(menu, nullptr);

    float x = 0, top = 0, bottom = 0;
    {
        // Layout positions are read under the UI lock, since the UI thread may be laying out the
        // same elements.
        std::lock_guard lock(get_ui_mutex());
        Rml::Element* first = menu->get_entries()[0]->get_library_element();
        Rml::Element* last = menu->get_entries()[2]->get_library_element();
        // The press point lies 20 px right of and 5 px below the first row's top-left border
        // corner, inside that row. `bottom` is the last row's lower border edge.
        x = first->GetAbsoluteOffset(Rml::BoxArea::Border).x + 20;
        top = first->GetAbsoluteOffset(Rml::BoxArea::Border).y + 5;
        bottom = last->GetAbsoluteOffset(Rml::BoxArea::Border).y + last->GetBox().GetSize(Rml::BoxArea::Border).y;
    }
    move_mouse(int(x), int(top));
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    queue_event(event);
    frames(1);
    // Four motion events, each followed by a frame so the UI handles each one separately, carry
    // the pointer from `top` down to 10 px below the last row. Step 4 gives exactly `bottom + 10`.
    for (int step = 1; step <= 4; ++step) {
        event = SDL_Event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = int(x);
        event.motion.y = int(top + (bottom + 10 - top) * float(step) / 4.f);
        queue_event(event);
        frames(1);
    }
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    queue_event(event);
    // Two frames let the release finish the drop and hide the preview before the results are read.
    frames(2);

    EXPECT_EQ(ids_of(menu->get_mod_details()), (std::vector<std::string>{"beta", "gamma", "alpha"}));
    EXPECT_EQ(menu->get_selected_index(), 2);
    EXPECT_EQ(menu->get_drag_preview()->get_display(), Display::None);
}

} // namespace
