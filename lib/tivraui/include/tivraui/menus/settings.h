// The settings: the registry of tabs and option sets behind the settings modal, the tabs this program
// registers, and the getters through which the rest of the program reads their values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tivra/config/config.hpp"
#include "tivraui/context.h"
#include "tivraui/tabbed_modal.h"

namespace tivraui {

namespace config {

struct TabEntry : TabContext {
    bool hidden = false;
};

// Registration, once on the start-up thread before the UI starts. The returned reference is valid
// until the next registration.
tivra::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation);
void add_tab(const std::string& name, const std::string& id, std::function<void(ContextId, Element*)> create_page,
    std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
const std::vector<TabEntry>& get_tabs();
// Loads every option set from its file, then the controls.
void finalize();
bool is_loaded();

// Null when no option set has the id.
tivra::config::Config* find_config(const std::string& id);
// Throw std::runtime_error when no option set has the id.
tivra::config::Config& get_config(const std::string& id);
tivra::config::Config& get_config_for_tab(const std::string& id);

// The modal; each throws "Config modal has not been initialized." before init_modal.
void init_modal();
ContextId get_config_modal_context();
TabbedModal* get_config_modal();
void set_tab(const std::string& id);
void set_tab_visible(const std::string& id, bool visible);
void open_modal();
void close_modal();

// Forgets every tab, option set and the modal; for tests that register the tabs afresh.
void reset_registry();

struct GeneralTabOptions {
    bool has_rumble_strength = false;
    bool has_gyro_sensitivity = false;
    bool has_mouse_sensitivity = false;
};

tivra::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& name);
tivra::config::Config& get_general_config();
// The input layer reads these on its own threads whether or not the options, or the general set
// itself, were created (a program run without settings): a missing option reads as 0 or false.
bool has_rumble_strength_option();
double get_rumble_strength();
bool has_gyro_sensitivity_option();
double get_gyro_sensitivity();
bool has_mouse_sensitivity_option();
double get_mouse_sensitivity();
double get_joystick_deadzone();
bool is_background_input_enabled();
bool is_debug_mode_enabled();

tivra::config::Config& create_sound_tab(const std::string& name);
tivra::config::Config& get_sound_config();
// Safe from the audio thread: the option set's own lock guards its values.
double get_main_volume();

// The graphics set requires confirmation; only applied values reach the renderer.
tivra::config::Config& create_graphics_tab(const std::string& name);
tivra::config::Config& get_graphics_config();
// From the graphics thread, once the device is known. Values stay; only the page's choices change,
// and an applied level the device lacks is lowered on its way to the renderer.
void set_msaa_support(bool supported);
// From the graphics thread when the detected rate changes.
void set_display_refresh_rate(unsigned rate);
// From the thread that handles SDL events: flips and applies the window mode without saving; nothing
// without a graphics set.
void toggle_fullscreen();
// Hands the applied values to the renderer, held to what it can do.
void apply_graphics_config();
std::string get_framerate_description(unsigned rate);
std::string get_downsampling_note(uint32_t resolution, uint32_t downsampling);
void update_downsampling_note(uint32_t resolution, tivra::config::OptionChangeContext context);
// The temporary value for the Temporary context, else the applied one.
tivra::config::ConfigValue get_graphics_option(const std::string& id, tivra::config::OptionChangeContext context);
uint32_t get_default_window_mode();

void create_controls_tab(const std::string& name);
void create_mods_tab(const std::string& name);

} // namespace config
} // namespace tivraui
