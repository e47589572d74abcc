/*
 * A modal whose header carries a strip of tabs and whose body shows one page at a time, built by
 * that tab's create_page callback. Tabs are kept in a vector and mirrored in a TabSet that is
 * created in the header when the first tab is added. When the strip changes, on_tab_changed asks
 * the tab being left through can_close and either puts the strip back or runs on_close and moves
 * active_tab. The page itself is rebuilt later, on the next Update event, whenever displayed_tab
 * lags behind active_tab. close runs the same can_close and on_close check on the active tab
 * before closing the modal.
 */
#include "tivraui/tabbed_modal.h"

namespace tivraui {

TabbedModal::TabbedModal(ResourceId id, Element* parent, ContextId modal_context, ModalType type) : Modal(id, parent, modal_context, type)
{
    // Back moves focus to the active tab in the strip; before any tab exists there is no strip and
    // it does nothing.
    set_menu_action(
        MenuAction::Back,
        [this] {
            if (tab_set)
                tab_set->focus_active_tab();
        },
        "Back");
    // Both directions go through cycle_tab, which skips hidden tabs by asking the strip for the
    // next visible index.
    set_menu_action(MenuAction::TabLeft, [this] { cycle_tab(-1); }, "Previous Tab");
    set_menu_action(MenuAction::TabRight, [this] { cycle_tab(+1); }, "Next Tab");
}

void TabbedModal::add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create_page,
    std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close)
{
    TabContext tab;
    tab.name = std::move(name);
    tab.id = std::move(id);
    tab.create_page = std::move(create_page);
    tab.can_close = std::move(can_close);
    tab.on_close = std::move(on_close);
    // Builds the whole TabContext here so both overloads register tabs the same way.
    add_tab(tab);
}

void TabbedModal::add_tab(const TabContext& tab)
{
    // The vector and the strip are appended in step, so a tab's position in tabs is its index in
    // the TabSet; find_tab and on_tab_changed rely on that.
    tabs.push_back(tab);
    initialize_tab(tabs.back());
}

void TabbedModal::initialize_tab(TabContext& tab)
{
    // The strip is made on the first tab only, and the header's left padding is removed so the
    // strip sits against the edge.
    if (!tab_set) {
        get_header()->set_padding_left(0, Unit::Dp);
        tab_set = get_context().create_element<TabSet>(get_header_left());
        tab_set->set_on_change([this](int index) { on_tab_changed(index); });
    }
    tab_set->add_tab(tab.name);
}

// Linear search; with duplicate ids the first match wins, and an unknown id gives -1.
int TabbedModal::find_tab(std::string_view id) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == id)
            return int(i);
    return -1;
}

void TabbedModal::set_active_tab(std::string_view id)
{
    const int index = find_tab(id);
    // Passes true, unlike the revert in on_tab_changed, so the switch is reported to the change
    // callback and the leaving tab is asked. An unknown id does nothing.
    if (tab_set && index >= 0)
        tab_set->set_active_tab(index, true);
}

void TabbedModal::set_active_tab_index(int index)
{
    // The index is handed to the strip as given, with no range check here.
    if (tab_set)
        tab_set->set_active_tab(index, true);
}

void TabbedModal::set_tab_visible(std::string_view id, bool visible)
{
    const int index = find_tab(id);
    if (tab_set && index >= 0)
        tab_set->set_tab_visible(index, visible);
}

// Example: active_tab is 0 and the user picks tab 2; if tab 0's can_close returns false, the strip
// goes back to 0 and active_tab stays 0, otherwise tab 0's on_close runs and active_tab becomes 2.
void TabbedModal::on_tab_changed(int index)
{
    const int old = active_tab;
    // An out-of-range previous index skips the leaving checks, so the first switch has no tab to
    // ask.
    if (old >= 0 && old < int(tabs.size())) {
        const TabContext& leaving = tabs[size_t(old)];
        if (leaving.can_close && !leaving.can_close(TabCloseContext::SwitchingTab)) {
            // Put the strip back without asking again.
            tab_set->set_active_tab(old, false);
            return;
        }
        if (leaving.on_close)
            leaving.on_close(TabCloseContext::SwitchingTab);
    }
    // Only the index changes here; the page is rebuilt in process_event.
    active_tab = index;
}

void TabbedModal::cycle_tab(int delta)
{
    if (tabs.empty() || !tab_set)
        return;
    // The step starts from the strip's own active index, which may differ from active_tab after a
    // refusal.
    const int next = tab_set->next_visible_index(tab_set->get_active_index(), delta);
    set_active_tab_index(next);
    // When the index did not move, because the leaving tab refused or no other tab is visible,
    // focus goes back to the strip.
    if (next == active_tab)
        tab_set->focus_active_tab();
}

void TabbedModal::process_event(const Event& event)
{
    if (event.type == EventType::Update && displayed_tab != active_tab) {
        // Pages are built on the UI thread, from scratch on every switch.
        get_body()->clear_children();
        if (active_tab >= 0 && active_tab < int(tabs.size()))
            tabs[size_t(active_tab)].create_page(get_context(), get_body());
        displayed_tab = active_tab;
    }
    // Every event, Update included, still reaches the base modal.
    Modal::process_event(event);
}

void TabbedModal::open()
{
    Modal::open();
    if (tab_set) {
        tab_set->focus_active_tab();
        // Runs the change handler on the strip's current index so active_tab matches it after
        // opening; when active_tab already names a tab, that tab's can_close and on_close are
        // consulted with SwitchingTab.
        on_tab_changed(tab_set->get_active_index());
    }
}

bool TabbedModal::close()
{
    if (active_tab >= 0 && active_tab < int(tabs.size())) {
        const TabContext& tab = tabs[size_t(active_tab)];
        // A refusal returns false and leaves the modal open without calling on_close.
        if (tab.can_close && !tab.can_close(TabCloseContext::ClosingModal))
            return false;
        if (tab.on_close)
            tab.on_close(TabCloseContext::ClosingModal);
    }
    return Modal::close();
}

} // namespace tivraui
