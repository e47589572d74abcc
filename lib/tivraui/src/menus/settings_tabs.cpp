/*
 * Registers the standard tabs (general and sound option sets, the controls page and the mods page)
 * and reads their values back for the rest of the program. Reads of general options give zero,
 * false or an empty value when the general tab was never created or the option was left out, so
 * callers need not check first. The sound getters throw instead. reset_tab_flags clears both
 * created flags and the graphics one.
 */
#include <stdexcept>

#include "settings_modal.h"
#include "tivra/config_path.hpp"
#include "tivrainput/controls_file.h"
#include "tivraui/menus/mods_menu.h"
#include "tivraui/menus/settings.h"

namespace tivraui::config {

namespace {

using tivra::config::Config;
using tivra::config::ConfigValue;
using tivra::config::EnumOptionValues;

// These flags, not the registry, decide whether a lookup of "general" or "sound" is attempted at
// all.
bool g_general_created = false;
bool g_sound_created = false;

// The stored value of this enum is the uint32_t in each first field, which
// is_background_input_enabled compares with 1.
const EnumOptionValues background_input_values{{0, "Off", "Off"}, {1, "On", "On"}};

// The current value of a general option, empty when the set or the option does not exist.
ConfigValue general_value(const std::string& id)
{
    const Config* config = g_general_created ? find_config("general") : nullptr;
    return config ? config->get_option_value(id) : ConfigValue{};
}

bool has_general_option(const std::string& id)
{
    const Config* config = g_general_created ? find_config("general") : nullptr;
    return config && config->has_option(id);
}

// A missing option, or one that holds something other than a double, reads as 0.0.
double number_or_zero(const std::string& id)
{
    const ConfigValue value = general_value(id);
    const double* number = std::get_if<double>(&value);
    return number ? *number : 0.0;
}

} // namespace

Config& create_general_tab(const GeneralTabOptions& options, const std::string& name)
{
    g_general_created = true;
    Config& config = create_config_tab(name, "general", false);
    config.add_bool_option("debug_mode", "Debug Mode", "Enables debugging features.", false, true);
    // The rumble, gyro and mouse options are added only when requested, with defaults of 25, 25
    // and 0 percent. The deadzone (5 percent) and background input are always present.
    if (options.has_rumble_strength)
        config.add_percent_option("rumble_strength", "Rumble Strength",
            "Controls the strength of rumble when using a controller that supports it. <b>Setting this to zero will disable rumble.</b>",
            25.0, false);
    if (options.has_gyro_sensitivity)
        config.add_percent_option("gyro_sensitivity", "Gyro Sensitivity",
            "Controls the sensitivity of gyro aiming when using items in first person for controllers that support it.<b>Setting this to zero will disable gyro.</b><br /><br /><b>Note: To recalibrate controller gyro, set the controller down on a still, flat surface for 5 seconds.</b>",
            25.0, false);
    if (options.has_mouse_sensitivity)
        config.add_percent_option("mouse_sensitivity", "Mouse Sensitivity",
            "Controls the sensitivity of mouse aiming when using items in first person. <b>Setting this to zero will disable mouse aiming.</b><br /><br /><b>Note: This option does not allow mouse buttons to activate items. Mouse aiming is intended to be used with inputs that are mapped to mouse movement, such as gyro on Steam Deck.</b>",
            0.0, false);
    config.add_percent_option("joystick_deadzone", "Joystick Deadzone", "Applies a deadzone to joystick inputs.", 5.0, false);
    // The default of 1 selects On, which is both the second entry and the one with value 1.
    config.add_enum_option("background_input_mode", "Background Input Mode",
        "Allows the game to read controller input when out of focus.<br/><b>This setting does not affect keyboard input.</b>",
        background_input_values, 1, false);
    return config;
}

Config& get_general_config()
{
    if (!g_general_created)
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    return get_config("general");
}

bool has_rumble_strength_option() { return has_general_option("rumble_strength"); }
double get_rumble_strength() { return number_or_zero("rumble_strength"); }
bool has_gyro_sensitivity_option() { return has_general_option("gyro_sensitivity"); }
double get_gyro_sensitivity() { return number_or_zero("gyro_sensitivity"); }
bool has_mouse_sensitivity_option() { return has_general_option("mouse_sensitivity"); }
double get_mouse_sensitivity() { return number_or_zero("mouse_sensitivity"); }
double get_joystick_deadzone() { return number_or_zero("joystick_deadzone"); }

bool is_background_input_enabled()
{
    const ConfigValue value = general_value("background_input_mode");
    const uint32_t* mode = std::get_if<uint32_t>(&value);
    return mode && *mode == 1;
}

bool is_debug_mode_enabled()
{
    const ConfigValue value = general_value("debug_mode");
    const bool* on = std::get_if<bool>(&value);
    return on && *on;
}

Config& create_sound_tab(const std::string& name)
{
    g_sound_created = true;
    Config& config = create_config_tab(name, "sound", false);
    config.add_percent_option("main_volume", "Main Volume", "Controls the main volume of the game.", 100.0, false);
    return config;
}

Config& get_sound_config()
{
    if (!g_sound_created)
        throw std::runtime_error("sound config has not been created yet. Call create_sound_tab() first.");
    return get_config("sound");
}

// Throws when the sound tab was never created; std::get throws std::bad_variant_access when the
// value is not a double.
double get_main_volume() { return std::get<double>(get_sound_config().get_option_value("main_volume")); }

void create_controls_tab(const std::string& name)
{
    // The controls tab has no close check, and every close writes the bindings to the same
    // controls.json that finalize loads.
    add_tab(name, "controls", [](ContextId context, Element* parent) { create_controls_page(context, parent); }, {},
        [](TabCloseContext) { tivrainput::save_controls(tivra::get_config_path() / "controls.json"); });
}

// The modal builds the page each time it switches to the tab.
void create_mods_tab(const std::string& name)
{
    // Registering the tab also refreshes the mod list once, passing false.
    add_tab(name, "mods", [](ContextId context, Element* parent) { context.create_element<ModMenu>(parent); }, {}, {});
    update_mod_list(false);
}

void reset_tab_flags()
{
    g_general_created = false;
    g_sound_created = false;
    reset_graphics_tab_flag();
}

} // namespace tivraui::config
