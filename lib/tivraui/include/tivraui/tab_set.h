// The strip of tabs in a tabbed modal's header: one active tab, a change callback, hidden tabs, and
// stepping to the previous or next visible tab. The selected tab is the strip's primary focus.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Label;

class Tab : public Element {
public:
    Tab(ResourceId id, Element* parent, int index, std::string_view label, std::function<void(int)> on_click);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Tab"; }
    void set_selected(bool selected);
    void set_visible(bool visible);
    bool is_selected() const { return selected; }
    bool is_visible() const { return visible; }
    Element* get_underline() const { return underline; }

private:
    Style hover_style{kNullResource}, checked_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource};
    int index;
    bool selected = false;
    std::function<void(int)> on_click;
    Label* label = nullptr;
    Element* underline = nullptr;
    bool visible = true;
};

class TabSet : public Element {
public:
    TabSet(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "TabSet"; }

    // Needs the strip's context open on the calling thread. The first tab becomes active silently.
    int add_tab(std::string_view label);
    void set_on_change(std::function<void(int)> callback) { on_change = std::move(callback); }
    // An index past the tabs does nothing; -1 leaves no tab selected.
    void set_active_tab(int index, bool notify);
    void focus_active_tab();
    // The next visible tab from `from` in steps of delta, wrapping; -1 when none is visible.
    int next_visible_index(int from, int delta) const;
    // Hiding the active tab moves activity to the next visible tab to its right.
    void set_tab_visible(int index, bool visible);
    int get_active_index() const { return active_index; }
    const std::vector<Tab*>& get_tabs() const { return tabs; }

private:
    std::vector<Tab*> tabs;
    std::function<void(int)> on_change;
    int active_index = -1;
};

} // namespace tivraui
