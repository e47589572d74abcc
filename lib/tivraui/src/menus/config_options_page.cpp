/*
 * Builds a settings page with one row per option in the config schema, picking the row element by
 * option type, and a description pane in the right column. A row edit calls option_value_changed,
 * which writes the value into the config. When the config requires confirmation, a footer Apply
 * button is enabled while changes are pending, and saving happens on that press or on the Apply
 * menu action. Each Update pass syncs the button and drains the config's queued option updates,
 * sending each kind to the matching row refresh. Description changes are shown only for the option
 * currently described.
 */
#include <cstdio>

#include "settings_modal.h"
#include "tivraui/button.h"
#include "tivraui/menus/config_options.h"

namespace tivraui {

using tivra::config::ConfigOptionType;
using tivra::config::ConfigValue;
using tivra::config::OptionUpdateKind;

// Rows are rendered before the description element exists, so the description handlers check for a
// null description.
ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId id, Element* parent, tivra::config::Config* config_, bool rml_descriptions_)
    : ConfigPage(id, parent, event_bit(EventType::Hover) | event_bit(EventType::Update) | event_bit(EventType::MenuAction)),
      config(config_), rml_descriptions(rml_descriptions_)
{
    set_as_navigation_container(NavigationType::Vertical);
    render_config_options();
    description = get_current_context().create_element<Element>(body->right, 0u, std::string_view("p"), true);
    description->set_typography(7);
    description->set_line_height(28, Unit::Dp);
    description->set_padding(8, Unit::Dp);
    // Clears the pane so the page starts with no option text.
    set_description_text("");
    // Without confirmation no Apply button is created, and the later apply_button checks skip it.
    if (config->requires_confirmation()) {
        show_footer();
        render_confirmation_footer();
    }
    // Pending option updates and the Apply button's state are handled on every update pass.
    queue_update();
}

// Clears the column and rows before building, so calling this again replaces the rows instead of
// adding a second set.
void ConfigPageOptionsMenu::render_config_options()
{
    const ContextId context = get_current_context();
    Element* column = body->left;
    column->clear_children();
    column->set_padding(0, Unit::Dp);
    column->set_display(Display::Block);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);
    Element* list = context.create_element<Element>(column, 0u, std::string_view("div"), false);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    // With min and max height both at 100%, the list fills the column exactly and scrolls
    // vertically once the rows overflow it.
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(16, Unit::Dp);
    list->set_overflow_y(Overflow::Auto);
    list->set_as_navigation_container(NavigationType::Vertical);
    rows.clear();
    const OptionDescriptionHandler on_description = [this](const std::string& option_id) { show_option_description(option_id); };
    const OptionChangeHandler on_change = [this](const std::string& option_id, ConfigValue value) {
        option_value_changed(option_id, value);
    };
    const std::vector<tivra::config::ConfigOption>& options = config->get_config_schema().options;
    // Each row gets its option's index in the schema list, which is the same index that option
    // updates carry.
    for (size_t i = 0; i < options.size(); ++i) {
        ConfigOptionElement* row = nullptr;
        switch (options[i].type) {
        case ConfigOptionType::Enum:
            row = context.create_element<ConfigOptionEnum>(list, options[i].id, i, config, on_change, on_description);
            break;
        case ConfigOptionType::Number:
            row = context.create_element<ConfigOptionNumber>(list, options[i].id, i, config, on_change, on_description);
            break;
        case ConfigOptionType::String:
            row = context.create_element<ConfigOptionString>(list, options[i].id, i, config, on_change, on_description);
            break;
        case ConfigOptionType::Bool:
            row = context.create_element<ConfigOptionBool>(list, options[i].id, i, config, on_change, on_description);
            break;
        }
        // Gives each new row the config's current disabled and hidden state at once, instead of
        // waiting for an update.
        row->update_disabled();
        row->update_hidden();
        // Keeps rows in schema order; find_option_row searches this vector.
        rows.push_back(row);
    }
}

