/*
 * Builds UI rows that each show and edit one config option, with a shared base element and one
 * subclass each for enum (radio), number (slider), string (text input) and bool (toggle) options.
 * The base keeps the option id, its index, a read-only config pointer and two handlers. Each
 * widget reads its value from the config by option id and reports edits through on_change with
 * that id. Focus or hover reports the id through on_description. Each subclass's update_value and
 * update_disabled copy the config's current state back into its widget, and update_hidden hides
 * and disables options the config marks hidden.
 */
#include "tivraui/label.h"
#include "tivraui/menus/config_options.h"
#include "tivraui/radio.h"
#include "tivraui/slider.h"
#include "tivraui/text_input.h"
#include "tivraui/toggle.h"

namespace tivraui {

using tivra::config::ConfigValue;

namespace {

// Colour value for the enum note label.
constexpr uint32_t kPrimary = 16;

// std::get throws std::bad_variant_access if the option's details are not enum data, so this must
// only be called for enum options.
const tivra::config::EnumOptionValues& enum_values(const tivra::config::Config* config, size_t index)
{
    return std::get<tivra::config::EnumOptionData>(config->get_option(index).details).options;
}

} // namespace

ConfigOptionElement::ConfigOptionElement(ResourceId id, Element* parent, std::string option_id_, size_t option_index_,
    const tivra::config::Config* config_, OptionChangeHandler on_change_, OptionDescriptionHandler on_description_)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Hover), "div", false),
      option_id(std::move(option_id_)), option_index(option_index_), config(config_), on_change(std::move(on_change_)),
      on_description(std::move(on_description_))
{
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width(100, Unit::Percent);
    set_as_navigation_container(NavigationType::Spatial);
    const std::string& name = config->get_option(option_index).name;
    name_label = get_current_context().create_element<Label>(this, name, 4u);
    // A row without a name drops its top padding; a row with a name leaves a gap under the label.
    if (name.empty())
        set_padding_top(0, Unit::Dp);
    else
        name_label->set_margin_bottom(8, Unit::Dp);
    update_hidden();
}

void ConfigOptionElement::process_event(const Event& event)
{
    // Focus also scrolls the row into view; hover only updates the description.
    if (event.type == EventType::Focus && std::get<EventFocus>(event.data).active) {
        on_description(option_id);
        scroll_into_view(false);
    } else if (event.type == EventType::Hover && std::get<EventHover>(event.data).active) {
        on_description(option_id);
    }
}

void ConfigOptionElement::update_hidden()
{
    const bool hidden = config->is_option_hidden(option_index);
    set_display(hidden ? Display::None : Display::Flex);
    set_enabled(!hidden);
}

// Read by option id, while the other config queries in this file go by option index.
ConfigValue ConfigOptionElement::get_current_value() const { return config->get_seen_option_value(option_id); }

bool ConfigOptionElement::is_disabled() const { return config->is_option_disabled(option_index); }

ConfigOptionEnum::ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id_, size_t option_index_,
    const tivra::config::Config* config_, OptionChangeHandler on_change_, OptionDescriptionHandler on_description_)
    : ConfigOptionElement(id, parent, std::move(option_id_), option_index_, config_, std::move(on_change_), std::move(on_description_))
{
    const ContextId context = get_current_context();
    // A row that holds the radio and the note label side by side.
    Element* line = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    line->set_display(Display::Flex);
    line->set_flex_direction(FlexDirection::Row);
    line->set_align_items(AlignItems::Center);
    line->set_justify_content(JustifyContent::FlexStart);
    line->set_width(100, Unit::Percent);
    line->set_gap(12, Unit::Dp);
    name_label->set_margin_bottom(4, Unit::Dp);
    radio = context.create_element<Radio>(line);
    radio->set_focus_callback([this](bool active) {
        if (active)
            on_description(option_id);
    });
    // Maps the radio index to the value stored in the config, so on_change gets
    // values[index].value rather than the index; out-of-range indices are dropped.
    radio->add_index_changed_callback([this](uint32_t index) {
        const tivra::config::EnumOptionValues& values = enum_values(config, option_index);
        if (index < values.size())
            on_change(option_id, values[index].value);
    });
    note_label = context.create_element<Label>(line, "", 6u);
    note_label->set_color(kPrimary);
    // Options are added in config order, so radio index i always matches values[i].
    for (const tivra::config::EnumOptionValue& value : enum_values(config, option_index))
        radio->add_option(value.name);
    update_value();
    update_note();
    update_disabled();
}

