/*
 * Builds and runs the mods page: a list of mod rows beside a details panel, an empty-state
 * message, and a footer with install, refresh and open-folder buttons. The page publishes itself
 * in g_mod_menu, and update_mod_list and queue_mod_menu_update reach it through with_mod_menu,
 * which opens the settings modal's context around the work. The list is rebuilt from tivra::mods
 * on each refresh, and selection, enabling, drag reordering and per-mod configuration all write
 * back through tivra::mods and re-read its state so the rows follow its order.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "lumira/frame/texture_packs.h"
#include "platform/platform.h"
#include "settings_modal.h"
#include "tivra/game_status.hpp"
#include "tivra/mod_facade.hpp"
#include "tivraui/button.h"
#include "tivraui/drop_files.h"
#include "tivraui/label.h"
#include "tivraui/layout.h"
#include "tivraui/menus/config_options.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/mods_menu.h"
#include "tivraui/menus/settings.h"
#include "tivraui/modal.h"
#include "tivraui/program_config.h"
#include "tivraui/toggle.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

constexpr uint32_t kBGShadow = 5, kBorderSoft = 57;
// The height a gap opens to where a dragged row would land, in dp.
constexpr float kDropGap = 128.f;

// The published page; the constructor sets it and the destructor clears it only if it still points
// at that page.
std::atomic<ModMenu*> g_mod_menu{nullptr};
// Created on first use and reused for every mod's configuration afterwards.
Modal* g_mod_config_modal = nullptr;

// Closes the thread's open context for `work` and opens it again after.
template <typename Work>
void outside_current_context(Work work)
{
    // kNullContext means nothing was open, so nothing is reopened.
    const ContextId open = try_close_current_context();
    work();
    if (open != kNullContext)
        open.open();
}

// Runs `work` on the page with the settings modal's context open, in place of whatever context
// the thread had open; nothing without a page.
template <typename Work>
void with_mod_menu(Work work)
{
    // Quick exit before any context switching when no page exists; run loads the pointer again
    // when it actually does the work.
    if (g_mod_menu.load() == nullptr)
        return;
    const ContextId context = config::get_config_modal_context();
    auto run = [&] {
        if (ModMenu* menu = g_mod_menu.load())
            work(*menu);
    };
    // With the modal's context already open the work runs directly, leaving that context open.
    if (query_current_context() == context) {
        run();
        return;
    }
    outside_current_context([&] {
        context.open();
        run();
        context.close();
    });
}

// The special option switches the mod's own texture pack: a bool, or an enumeration whose
// value 0 is off. False for any other option, a wrong shape being explained to the user.
bool apply_texture_pack_option(
    const std::string& mod_id, const tivra::config::ConfigOption& option, const tivra::config::ConfigValue& value)
{
    const auto report = [](const std::string& message) { message_box(message.c_str()); };
    if (!renderer::is_texture_pack_enable_option(option, report))
        return false;
    // on stays empty when the value's type does not match the option's type; the option is still
    // reported as handled, so the caller's search ends.
    std::optional<bool> on;
    if (const bool* flag = std::get_if<bool>(&value); flag && option.type == tivra::config::ConfigOptionType::Bool)
        on = *flag;
    else if (const uint32_t* choice = std::get_if<uint32_t>(&value); choice && option.type == tivra::config::ConfigOptionType::Enum)
        on = *choice != 0;
    if (on)
        *on ? renderer::secondary_enable_texture_pack(mod_id) : renderer::secondary_disable_texture_pack(mod_id);
    return true;
}

} // namespace

// One string names each thumbnail both when its bytes are queued and when a row points at it:
// "mymod" gives "?/mods/mymod/thumb".
std::string get_mod_thumbnail_source(const std::string& mod_id) { return "?/mods/" + mod_id + "/thumb"; }

// An auto-enabled mod counts as enabled for the rows' look and the toggle's checked state.
bool is_mod_effectively_enabled(const std::string& mod_id)
{
    return tivra::mods::is_mod_enabled(mod_id) || tivra::mods::is_mod_auto_enabled(mod_id);
}

ModMenu* get_mod_menu() { return g_mod_menu.load(); }

void update_mod_list(bool scan_mods)
{
    with_mod_menu([scan_mods](ModMenu& menu) { menu.request_refresh(scan_mods); });
}

void queue_mod_menu_update()
{
    with_mod_menu([](ModMenu& menu) { menu.queue_update(); });
}

void open_mods_folder() { platform::open_in_shell(tivra::mods::get_mods_directory().string()); }

Modal* ensure_mod_config_modal()
{
    if (!g_mod_config_modal)
        g_mod_config_modal = Modal::create(ModalType::Default);
    return g_mod_config_modal;
}

ModMenu::ModMenu(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false)
{
    if (get_game_mod_id().empty())
        throw std::runtime_error("ModMenu created before game mod ID was set. call update_game_mod_id() first.");
    game_mod_id = get_game_mod_id();
    g_mod_menu = this;
    const ContextId context = get_current_context();

    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::FlexStart);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);

    body = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    body->set_as_navigation_container(NavigationType::Horizontal);
    body->set_flex_with_basis(1, 1, 100, Unit::Percent);
    body->set_width(100, Unit::Percent);
    body->set_height(100, Unit::Percent);

    Element* list_column = context.create_element<Container>(body, FlexDirection::Column, JustifyContent::Center, 0u);
    list_column->set_as_navigation_container(NavigationType::Vertical);
    // The list column is the primary focus, so navigation into the body enters the list before the
    // details panel.
    list_column->set_as_primary_focus(true);
    list_column->set_display(Display::Block);
    list_column->set_flex_basis(100, Unit::Percent);
    list_column->set_align_items(AlignItems::Center);
    list_column->set_height(100, Unit::Percent);
    list_column->set_background_color(kBGShadow);
    list_column->set_border_bottom_left_radius(16, Unit::Dp);
    list = context.create_element<ScrollContainer>(list_column, ScrollDirection::Vertical);

    details_panel = context.create_element<ModDetailsPanel>(body);
    details_panel->set_mod_toggled_callback([this](bool enabled) { mod_enabled_toggled(enabled); });
    details_panel->set_mod_configure_pressed_callback([this] { mod_configure_requested(); });

    // Shown instead of the body when there are no mods; the empty divs on either side let
    // SpaceBetween centre the label vertically.
    empty_state = context.create_element<Container>(this, FlexDirection::Column, JustifyContent::SpaceBetween, 0u);
    empty_state->set_flex_with_basis(1, 1, 100, Unit::Percent);
    empty_state->set_display(Display::None);
    context.create_div_element(empty_state);
    context.create_element<Label>(empty_state, std::string_view("You have no mods. Go get some!"), LabelStyle::Huge);
    context.create_div_element(empty_state);

    Element* footer = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_width(100, Unit::Percent);
    footer->set_align_items(AlignItems::Center);
    footer->set_background_color(kBGShadow);
    footer->set_border_top_width(theme::border_width, Unit::Dp);
    footer->set_border_top_color(kBorderSoft);
    footer->set_padding(20, Unit::Dp);
    footer->set_gap(20, Unit::Dp);
    footer->set_border_bottom_left_radius(16, Unit::Dp);
    footer->set_border_bottom_right_radius(16, Unit::Dp);
    install_button = context.create_element<Button>(footer, std::string_view("Install Mods"), ButtonStyle::Primary, 72);
    install_button->add_pressed_callback([this] { open_install_dialog(); });
    // Grows to take the free width, pushing the refresh and folder buttons to the footer's right
    // end.
    Element* push_right = context.create_div_element(footer);
    push_right->set_flex_grow(1);
    push_right->set_flex_shrink(0);
    push_right->set_flex_basis_auto();
    refresh_button = context.create_element<IconButton>(footer, std::string("icons/Reset.svg"), ButtonStyle::Secondary, 72);
    refresh_button->add_pressed_callback([this] { refresh_mods(true); });
    open_folder_button =
        context.create_element<Button>(footer, std::string_view("Open Mods Folder"), ButtonStyle::Tertiary, 72);
    open_folder_button->add_pressed_callback(open_mods_folder);

    // A separate row that floats over the list while a row is dragged; its absolute position is
    // measured from this page, which is positioned relative.
    drag_preview = context.create_element<ModEntryView>(this);
    drag_preview->set_display(Display::None);
    drag_preview->set_position(Position::Absolute);
    drag_preview->set_selected(true);

    // Creating a context needs none open.
    outside_current_context([] { ensure_mod_config_modal(); });
    refresh_mods(false);
}

ModMenu::~ModMenu()
{
    ModMenu* self = this;
    // Clears the published pointer only if it still names this page, so a newer page's
    // registration survives.
    g_mod_menu.compare_exchange_strong(self, nullptr);
}

void ModMenu::request_refresh(bool scan)
{
    // Work is deferred to the next update event; a later request overwrites the scan flag of a
    // pending one.
    refresh_pending = true;
    refresh_with_scan = scan;
    queue_update();
}

void ModMenu::process_event(const Event& event)
{
    if (event.type != EventType::Update)
        return;
    if (refresh_pending) {
        refresh_mods(refresh_with_scan);
        refresh_pending = false;
        refresh_with_scan = false;
    }
    // Once the game has started, install and refresh are turned off; nothing here turns them back
    // on.
    const bool game_started = tivra::is_game_started();
    if (game_started) {
        install_button->set_enabled(false);
        refresh_button->set_enabled(false);
    }
    if (selected_index < 0 || static_cast<size_t>(selected_index) >= mod_details.size())
        return;
    const tivra::mods::ModDetails& details = mod_details[selected_index];
    // Repeats the lock on each update because a selection made before the game started may have
    // left the toggle usable.
    if (tivra::mods::is_mod_auto_enabled(details.mod_id) || tivra::mods::is_mod_blocked(details.mod_id, details.version)
        || (!details.runtime_toggleable && game_started))
        details_panel->disable_toggle();
}

void ModMenu::refresh_mods(bool scan)
{
    // Frees every image queued by earlier builds before the list queues them again.
    for (const std::string& name : thumbnail_names)
        release_image(name);
    // Scanning happens only before the game starts; afterwards the known mods are just re-read.
    if (scan && !tivra::is_game_started())
        tivra::mods::scan_mods();
    mod_details = tivra::mods::get_mod_details(game_mod_id);
    create_mod_list();
}

void ModMenu::create_mod_list()
{
    const ContextId context = get_current_context();
    // Clearing the children destroys the old rows and spacers, so the pointer lists are emptied to
    // match.
    list->clear_children();
    entries.clear();
    spacers.clear();
    for (size_t i = 0; i < mod_details.size(); ++i) {
        const tivra::mods::ModDetails& details = mod_details[i];
        const std::string source = get_mod_thumbnail_source(details.mod_id);
        const std::vector<uint8_t> thumbnail = tivra::mods::get_mod_thumbnail(details.mod_id);
        // Only mods with thumbnail bytes queue an image; every row is still given the source name.
        if (!thumbnail.empty()) {
            queue_image_from_bytes_file(source, thumbnail);
            thumbnail_names.insert(source);
        }
        // Spacer i sits just before row i.
        spacers.push_back(context.create_element<ModEntrySpacer>(list));
        ModEntryButton* entry = context.create_element<ModEntryButton>(list, static_cast<uint32_t>(i));
        entry->set_mod_selected_callback([this](uint32_t index) { mod_selected(static_cast<int32_t>(index)); });
        entry->set_mod_drag_callback([this](uint32_t index, const EventDrag& drag) { mod_dragged(index, drag); });
        entry->set_mod_details(details);
        entry->set_mod_thumbnail(source);
        entry->set_mod_enabled(is_mod_effectively_enabled(details.mod_id));
        entries.push_back(entry);
    }
    // Two trailing spacers give entries.size() + 2 in all: with 3 mods, spacer 3 follows the last
    // row and spacer 4 is back(), the extra room opened while dragging.
    for (int i = 0; i < 2; ++i)
        spacers.push_back(context.create_element<ModEntrySpacer>(list));
    // One slot per row for the offsets measured when a drag starts.
    entry_tops.resize(entries.size());
    if (mod_details.empty()) {
        body->set_display(Display::None);
        empty_state->set_display(Display::Flex);
        selected_index = -1;
        return;
    }
    body->set_display(Display::Flex);
    empty_state->set_display(Display::None);
    mod_selected(0);
}

void ModMenu::mod_selected(int32_t index)
{
    // The old row is deselected first; an out-of-range index still becomes selected_index but
    // leaves every row deselected.
    if (selected_index >= 0 && static_cast<size_t>(selected_index) < entries.size())
        entries[selected_index]->set_selected(false);
    selected_index = index;
    if (index < 0 || static_cast<size_t>(index) >= mod_details.size())
        return;
    const tivra::mods::ModDetails& details = mod_details[index];
    // Configure is offered only when the mod's schema has options.
    const bool configurable = !tivra::mods::get_mod_config_schema(details.mod_id).options.empty();
    const bool auto_enabled = tivra::mods::is_mod_auto_enabled(details.mod_id);
    const int32_t reason = tivra::mods::get_mod_block_reason(details.mod_id);
    // A locked mod shows the note; the toggle works when not locked and either toggleable at
    // runtime or the game has not started, so an unlocked mod that is not runtime-toggleable is
    // fixed once the game runs.
    const bool locked = auto_enabled || tivra::mods::is_mod_blocked(details.mod_id, details.version);
    const bool toggle_usable = !locked && (details.runtime_toggleable || !tivra::is_game_started());
    details_panel->set_mod_details(details, get_mod_thumbnail_source(details.mod_id),
        is_mod_effectively_enabled(details.mod_id), toggle_usable, locked, configurable, reason);
    entries[index]->set_selected(true);
}

// Enabling one mod can enable or release the mods it requires: every row's look follows.
void ModMenu::mod_enabled_toggled(bool enabled)
{
    if (selected_index < 0 || static_cast<size_t>(selected_index) >= mod_details.size())
        return;
    tivra::mods::enable_mod(mod_details[selected_index].mod_id, enabled);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->set_mod_enabled(is_mod_effectively_enabled(mod_details[i].mod_id));
}

// The gap where the dragged row would land: rows after the dragged one land after their own row.
ModEntrySpacer* ModMenu::drop_spacer(uint32_t dragged) const
{
    // With row 1 dragged, drop_index 3 picks spacers[4], the gap after row 3, while drop_index 1
    // or 0 picks spacers[1] or spacers[0], the gap before that row.
    return drop_index > dragged ? spacers[drop_index + 1] : spacers[drop_index];
}

void ModMenu::mod_dragged(uint32_t a, const EventDrag& drag)
{
    if (a >= entries.size())
        return;
    switch (drag.phase) {
    case DragPhase::Start: {
        // Row offsets are measured once here, before the dragged row is hidden, and Move compares
        // against them.
        const float menu_top = get_absolute_top();
        for (size_t i = 0; i < entries.size(); ++i)
            entry_tops[i] = entries[i]->get_offset_top();
        ModEntryButton* entry = entries[a];
        const float width = entry->get_client_width();
        const float height = entry->get_client_height();
        const float left = entry->get_absolute_left();
        const float top = entry->get_absolute_top();
        // The dragged row is hidden and the preview takes its place at the same height, with its
        // top measured from the page.
        entry->set_display(Display::None);
        entry->set_focused(false);
        drag_preview->set_display(Display::Flex);
        drag_preview->set_mod_details(mod_details[a]);
        drag_preview->set_mod_thumbnail(get_mod_thumbnail_source(mod_details[a].mod_id));
        drag_preview->set_mod_enabled(is_mod_effectively_enabled(mod_details[a].mod_id));
        drag_preview->set_left(0, Unit::Px);
        drag_preview->set_top(top - menu_top, Unit::Px);
        drag_preview->set_width(width, Unit::Px);
        drag_preview->set_height(height, Unit::Px);
        drag_start_x = drag.x;
        drag_start_y = drag.y;
        dragged_entry_left = left;
        dragged_entry_top = top;
        drop_index = a;
        // The gap where the row was opens at once to kDropGap so the hidden row leaves room in
        // place, and the last spacer opens so a drop past the end has room.
        spacers[a]->set_target_height(kDropGap, false);
        spacers[a]->set_highlighted(true);
        spacers.back()->set_target_height(kDropGap, false);
        break;
    }
    case DragPhase::Move: {
        const float menu_top = get_absolute_top();
        const float dy = drag.y - drag_start_y;
        drag_preview->set_left(0, Unit::Px);
        drag_preview->set_top(dragged_entry_top + dy - menu_top, Unit::Px);
        // Adding the list's scroll offset turns the preview's top into the same coordinates as the
        // offsets measured at Start.
        const float p = list->get_scroll_top() + dragged_entry_top + dy - menu_top;
        uint32_t target = 0;
        // Walks forward while the next row top is nearer: with tops 0, 128, 256 and p 200 the
        // target becomes 2, since 56 is less than 72; a non-finite distance leaves target at 0.
        if (!entry_tops.empty() && std::fabs(p - entry_tops[0]) < std::numeric_limits<float>::max()) {
            while (target + 1 < entry_tops.size()
                && std::fabs(p - entry_tops[target + 1]) < std::fabs(p - entry_tops[target]))
                ++target;
        }
        if (target == drop_index)
            break;
        // drop_spacer is read before and after drop_index changes, so the old gap closes with
        // animation while the new one opens.
        ModEntrySpacer* old_spacer = drop_spacer(a);
        old_spacer->set_target_height(0, true);
        old_spacer->set_highlighted(false);
        drop_index = target;
        ModEntrySpacer* new_spacer = drop_spacer(a);
        new_spacer->set_target_height(kDropGap, true);
        new_spacer->scroll_into_view(true);
        new_spacer->set_highlighted(true);
        break;
    }
    case DragPhase::End: {
        // The row reappears and its gap closes without animation, since the list is relabelled
        // right after.
        entries[a]->set_display(Display::Block);
        entries[a]->set_selected(false);
        ModEntrySpacer* spacer = drop_spacer(a);
        spacer->set_target_height(0, false);
        spacer->set_highlighted(false);
        drag_preview->set_display(Display::None);
        // The new order is stored in tivra::mods and read back; the existing rows are relabelled
        // in that order rather than rebuilt, up to the shorter of the two lists.
        tivra::mods::set_mod_index(game_mod_id, mod_details[a].mod_id, drop_index);
        mod_details = tivra::mods::get_mod_details(game_mod_id);
        for (size_t i = 0; i < entries.size() && i < mod_details.size(); ++i) {
            entries[i]->set_mod_details(mod_details[i]);
            entries[i]->set_mod_thumbnail(get_mod_thumbnail_source(mod_details[i].mod_id));
            entries[i]->set_mod_enabled(is_mod_effectively_enabled(mod_details[i].mod_id));
        }
        // The moved mod now sits at drop_index, so that row becomes selected.
        mod_selected(static_cast<int32_t>(drop_index));
        // For the last row the trailing spacer, still open, is brought into view instead; it is
        // closed only afterwards.
        if (drop_index + 1 < entries.size())
            entries[drop_index]->scroll_into_view(true);
        else
            spacers.back()->scroll_into_view(true);
        spacers.back()->set_target_height(0, false);
        break;
    }
    case DragPhase::None:
        break;
    }
}

void ModMenu::mod_configure_requested()
{
    if (selected_index < 0 || static_cast<size_t>(selected_index) >= mod_details.size())
        return;
    // Copied, since a refresh can replace mod_details while the modal is open.
    const tivra::mods::ModDetails details = mod_details[selected_index];
    Modal* modal = ensure_mod_config_modal();
    // The current context is closed and the modal's opened, so the elements below are created in
    // the modal; the remembered one is reopened at the end.
    const ContextId remembered = try_close_current_context();
    const ContextId modal_context = modal->get_context();
    modal_context.open();

    // Closing writes the mod's option file, returns the focus to "Configure" and lets the mod's
    // own option switch its texture pack.
    const std::string mod_id = details.mod_id;
    modal->set_on_close([mod_id] {
        // Looks the config up again at close time and does nothing for a mod without one.
        tivra::config::Config* config = tivra::mods::get_mod_config(mod_id);
        if (config == nullptr)
            return;
        config->save();
        with_mod_menu([](ModMenu& menu) { menu.get_details_panel()->get_configure_button()->focus(); });
        const std::vector<tivra::config::ConfigOption> options = config->get_config_schema().options;
        // Stops at the first option that is the texture-pack switch.
        for (const tivra::config::ConfigOption& option : options)
            if (apply_texture_pack_option(mod_id, option, config->get_option_value(option.id)))
                break;
    });

    ConfigHeaderFooter* header = modal->get_header();
    header->set_padding(16, Unit::Dp);
    header->set_padding_left(20, Unit::Dp);
    header->set_gap(24, Unit::Dp);
    header->set_flex_with_basis(1, 1, 100, Unit::Percent);
    // The header is rebuilt on every open; left and right are cleared because their elements were
    // just removed.
    header->clear_children();
    header->left = nullptr;
    header->right = nullptr;
    Button* back = modal_context.create_element<Button>(header, std::string_view("Back"), ButtonStyle::Secondary, 48);
    back->add_pressed_callback([modal] { modal->close(); });
    // Back first moves focus to the Back button and closes only when it already has focus.
    modal->set_menu_action(MenuAction::Back, [modal, back, modal_context] {
        if (modal_context.get_focused_element() == back)
            modal->close();
        else
            back->focus();
    }, "");
    modal_context.create_label_with_typography(header, details.display_name, 2);

    Element* body_element = modal->get_body();
    body_element->clear_children();
    // The body is rebuilt too, with an options menu bound to this mod's config.
    modal_context.create_element<ConfigPageOptionsMenu>(body_element, tivra::mods::get_mod_config(mod_id), false);
    // A modal opens with its own context open.
    modal->open();
    back->focus();
    modal_context.close();
    if (remembered != kNullContext)
        remembered.open();
}

void ModMenu::open_install_dialog()
{
    open_file_dialog_multiple([](bool success, const std::vector<std::filesystem::path>& paths) {
        // Picked files take the same path as dropped ones; drop_files runs with no context open,
        // since it may open the settings modal.
        if (success)
            outside_current_context([&paths] { drop_files(paths); });
    });
}

} // namespace tivraui
