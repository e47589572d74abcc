// The generic settings page of one option set: a row per option, a description beside the list and,
// for a set whose edits the user confirms, an Apply button. Rows report edits to the page, which
// writes the set; the set's own changes reach the rows through its queue of presentation updates.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tivra/config/config.hpp"
#include "tivraui/config_page.h"

namespace tivraui {

class Button;
class Label;
class Radio;
class Slider;
class TextInput;
class Toggle;

using OptionChangeHandler = std::function<void(const std::string& option_id, tivra::config::ConfigValue value)>;
using OptionDescriptionHandler = std::function<void(const std::string& option_id)>;

// One row of the page, tied to one option by its id and its index in the set. The set is held
// through a const pointer, so a row can only read it; it passes edits on through on_change and
// asks for its description through on_description.
class ConfigOptionElement : public Element {
public:
    ConfigOptionElement(ResourceId id, Element* parent, std::string option_id, size_t option_index,
        const tivra::config::Config* config, OptionChangeHandler on_change, OptionDescriptionHandler on_description);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigOptionElement"; }

    // Each row kind copies the set's current value into its own control; update_disabled does the
    // same for the row's disabled state.
    virtual void update_value() = 0;
    virtual void update_disabled() = 0;
    // Enum rows show a note and disabled values; the others have neither.
    virtual void update_note() {}
    // Empty by default. Only the enum row overrides this and update_note, so calling them on any
    // other row does nothing.
    virtual void update_disabled_values() {}
    // Unlike the other update methods, this one is not virtual, so showing or hiding a row works
    // the same for every row kind.
    void update_hidden();
    tivra::config::ConfigValue get_current_value() const;
    bool is_disabled() const;
    const std::string& get_option_id() const { return option_id; }

protected:
    std::string option_id;
    size_t option_index;
    // Read-only view of the set that the page writes, so a row's control changes only when one of
    // the update methods above is called.
    const tivra::config::Config* config;
    OptionChangeHandler on_change;
    OptionDescriptionHandler on_description;
    // Null until the row builds its name label; the control pointers in the subclasses below work
    // the same way.
    Label* name_label = nullptr;
};

class ConfigOptionEnum : public ConfigOptionElement {
public:
    ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, size_t option_index,
        const tivra::config::Config* config, OptionChangeHandler on_change, OptionDescriptionHandler on_description);
    std::string_view get_type_name() const override { return "ConfigOptionEnum"; }
    void update_value() override;
    void update_disabled() override;
    void update_note() override;
    // For enum rows, refreshing the disabled values and refreshing the disabled state run the same
    // code.
    void update_disabled_values() override { update_disabled(); }
    Radio* get_radio() const { return radio; }
    Label* get_note_label() const { return note_label; }

private:
    Radio* radio = nullptr;
    Label* note_label = nullptr;
};

class ConfigOptionNumber : public ConfigOptionElement {
public:
    ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, size_t option_index,
        const tivra::config::Config* config, OptionChangeHandler on_change, OptionDescriptionHandler on_description);
    std::string_view get_type_name() const override { return "ConfigOptionNumber"; }
    void update_value() override;
    void update_disabled() override;
    Slider* get_slider() const { return slider; }

private:
    Slider* slider = nullptr;
};

class ConfigOptionString : public ConfigOptionElement {
public:
    ConfigOptionString(ResourceId id, Element* parent, std::string option_id, size_t option_index,
        const tivra::config::Config* config, OptionChangeHandler on_change, OptionDescriptionHandler on_description);
    std::string_view get_type_name() const override { return "ConfigOptionString"; }
    void update_value() override;
    void update_disabled() override;

private:
    TextInput* text_input = nullptr;
};

class ConfigOptionBool : public ConfigOptionElement {
public:
    ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, size_t option_index,
        const tivra::config::Config* config, OptionChangeHandler on_change, OptionDescriptionHandler on_description);
    std::string_view get_type_name() const override { return "ConfigOptionBool"; }
    void update_value() override;
    void update_disabled() override;
    Toggle* get_toggle() const { return toggle; }

private:
    Toggle* toggle = nullptr;
};

// Holds the set through a non-const pointer, unlike the rows, so all writes to the set go through
// the page.
class ConfigPageOptionsMenu : public ConfigPage {
public:
    ConfigPageOptionsMenu(ResourceId id, Element* parent, tivra::config::Config* config, bool rml_descriptions);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigPageOptionsMenu"; }

    void set_description_text(const std::string& text);
    void show_option_description(const std::string& option_id);
    // Has the same shape as OptionChangeHandler, with the value passed by const reference.
    void option_value_changed(const std::string& option_id, const tivra::config::ConfigValue& value);
    // Where the set's queued presentation updates reach the rows; rows found through
    // find_option_row can then refresh their value, disabled state, note or visibility.
    void process_option_updates();

    // One entry per row, holding the pointers that render_config_options stores.
    const std::vector<ConfigOptionElement*>& get_rows() const { return rows; }
    // Null until render_confirmation_footer builds the Apply button, so it is only set for a set
    // whose edits the user confirms.
    Button* get_apply_button() const { return apply_button; }
    Element* get_description() const { return description; }

private:
    void render_config_options();
    void render_confirmation_footer();
    ConfigOptionElement* find_option_row(const std::string& option_id) const;

    tivra::config::Config* config;
    bool rml_descriptions;
    std::vector<ConfigOptionElement*> rows;
    Element* description = nullptr;
    // Id of the option whose description is shown in the description element; set_description_text
    // replaces that text.
    std::string described_option_id;
    Button* apply_button = nullptr;
};

} // namespace tivraui