void ConfigPageOptionsMenu::render_confirmation_footer()
{
    footer->set_as_navigation_container(NavigationType::Horizontal);
    apply_button = get_current_context().create_element<Button>(footer->right, "Apply", ButtonStyle::Secondary, 72);
    // Starts disabled; option_value_changed and the Update pass enable it once has_pending_changes
    // reports true.
    apply_button->set_enabled(false);
    apply_button->set_as_primary_focus(true);
    apply_button->add_pressed_callback([this] {
        config->save();
        // Reads the pending state again after saving, so the button stays enabled only if changes
        // are still pending.
        apply_button->set_enabled(config->has_pending_changes());
    });
}

void ConfigPageOptionsMenu::set_description_text(const std::string& text)
{
    if (!description)
        return;
    // Only when rml_descriptions is set does the text go through set_text_unsafe;
    // create_options_page always sets it.
    if (rml_descriptions)
        description->set_text_unsafe(text);
    else
        description->set_text(text);
}

void ConfigPageOptionsMenu::show_option_description(const std::string& option_id)
{
    if (!description)
        return;
    // Recorded even when the id is missing from option_indices, in which case the old text stays
    // and a later Description update for this id still refreshes the pane.
    described_option_id = option_id;
    // Read through the set's lock: the graphics thread may replace a description meanwhile.
    const auto& indices = config->get_config_schema().option_indices;
    if (const auto found = indices.find(option_id); found != indices.end())
        set_description_text(config->get_option_description(found->second));
}

void ConfigPageOptionsMenu::option_value_changed(const std::string& option_id, const ConfigValue& value)
{
    // The config is updated before the button state is read, so has_pending_changes already
    // includes this edit.
    config->set_option_value(option_id, value);
    if (config->requires_confirmation() && apply_button)
        apply_button->set_enabled(config->has_pending_changes());
}

void ConfigPageOptionsMenu::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::MenuAction:
        // A save here does not touch the button; the next Update pass compares and syncs it.
        if (std::get<EventMenuAction>(event.data).action == MenuAction::Apply && config->requires_confirmation())
            config->save();
        break;
    case EventType::Update:
        // Compares first so set_enabled is called only when the state actually differs.
        if (apply_button && apply_button->is_enabled() != config->has_pending_changes())
            apply_button->set_enabled(config->has_pending_changes());
        // This also re-queues the next Update, which keeps the page polling for as long as it
        // exists.
        process_option_updates();
        break;
    case EventType::Hover:
        // Leaving a row clears the text but keeps described_option_id.
        if (!std::get<EventHover>(event.data).active)
            set_description_text("");
        break;
    default: break;
    }
}

// Linear search by id; returns nullptr when no row matches.
ConfigOptionElement* ConfigPageOptionsMenu::find_option_row(const std::string& option_id) const
{
    for (ConfigOptionElement* row : rows)
        if (row->get_option_id() == option_id)
            return row;
    return nullptr;
}

void ConfigPageOptionsMenu::process_option_updates()
{
    // Queued before the loop, so polling continues even when there are no updates or a row is
    // missing.
    queue_update();
    for (const tivra::config::OptionUpdate& update : config->take_option_updates()) {
        const std::string& option_id = config->get_option(update.option_index).id;
        ConfigOptionElement* row = find_option_row(option_id);
        // An update for an option without a row is logged and skipped; the remaining updates are
        // still applied.
        if (!row) {
            std::printf("Failed to update conf option: '%s'\n", option_id.c_str());
            continue;
        }
        for (OptionUpdateKind kind : update.kinds) {
            switch (kind) {
            case OptionUpdateKind::Disabled: row->update_disabled(); break;
            case OptionUpdateKind::Hidden: row->update_hidden(); break;
            case OptionUpdateKind::Note: row->update_note(); break;
            case OptionUpdateKind::EnumValueDisabled: row->update_disabled_values(); break;
            case OptionUpdateKind::Value: row->update_value(); break;
            case OptionUpdateKind::Description:
                // Description updates for other options are dropped, since only one description is
                // visible.
                if (option_id == described_option_id)
                    set_description_text(config->get_option_description(update.option_index));
                break;
            }
        }
    }
}

namespace config {

void create_options_page(ContextId context, Element* parent, tivra::config::Config& config)
{
    // The page keeps a pointer to config, so the config must outlive the page.
    context.create_element<ConfigPageOptionsMenu>(parent, &config, true);
}

} // namespace config

} // namespace tivraui
