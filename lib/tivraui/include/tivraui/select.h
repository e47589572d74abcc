// A drop-down list on the library's "select" control in the theme's look, with one Option element per
// entry; change callbacks run when the user picks an entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Svg;

struct SelectOption {
    std::string text;
    std::string value;
};

class Option : public Element {
public:
    Option(ResourceId id, Element* parent, const SelectOption& option);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Option"; }
    // Marks the chosen entry.
    void set_active(bool active);
    bool is_active() const { return active; }
    const SelectOption& get_option() const { return option; }

private:
    SelectOption option;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource}, active_style{kNullResource};
    bool active = false;
};

class Select : public Element {
public:
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string initial_value);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Select"; }

    void add_change_callback(std::function<void(const SelectOption&, int)> callback);
    // -1 until an entry is chosen.
    int get_selected_index() const { return selected_index; }
    const std::vector<Option*>& get_option_elements() const { return option_elements; }
    // Where the caret points: 180 degrees while the drop-down box is open.
    bool is_open() const { return open; }
    Element* get_wrapper() const { return wrapper; }

private:
    void build_options();
    void refresh_shown_value();

    int selected_index = -1;
    std::string initial_value;
    Element* wrapper = nullptr;
    Svg* caret = nullptr;
    std::vector<SelectOption> options;
    std::vector<Option*> option_elements;
    bool open = false;
    bool shown_value_stale = true;
    Style hover_style{kNullResource}, focus_style{kNullResource}, wrapper_focus_style{kNullResource}, disabled_style{kNullResource},
        hover_disabled_style{kNullResource};
    std::vector<std::function<void(const SelectOption&, int)>> change_callbacks;
};

} // namespace tivraui
