// The parts of the shell the game glue calls that these tests do not build: the UI's
// message box and window, the renderer's settings and the volume options.
#include "tivra/host_services.hpp"

#include "patch_memory.hpp"

#include <cstdio>

std::atomic<int32_t> patch_test::music_option{100};
std::atomic<int32_t> patch_test::sound_option{100};
std::atomic<int32_t> patch_test::window_width{320};
std::atomic<int32_t> patch_test::window_height{240};

namespace tivraui {

void message_box(const char* message) { std::fprintf(stderr, "[ERROR] %s\n", message); }

void get_window_size_in_pixels(int* width, int* height) {
    *width = patch_test::window_width.load();
    *height = patch_test::window_height.load();
}

} // namespace tivraui

namespace tivraui::renderer {

bool high_precision_framebuffer_enabled() { return false; }

} // namespace tivraui::renderer

namespace tivra {

uint32_t get_camera_invert_mode() { return 0; }
uint32_t get_third_person_camera_invert_mode() { return 0; }
uint32_t get_analog_cam_mode() { return 0; }
int64_t get_analog_camera_sensitivity() { return 50; }
int32_t get_bgm_volume() { return patch_test::music_option.load(); }
int32_t get_sfx_volume() { return patch_test::sound_option.load(); }

} // namespace tivra
