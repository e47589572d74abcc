// A row of mutually exclusive text choices, one (or none) checked.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

// One choice inside a Radio. It keeps its own position as index, a uint32_t like the one
// selected_callback takes, and both callbacks stay empty until they are set.
class RadioOption : public Element {
public:
    RadioOption(ResourceId id, Element* parent, std::string_view text, uint32_t index);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "LabelRadioOption"; }
    void set_selected_callback(std::function<void(uint32_t)> callback) { selected_callback = std::move(callback); }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback = std::move(callback); }
    void set_checked(bool checked);

private:
    // All four start as kNullResource: one each for the hover, checked, focus and disabled looks.
    Style hover_style{kNullResource}, checked_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource};
    std::function<void(uint32_t)> selected_callback;
    std::function<void(bool)> focus_callback;
    uint32_t index;
};

// Its index, get_index and the value from get_input_value are one number, a uint32_t choice
// position kept in index.
class Radio : public Element {
public:
    Radio(ResourceId id, Element* parent);
    void set_nav_auto(NavDirection direction) override;
    void set_nav_none(NavDirection direction) override;
    void set_nav(NavDirection direction, Element* target) override;
    void set_nav_manual(NavDirection direction, const std::string& target) override;
    void process_event(const Event& event) override;
    // The input value is index itself, the same number get_index returns.
    InputValue get_input_value() const override { return index; }
    void set_input_value(const InputValue& value) override;
    std::string_view get_type_name() const override { return "LabelRadio"; }

    void add_option(std::string_view text);
    // Changes the checked option from code. notify is false, so index_changed_callbacks do not
    // run, unlike select_index.
    void set_index(uint32_t new_index) { set_index_internal(new_index, false, false); }
    // What a click on an option does: checks it and reports the change.
    void select_index(uint32_t new_index) { set_index_internal(new_index, false, true); }
    uint32_t get_index() const { return index; }
    const std::vector<RadioOption*>& get_options() const { return options; }
    void add_index_changed_callback(std::function<void(uint32_t)> callback);
    void set_focus_callback(std::function<void(bool)> callback);

private:
    // Both public callers pass force as false, so force is never set from outside. notify alone
    // decides whether index_changed_callbacks hear of the change.
    void set_index_internal(uint32_t new_index, bool force, bool notify);
    // Up and down reach every option; right leaves from the last one, left from the first.
    template <typename Fn>
    void nav_options(NavDirection direction, Fn&& apply);

    std::vector<RadioOption*> options;
    // Starts at 0 even before any option has been added.
    uint32_t index = 0;
    // Several listeners can be held at once, and each takes the new index as a uint32_t.
    std::vector<std::function<void(uint32_t)>> index_changed_callbacks;
    std::function<void(bool)> focus_callback;
};

} // namespace tivraui
