#include "tivra/host_services.hpp"
#include "tivra/program/game_menus.hpp"

#include "tivraui/menus/settings.h"
#include "tivraui/program_config.h"
#include "tivrainput/default_mappings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tivra {

namespace {

using tivrainput::GameInput;
using tivrainput::InputField;

// Input type 4 is a controller axis (SDL's index + 1, negative for the negative direction), 3 a button.
constexpr InputField axis(int32_t id) { return {4, id}; }
constexpr InputField button(int32_t id) { return {3, id}; }

void add_sound_options(tivra::config::Config& sound) {
    sound.add_percent_option("bgm_volume", "Background Music Volume", "Controls the overall volume of background music.",
                             100.0, false);
    sound.add_percent_option("sfx_volume", "Sound Effects Volume", "Controls the overall volume of sound effects.", 100.0,
                             false);
}

// An option's current value; empty when its set or the key does not exist. No option set of this
// program registers the camera keys, and a program run without settings has no sets at all.
tivra::config::ConfigValue option_value(const char* set, const char* key) {
    const tivra::config::Config* config = tivraui::config::find_config(set);
    return config ? config->get_option_value(key) : tivra::config::ConfigValue{};
}

uint32_t u32_or_zero(const char* key) {
    const tivra::config::ConfigValue value = option_value("general", key);
    const uint32_t* held = std::get_if<uint32_t>(&value);
    return held ? *held : 0;
}

double number_or(const char* set, const char* key, double fallback) {
    const tivra::config::ConfigValue value = option_value(set, key);
    const double* held = std::get_if<double>(&value);
    return held && std::isfinite(*held) ? *held : fallback;
}

// A volume in whole percent, full without settings; a hand-edited file may hold any number.
int32_t volume(const char* key) {
    return static_cast<int32_t>(std::clamp(number_or("sound", key, 100.0), 0.0, 100.0));
}

} // namespace

void set_game_default_mappings() {
    tivrainput::set_default_mapping(GameInput::R, {axis(6), button(10)});
    tivrainput::set_default_mapping(GameInput::Z, {axis(5), button(9)});
    tivrainput::set_default_mapping(GameInput::C_DOWN, {axis(4), button(1)});
    tivrainput::set_default_mapping(GameInput::C_UP, {axis(-4)});
    tivrainput::set_default_mapping(GameInput::C_RIGHT, {axis(3), button(3)});
    tivrainput::set_default_mapping(GameInput::L, {button(8)});
}

void create_settings_tabs() {
    const std::filesystem::path folder = tivraui::get_app_folder_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    tivraui::config::create_general_tab({true, false, false}, "General");
    tivraui::config::create_graphics_tab("Graphics");
    set_game_default_mappings();
    tivraui::config::create_controls_tab("Controls");
    add_sound_options(tivraui::config::create_sound_tab("Sound"));
    tivraui::config::create_mods_tab("Mods");
    tivraui::config::finalize();
}

uint32_t get_camera_invert_mode() {
    return u32_or_zero("camera_invert_mode");
}
uint32_t get_third_person_camera_invert_mode() {
    return u32_or_zero("third_person_camera_invert_mode");
}
uint32_t get_analog_cam_mode() {
    return u32_or_zero("analog_cam_mode");
}
int64_t get_analog_camera_sensitivity() {
    return static_cast<int64_t>(std::clamp(number_or("general", "analog_camera_sensitivity", 0.0), 0.0, 100.0));
}
int32_t get_bgm_volume() {
    return volume("bgm_volume");
}
int32_t get_sfx_volume() {
    return volume("sfx_volume");
}

} // namespace tivra
