/*
 * Backs the UI, renderer and option getters that the game glue calls with one shared fake::Host,
 * so tests steer results by setting its fields and read the shown messages back. The
 * generated-code symbols at the end are empty bodies plus a fixed entry address, enough for the
 * game entry to link and be compared.
 */
#include "host_fakes.hpp"

#include "tivra/generated_code.hpp"
#include "tivra/host_services.hpp"

#include <cstdio>

namespace fake {

Host& host() {
    // A function-local static: one Host for the whole process, built on first use; tests reset it
    // by assigning a fresh Host.
    static Host state;
    return state;
}

} // namespace fake

namespace tivraui {

// Printed to standard error so that death tests see the message the user would.
void message_box(const char* message) {
    // Each text is kept so tests can read it after the call.
    fake::host().messages.emplace_back(message);
    std::fprintf(stderr, "[ERROR] %s\n", message);
}

// Both pointers are written without checks, so callers must pass valid ones.
void get_window_size_in_pixels(int* width, int* height) {
    *width = fake::host().window_width;
    *height = fake::host().window_height;
}

} // namespace tivraui

namespace tivraui::renderer {

bool high_precision_framebuffer_enabled() {
    return fake::host().high_precision_framebuffer;
}

} // namespace tivraui::renderer

namespace tivra {

uint32_t get_camera_invert_mode() { return fake::host().camera_invert_mode; }
uint32_t get_third_person_camera_invert_mode() { return fake::host().third_person_camera_invert_mode; }
uint32_t get_analog_cam_mode() { return fake::host().analog_cam_mode; }
int64_t get_analog_camera_sensitivity() { return fake::host().analog_camera_sensitivity; }
int32_t get_bgm_volume() { return fake::host().bgm_volume; }
int32_t get_sfx_volume() { return fake::host().sfx_volume; }

} // namespace tivra

TIVRA_FUNC void game_entrypoint(uint8_t* rdram, tivra_context* ctx) {}

TIVRA_FUNC int64_t get_entrypoint_address(void) {
    // Sign-extended from 32 bits, matching how the registered entry stores entry_address.
    return static_cast<int32_t>(0x8021ED00u);
}

TIVRA_FUNC void patch_func_80801B14(uint8_t* rdram, tivra_context* ctx) {}