// A linear search for the stored value: with values {0, 2, 5} and a stored 2, the radio is set to
// index 1.
void ConfigOptionEnum::update_value()
{
    const uint32_t value = std::get<uint32_t>(get_current_value());
    const tivra::config::EnumOptionValues& values = enum_values(config, option_index);
    uint32_t index = 0;
    while (index < values.size() && values[index].value != value)
        ++index;
    radio->set_index(index);
}

void ConfigOptionEnum::update_note() { note_label->set_text(config->get_option_note(option_index)); }

// A disabled option disables every radio choice; otherwise each choice i is checked against the
// config on its own.
void ConfigOptionEnum::update_disabled()
{
    const bool disabled = is_disabled();
    const std::vector<RadioOption*>& options = radio->get_options();
    for (uint32_t i = 0; i < options.size(); ++i)
        options[i]->set_enabled(!disabled && !config->is_enum_option_value_disabled(option_index, i));
}

ConfigOptionNumber::ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id_, size_t option_index_,
    const tivra::config::Config* config_, OptionChangeHandler on_change_, OptionDescriptionHandler on_description_)
    : ConfigOptionElement(id, parent, std::move(option_id_), option_index_, config_, std::move(on_change_), std::move(on_description_))
{
    const auto& data = std::get<tivra::config::NumberOptionData>(config->get_option(option_index).details);
    // The option's percent flag picks the slider type, and min, max, step and precision come
    // straight from the option data.
    slider = get_current_context().create_element<Slider>(this, data.percent ? SliderType::Percent : SliderType::Double);
    slider->set_width(100, Unit::Percent);
    slider->set_max_width(512, Unit::Dp);
    slider->set_min_value(data.min);
    slider->set_max_value(data.max);
    slider->set_step_value(data.step);
    slider->set_precision(data.precision);
    slider->add_value_changed_callback([this](double value) { on_change(option_id, value); });
    slider->set_focus_callback([this](bool active) {
        if (active)
            on_description(option_id);
    });
    update_value();
    update_disabled();
}

// std::get requires the stored value to be a double, just as the string and bool rows require a
// string and a bool.
void ConfigOptionNumber::update_value() { slider->set_value(std::get<double>(get_current_value())); }
void ConfigOptionNumber::update_disabled() { slider->set_enabled(!is_disabled()); }

ConfigOptionString::ConfigOptionString(ResourceId id, Element* parent, std::string option_id_, size_t option_index_,
    const tivra::config::Config* config_, OptionChangeHandler on_change_, OptionDescriptionHandler on_description_)
    : ConfigOptionElement(id, parent, std::move(option_id_), option_index_, config_, std::move(on_change_), std::move(on_description_))
{
    name_label->set_margin_bottom(4, Unit::Dp);
    text_input = get_current_context().create_element<TextInput>(this, true);
    text_input->set_width(100, Unit::Percent);
    text_input->set_max_width(100, Unit::Percent);
    // The text is set before the change callback is attached, so this first set_text cannot reach
    // on_change.
    update_value();
    text_input->add_text_changed_callback([this](const std::string& text) { on_change(option_id, text); });
    text_input->set_focus_callback([this](bool active) {
        if (active)
            on_description(option_id);
    });
}

void ConfigOptionString::update_value() { text_input->set_text(std::get<std::string>(get_current_value())); }
void ConfigOptionString::update_disabled() { text_input->set_enabled(!is_disabled()); }

ConfigOptionBool::ConfigOptionBool(ResourceId id, Element* parent, std::string option_id_, size_t option_index_,
    const tivra::config::Config* config_, OptionChangeHandler on_change_, OptionDescriptionHandler on_description_)
    : ConfigOptionElement(id, parent, std::move(option_id_), option_index_, config_, std::move(on_change_), std::move(on_description_))
{
    name_label->set_margin_bottom(4, Unit::Dp);
    toggle = get_current_context().create_element<Toggle>(this, false);
    // Same order as the string row: the initial checked state is set before the callback exists.
    update_value();
    toggle->add_checked_callback([this](bool checked) { on_change(option_id, checked); });
}

void ConfigOptionBool::update_value() { toggle->set_checked(std::get<bool>(get_current_value())); }
void ConfigOptionBool::update_disabled() { toggle->set_enabled(!is_disabled()); }

} // namespace tivraui
