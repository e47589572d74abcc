/*
 * Defines the graphics settings tab and turns its applied values into the renderer's
 * GraphicsConfig. create_graphics_tab must run first: it raises g_graphics_created, which
 * get_graphics_config checks, and it registers apply_graphics_config for both save and load.
 * Change callbacks keep the downsampling note in step with resolution and downsampling.
 * set_display_refresh_rate and set_msaa_support update descriptions and disabled values once the
 * display and device are known. apply_graphics_config reads the applied values, holds out-of-range
 * numbers to what the renderer accepts and reports each such change on stderr.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "lumira/frame/lumira_context.h"
#include "settings_modal.h"
#include "sorvane/renderer_context.hpp"
#include "tivraui/menus/settings.h"

namespace tivraui::config {

namespace {

using tivra::config::Config;
using tivra::config::ConfigValue;
using tivra::config::EnumOptionValues;
using tivra::config::OptionChangeContext;

// get_graphics_config checks this flag, and toggle_fullscreen uses it to do nothing until the tab
// exists.
std::atomic<bool> g_graphics_created = false;
// The device's highest MSAA level once the renderer has reported it; -1 before.
std::atomic<int32_t> g_device_msaa_level = -1;

const EnumOptionValues res_values{{0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};
// For downsampling the stored number is the factor itself, so the values skip 1 and 3.
const EnumOptionValues ds_values{{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};
const EnumOptionValues ar_values{{0, "Original", "Original"}, {1, "Expand", "Expand"}};
const EnumOptionValues wm_values{{0, "Windowed", "Windowed"}, {1, "Fullscreen", "Fullscreen"}};
const EnumOptionValues rr_values{{0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}};
const EnumOptionValues msaa_values{{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}};
const EnumOptionValues hr_values{{0, "Original", "Original"}, {1, "Clamp16x9", "16:9"}, {2, "Expand", "Expand"}};
const EnumOptionValues api_values{{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
const EnumOptionValues hpfb_values{{0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}};

// Reads the applied value, not a pending one. std::get throws if the value holds a type other than
// uint32_t.
uint32_t applied_u32(const Config& config, const char* id) { return std::get<uint32_t>(config.get_option_value(id)); }

// The downsampling factor the renderer can use for a stored one: 0 (off), 2 or 4.
uint32_t supported_downsampling(uint32_t factor) { return factor < 2 ? 0 : factor < 4 ? 2 : 4; }

// Clamps value into the range low to high and writes to stderr only when the clamp changed it. For
// example, 300 with the range 20 to 240 gives 240.
int32_t held_to(const char* id, int32_t value, int32_t low, int32_t high)
{
    const int32_t held = std::clamp(value, low, high);
    if (held != value)
        std::fprintf(stderr, "Graphics setting \"%s\" holds %d, outside %d to %d; the renderer gets %d.\n", id, value,
            low, high, held);
    return held;
}

} // namespace

Config& create_graphics_tab(const std::string& name)
{
    // The flag is raised first, so get_graphics_config succeeds from this point on.
    g_graphics_created = true;
    Config& config = create_config_tab(name, "graphics", true);
    // Saving and loading both push the applied values to the renderer.
    config.set_save_callback(apply_graphics_config);
    config.set_load_callback(apply_graphics_config);
    config.add_bool_option("developer_mode", "Dev Mode", "Enables developer features.", false, true);
    config.add_enum_option("res_option", "Resolution",
        "Sets the output resolution of the game. <tivra-color primary>Original</tivra-color> matches the game's original 240p resolution. <tivra-color primary>Original 2x</tivra-color> will render at 480p. <tivra-color primary>Auto</tivra-color> will scale based on the game window's resolution.",
        res_values, 2, false);
    config.add_option_change_callback("res_option", [](ConfigValue value, ConfigValue, OptionChangeContext context) {
        // The new resolution comes from the callback's argument, while the downsampling factor is
        // read from the same context, pending or applied.
        update_downsampling_note(std::get<uint32_t>(value), context);
    });
    config.add_enum_option("ds_option", "Downsampling Quality",
        "Renders at a higher resolution and scales it down to the output resolution for increased quality. Only available in <tivra-color primary>Original</tivra-color> and <tivra-color primary>Original 2x</tivra-color> resolution.<br /><br />Note: <tivra-color primary>4x</tivra-color> downsampling quality at <tivra-color primary>Original 2x</tivra-color> resolution may cause performance issues on low end devices, as it will cause the game to render <tivra-color warning>at almost 4k internal resolution</tivra-color>.",
        ds_values, 0, false);
    config.add_option_change_callback("ds_option", [](ConfigValue, ConfigValue, OptionChangeContext context) {
        // Here the resolution is read instead, from the context in which the downsampling change
        // happened.
        update_downsampling_note(std::get<uint32_t>(get_graphics_option("res_option", context)), context);
    });
    // Downsampling is disabled while the resolution is 2, which is Auto.
    config.add_option_disable_dependency("ds_option", "res_option", {ConfigValue(2u)});
    // The factor itself is stored, as a number.
    config.add_option_json_parser("ds_option", [](const nlohmann::json& member) -> ConfigValue {
        // Booleans become 0 or 1 and floats are truncated toward zero, so 2.9 gives 2. Any
        // non-numeric type throws type_error 302.
        if (member.is_boolean())
            return uint32_t(member.get<bool>());
        if (member.is_number_float())
            return uint32_t(int64_t(std::trunc(member.get<double>())));
        if (member.is_number())
            return uint32_t(member.get<int64_t>());
        throw nlohmann::json::type_error::create(302, std::string("type must be number, but is ") + member.type_name(), &member);
    });
    config.add_option_json_serializer("ds_option", [](const ConfigValue& value) { return nlohmann::json(std::get<uint32_t>(value)); });
    config.add_enum_option("ar_option", "Aspect Ratio",
        "Sets the horizontal aspect ratio. <tivra-color primary>Original</tivra-color> uses the game's original 4:3 aspect ratio. <tivra-color primary>Expand</tivra-color> will adjust to match the game window's aspect ratio.",
        ar_values, 1, false);
    config.add_enum_option("wm_option", "Window Mode",
        "Sets whether the game should display <tivra-color primary>Windowed</tivra-color> or <tivra-color primary>Fullscreen</tivra-color>. You can also use <tivra-color primary>F11</tivra-color> or <tivra-color primary>Alt + Enter</tivra-color> to toggle this option.",
        wm_values, get_default_window_mode(), false);
    config.add_enum_option("rr_option", "Framerate", get_framerate_description(60), rr_values, 1, false);
    config.add_number_option("rr_manual_value", "", get_framerate_description(60), 20.0, 240.0, 1.0, 0, false, 60.0, false);
    // The manual rate is hidden for Original and Display, so it shows only when Manual is picked.
    config.add_option_hide_dependency("rr_manual_value", "rr_option", {ConfigValue(0u), ConfigValue(1u)});
    config.add_enum_option("msaa_option", "MS Anti-Aliasing",
        "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the final image at the expense of rendering performance.<br /><br /><tivra-color primary>Note: This option won't be available if your GPU does not support programmable MSAA sample positions, as it is currently required to avoid rendering glitches.</tivra-color>",
        msaa_values, 1, false);
    config.add_enum_option("hr_option", "HUD Placement",
        "Adjusts the placement of HUD elements to fit the selected aspect ratio. <tivra-color primary>Expand</tivra-color> will use the aspect ratio of the game's output window.",
        hr_values, 1, false);
    config.add_enum_option("api_option", "Graphics API", "Selects the graphics API to use.", api_values, 0, true);
    config.add_enum_option("hpfb_option", "High Precision Framebuffer", "Sets whether to use a high precision framebuffer.",
        hpfb_values, 2, true);
    return config;
}

Config& get_graphics_config()
{
    if (!g_graphics_created)
        throw std::runtime_error("Graphics config has not been created yet. Call create_graphics_tab() first.");
    return get_config("graphics");
}

void reset_graphics_tab_flag()
{
    g_graphics_created = false;
    // Resetting also forgets the device MSAA level, so apply_graphics_config passes MSAA through
    // unheld until set_msaa_support runs again.
    g_device_msaa_level = -1;
}

ConfigValue get_graphics_option(const std::string& id, OptionChangeContext context)
{
    const Config& config = get_graphics_config();
    // Temporary reads the pending value being edited. Any other context reads the applied value.
    return context == OptionChangeContext::Temporary ? config.get_temp_option_value(id) : config.get_option_value(id);
}

uint32_t get_default_window_mode() { return 0; }

std::string get_framerate_description(unsigned rate)
{
    return "Sets the game's output framerate. This option does not affect gameplay.<br /><br />Note: If you have issues with "
           "<tivra-color primary>Display</tivra-color> mode while using an external frame limiter, use <tivra-color "
           "primary>Manual</tivra-color> mode instead and configure it to that same frame limit.<br /><br /><tivra-color "
           "primary>Detected display refresh rate: " +
           std::to_string(rate) + "hz</tivra-color>";
}

std::string get_downsampling_note(uint32_t resolution, uint32_t downsampling)
{
    // At Original, factor 2 renders at 480p and factor 4 at 960p, both scaled to 240p. Factor 0,
    // or any other factor, gives an empty note.
    if (resolution == 0)
        return downsampling == 2 ? "Rendered in 480p and scaled to 240p"
             : downsampling == 4 ? "Rendered in 960p and scaled to 240p"
                                 : "";
    // Original 2x doubles those figures, and factor 4 reaches 4K.
    if (resolution == 1)
        return downsampling == 2 ? "Rendered in 960p and scaled to 480p"
             : downsampling == 4 ? "Rendered in 4K and scaled to 480p"
                                 : "";
    // Any other resolution, Auto included, gets this note whatever the factor.
    return "Downsampling is not available at auto resolution";
}

void update_downsampling_note(uint32_t resolution, OptionChangeContext context)
{
    const uint32_t downsampling = std::get<uint32_t>(get_graphics_option("ds_option", context));
    // The note is set on the tab itself, whichever context the values were read from.
    get_graphics_config().set_option_note("ds_option", get_downsampling_note(resolution, downsampling));
}

void set_display_refresh_rate(unsigned rate)
{
    Config& config = get_graphics_config();
    // Both framerate rows share one description, so they show the same detected rate.
    const std::string text = get_framerate_description(rate);
    config.update_option_description("rr_option", text);
    config.update_option_description("rr_manual_value", text);
}

void set_msaa_support(bool supported)
{
    Config& config = get_graphics_config();
    const int32_t level = tivraui::renderer::get_max_msaa_level();
    if (supported) {
        // A level of 0 or less disables 2X (value 1), and a level of 1 or less also disables 4X
        // (value 2). For example, level 1 leaves None and 2X.
        if (level <= 0)
            config.set_enum_option_value_disabled("msaa_option", 1, true);
        if (level <= 1)
            config.set_enum_option_value_disabled("msaa_option", 2, true);
    } else {
        // Without sample position support the whole option is disabled, whatever the device level.
        config.set_option_note("msaa_option", "Not available (missing sample positions support)");
        config.set_option_disabled("msaa_option", true);
    }
    // A negative level is stored as 0. From here on, apply_graphics_config holds MSAA to at most
    // this level.
    g_device_msaa_level = std::max(level, 0);
    // A level applied before the device was known may be one it lacks.
    if (int32_t(applied_u32(config, "msaa_option")) > g_device_msaa_level)
        apply_graphics_config();
}

void toggle_fullscreen()
{
    if (!g_graphics_created)
        return;
    Config& config = get_graphics_config();
    // The pending value is flipped, so a window mode that was edited but not yet applied is the
    // one toggled.
    const uint32_t mode = std::get<uint32_t>(get_graphics_option("wm_option", OptionChangeContext::Temporary));
    config.set_option_value("wm_option", mode == 0 ? 1u : 0u);
    // The flip is applied to the config first, then pushed to the renderer by
    // apply_graphics_config.
    config.apply_option("wm_option");
    apply_graphics_config();
}

void apply_graphics_config()
{
    const Config& config = get_graphics_config();
    sorvane::renderer::GraphicsConfig graphics;
    graphics.developer_mode = std::get<bool>(config.get_option_value("developer_mode"));
    // Only applied values are read, so pending edits in the settings modal don't reach the
    // renderer here.
    graphics.res_option = int32_t(applied_u32(config, "res_option"));
    graphics.wm_option = int32_t(applied_u32(config, "wm_option"));
    graphics.hr_option = int32_t(applied_u32(config, "hr_option"));
    graphics.api_option = int32_t(applied_u32(config, "api_option"));
    graphics.ar_option = int32_t(applied_u32(config, "ar_option"));
    const int32_t msaa = int32_t(applied_u32(config, "msaa_option"));
    const int32_t device_level = g_device_msaa_level;
    // While the device level is still -1, MSAA passes through as stored. Once the level is known,
    // a stored 2 with device level 1 gives 1 and a line on stderr.
    graphics.msaa_option = device_level < 0 ? msaa : held_to("msaa_option", msaa, 0, device_level);
    graphics.rr_option = int32_t(applied_u32(config, "rr_option"));
    graphics.hpfb_option = int32_t(applied_u32(config, "hpfb_option"));
    const double manual_rate = std::get<double>(config.get_option_value("rr_manual_value"));
    // NaN gives 60. Other values are clamped to plus or minus 1e9 so the int32_t conversion stays
    // in range, then held to 20 to 240. For example, 300.7 gives 300, then 240.
    graphics.rr_manual_value = held_to("rr_manual_value", std::isnan(manual_rate) ? 60 : int32_t(std::clamp(manual_rate, -1e9, 1e9)), 20, 240);
    const uint32_t downsampling = applied_u32(config, "ds_option");
    // Factors round down to 0, 2 or 4: 1 gives 0, 3 gives 2, and anything from 4 up gives 4.
    graphics.ds_option = int32_t(supported_downsampling(downsampling));
    // This is logged only when the stored factor was not already 0, 2 or 4.
    if (uint32_t(graphics.ds_option) != downsampling)
        std::fprintf(stderr, "Graphics setting \"ds_option\" holds %u, which is no downsampling factor; the renderer gets %d.\n",
            downsampling, graphics.ds_option);
    sorvane::renderer::set_graphics_config(graphics);
}

} // namespace tivraui::config
