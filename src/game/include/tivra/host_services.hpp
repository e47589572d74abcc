// What the natives need of the UI, the renderer and the game's settings pages. Those
// libraries define these functions; the game glue only declares them, so it builds below
// them. Tests link stand-ins.
#pragma once

#include <cstdint>

namespace tivraui {

// A modal error box titled with the program's name; returns when the user closed it.
void message_box(const char* message);
void get_window_size_in_pixels(int* width, int* height);

} // namespace tivraui

namespace tivraui::renderer {

bool high_precision_framebuffer_enabled();

} // namespace tivraui::renderer

// The game's own option getters. A key that no option set registers reads as 0.
namespace tivra {

uint32_t get_camera_invert_mode();
uint32_t get_third_person_camera_invert_mode();
uint32_t get_analog_cam_mode();
int64_t get_analog_camera_sensitivity();
int32_t get_bgm_volume();
int32_t get_sfx_volume();

} // namespace tivra
