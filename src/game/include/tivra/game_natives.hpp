// Natives of the port for game, patch and mod code: window and settings queries, printing,
// fatal errors, overlay loading, input, rumble and cartridge reads.
#pragma once

#include "tivra.h"

// Exported to mods by name; some also serve patch code.
TIVRA_FUNC void tivra_get_window_resolution(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_target_aspect_ratio(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_target_framerate(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_analog_cam_enabled(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_right_analog_inputs(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_bgm_volume(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_sfx_volume(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_inverted_axes(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_analog_inverted_axes(uint8_t* rdram, tivra_context* ctx);

// For patch and game code.
TIVRA_FUNC void tivra_print_native(uint8_t* rdram, tivra_context* ctx);
// The OS emulation's idle step: blocks for one external message, delivers it and lets a
// higher-priority ready thread run.
TIVRA_FUNC void tivra_idle_step_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_request_exit_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_load_overlays_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_error(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_abort(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_set_right_analog_suppressed_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_analog_camera_sensitivity_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_set_two_player_mode_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_set_four_player_mode_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_rom_read_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_rumble_start_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_rumble_stop_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_set_single_player_mode_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_poll_inputs_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_gyro_deltas_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_mouse_deltas_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_powf_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_time_us_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_high_precision_framebuffer_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_get_resolution_scale_native(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_rom_read_word_native(uint8_t* rdram, tivra_context* ctx);

// Empty natives in place of game routines that the port drops; they leave the context as it is.
TIVRA_FUNC void tivra_native_stub_a(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_b(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_c(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_d(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_e(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_f(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivra_native_stub_g(uint8_t* rdram, tivra_context* ctx);
