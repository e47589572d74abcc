// Stand-ins for the UI, the renderer, the game's option getters and the generated code
// that the game glue calls; tests set and read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

struct Host {
    std::vector<std::string> messages;
    int window_width = 1280;
    int window_height = 720;
    bool high_precision_framebuffer = false;
    uint32_t camera_invert_mode = 0;
    uint32_t third_person_camera_invert_mode = 0;
    uint32_t analog_cam_mode = 0;
    int64_t analog_camera_sensitivity = 0;
    int32_t bgm_volume = 100;
    int32_t sfx_volume = 100;
};

Host& host();

} // namespace fake
