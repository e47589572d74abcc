/*
 * Host-side natives that the patched game calls with a register context. Most read their arguments
 * through the native_context helpers, ask the UI, renderer, input or settings layers, and then
 * either return through r2 or f0 or write through guest pointers passed in a0 and a1.
 * read_guest_string turns guest text into a host string, and the error natives use it to show a
 * message and end the program.
 */
#include "tivra/game_natives.hpp"

#include "sorvane/error.hpp"
#include "sorvane/events.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/renderer_context.hpp"
#include "sorvane/timers.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/game_status.hpp"
#include "tivra/host_services.hpp"
#include "tivra/native_context.hpp"
#include "tivra/overlays.hpp"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/ui_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The ar_option value under which the game's aspect ratio may widen to match the window's.
constexpr int32_t aspect_ratio_expand = 1;
constexpr int32_t console_frame_rate = 60;
constexpr double min_rumble_strength = 0.05;

// Bit 0 of an invert mode inverts the horizontal axis, bit 1 the vertical one.
void store_inverted_axes(uint8_t* rdram, tivra_context* ctx, uint32_t mode) {
    // Modes above 3 are unknown and invert neither axis; mode 2 stores 0 to the first pointer and
    // 1 to the second.
    const bool known = mode <= 3;
    *tivra::ctx_arg_a0_host_ptr<uint32_t>(rdram, ctx) = known && (mode & 1) != 0 ? 1 : 0;
    *tivra::ctx_arg_a1_host_ptr<uint32_t>(rdram, ctx) = known && (mode & 2) != 0 ? 1 : 0;
}

// Shows the guest's message and waits until the user closes the box, then passes this file and the
// caller's line and function to fatal_exit.
[[noreturn]] void show_and_exit(const std::string& message, int line, const char* function) {
    tivraui::message_box(message.c_str());
    sorvane::fatal_exit(__FILE__, line, function, 1);
}

// Both pointer arguments must address aligned guest floats; x goes to the first and y to the
// second.
void store_float_pair(uint8_t* rdram, tivra_context* ctx, float x, float y) {
    *tivra::ctx_arg_a0_host_ptr<float>(rdram, ctx) = x;
    *tivra::ctx_arg_a1_host_ptr<float>(rdram, ctx) = y;
}

} // namespace

namespace tivra {

// Reads in two passes: the first counts the bytes before the first 0, and the second copies them
// into a string reserved to that length. An address that points at a 0 yields an empty string, and
// the terminator is never copied.
std::string read_guest_string(uint8_t* rdram, uint32_t address) {
    const int64_t start = static_cast<int32_t>(address);
    std::size_t length = 0;
    while (MEM_BU(static_cast<int64_t>(length), start) != 0) {
        length++;
    }
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; i++) {
        text.push_back(static_cast<char>(MEM_BU(static_cast<int64_t>(i), start)));
    }
    return text;
}

} // namespace tivra

TIVRA_FUNC void tivra_get_window_resolution(uint8_t* rdram, tivra_context* ctx) {
    int width = 0;
    int height = 0;
    tivraui::get_window_size_in_pixels(&width, &height);
    *tivra::ctx_arg_a0_host_ptr<uint32_t>(rdram, ctx) = static_cast<uint32_t>(width);
    *tivra::ctx_arg_a1_host_ptr<uint32_t>(rdram, ctx) = static_cast<uint32_t>(height);
}

TIVRA_FUNC void tivra_get_target_aspect_ratio(uint8_t* rdram, tivra_context* ctx) {
    const float original = tivra::ctx_arg_f12_float(ctx);
    float result = original;
    if (sorvane::renderer::get_graphics_config().ar_option == aspect_ratio_expand) {
        int width = 0;
        int height = 0;
        tivraui::get_window_size_in_pixels(&width, &height);
        // A minimised window has no height; the game keeps its own ratio then.
        if (height > 0) {
            result = std::max(original, static_cast<float>(width) / static_cast<float>(height));
        }
    }
    tivra::ctx_return_f32(ctx, result);
}

// A count of 0 video frames per game frame is no rate at all; it asks for the console's own.
TIVRA_FUNC void tivra_get_target_framerate(uint8_t* rdram, tivra_context* ctx) {
    // Integer division: 2 frames give 30, 3 give 20 and 7 give 8, before
    // sorvane::get_target_framerate turns the value into the rate returned.
    const uint32_t frames = tivra::ctx_arg_a0_u32(ctx);
    const int32_t original = frames == 0 ? console_frame_rate : static_cast<int32_t>(console_frame_rate / frames);
    tivra::ctx_return_s32(ctx, sorvane::get_target_framerate(original));
}

TIVRA_FUNC void tivra_get_analog_cam_enabled(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, tivra::get_analog_cam_mode() == 0 ? 1 : 0);
}

TIVRA_FUNC void tivra_get_right_analog_inputs(uint8_t* rdram, tivra_context* ctx) {
    float x = 0.0f;
    float y = 0.0f;
    // While the UI is open the game reads 0, 0, so stick movement in the UI never reaches the
    // camera.
    if (!tivrainput::is_ui_open()) {
        tivrainput::get_right_analog(0, &x, &y);
    }
    store_float_pair(rdram, ctx, x, y);
}

TIVRA_FUNC void tivra_get_bgm_volume(uint8_t* rdram, tivra_context* ctx) {
    // Settings hold percentages: 75 becomes 0.75.
    tivra::ctx_return_f32(ctx, static_cast<float>(tivra::get_bgm_volume()) / 100.0f);
}

TIVRA_FUNC void tivra_get_sfx_volume(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_f32(ctx, static_cast<float>(tivra::get_sfx_volume()) / 100.0f);
}

TIVRA_FUNC void tivra_get_inverted_axes(uint8_t* rdram, tivra_context* ctx) {
    store_inverted_axes(rdram, ctx, tivra::get_camera_invert_mode());
}

TIVRA_FUNC void tivra_get_analog_inverted_axes(uint8_t* rdram, tivra_context* ctx) {
    store_inverted_axes(rdram, ctx, tivra::get_third_person_camera_invert_mode());
}

TIVRA_FUNC void tivra_print_native(uint8_t* rdram, tivra_context* ctx) {
    // Writes exactly the second argument's count of bytes to stdout, including any 0 bytes; no
    // terminator is needed.
    const int64_t start = static_cast<int32_t>(tivra::ctx_arg_a0_u32(ctx));
    const uint32_t length = tivra::ctx_arg_a1_u32(ctx);
    for (uint32_t i = 0; i < length; i++) {
        std::putchar(MEM_BU(static_cast<int64_t>(i), start));
    }
}

TIVRA_FUNC void tivra_idle_step_native(uint8_t* rdram, tivra_context* ctx) {
    sorvane::run_idle_step(rdram);
}

TIVRA_FUNC void tivra_request_exit_native(uint8_t* rdram, tivra_context* ctx) {
    tivra::request_exit();
}

TIVRA_FUNC void tivra_load_overlays_native(uint8_t* rdram, tivra_context* ctx) {
    tivra::overlays::load_overlays(tivra::ctx_arg_a0_u32(ctx), tivra::ctx_arg_a1_u32(ctx), tivra::ctx_arg_a2_u32(ctx));
}

// Shows the guest string named by the first argument and ends the program; tivra_abort does the
// same.
TIVRA_FUNC void tivra_error(uint8_t* rdram, tivra_context* ctx) {
    show_and_exit(tivra::ctx_read_guest_string(rdram, ctx), __LINE__, __func__);
}

TIVRA_FUNC void tivra_abort(uint8_t* rdram, tivra_context* ctx) {
    show_and_exit(tivra::ctx_read_guest_string(rdram, ctx), __LINE__, __func__);
}

TIVRA_FUNC void tivra_set_right_analog_suppressed_native(uint8_t* rdram, tivra_context* ctx) {
    tivrainput::set_right_analog_suppressed(tivra::ctx_arg_a0_u32(ctx) != 0);
}

TIVRA_FUNC void tivra_get_analog_camera_sensitivity_native(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_s32(ctx, static_cast<int32_t>(tivra::get_analog_camera_sensitivity()));
}

TIVRA_FUNC void tivra_set_two_player_mode_native(uint8_t* rdram, tivra_context* ctx) {
    // Allows one to two players and leaves single-player mode; the four-player native differs only
    // in its upper bound.
    tivrainput::set_player_count_range(1, 2);
    tivrainput::set_single_player_mode(false);
}

TIVRA_FUNC void tivra_set_four_player_mode_native(uint8_t* rdram, tivra_context* ctx) {
    tivrainput::set_player_count_range(1, 4);
    tivrainput::set_single_player_mode(false);
}

TIVRA_FUNC void tivra_rom_read_native(uint8_t* rdram, tivra_context* ctx) {
    // Passes the third argument first, then the second moved into the ROM window by adding
    // rom_window_base, then the fourth; the first argument is not read.
    tivra::do_rom_read(rdram, tivra::ctx_arg_a2_u32(ctx), tivra::ctx_arg_a1_u32(ctx) + tivra::rom_window_base,
                       tivra::ctx_arg_a3_u32(ctx));
}

TIVRA_FUNC void tivra_rumble_start_native(uint8_t* rdram, tivra_context* ctx) {
    // Start is skipped when the configured strength is below 0.05, while stop always acts, so a
    // rumble that was started can always be stopped.
    if (tivraui::config::get_rumble_strength() >= min_rumble_strength) {
        tivrainput::set_rumble(0, true);
    }
}

TIVRA_FUNC void tivra_rumble_stop_native(uint8_t* rdram, tivra_context* ctx) {
    tivrainput::set_rumble(0, false);
}

TIVRA_FUNC void tivra_set_single_player_mode_native(uint8_t* rdram, tivra_context* ctx) {
    tivrainput::set_single_player_mode(true);
}

TIVRA_FUNC void tivra_poll_inputs_native(uint8_t* rdram, tivra_context* ctx) {
    tivrainput::poll_inputs();
}

TIVRA_FUNC void tivra_get_gyro_deltas_native(uint8_t* rdram, tivra_context* ctx) {
    float x = 0.0f;
    float y = 0.0f;
    tivrainput::get_gyro_deltas(0, &x, &y);
    store_float_pair(rdram, ctx, x, y);
}

TIVRA_FUNC void tivra_get_mouse_deltas_native(uint8_t* rdram, tivra_context* ctx) {
    float x = 0.0f;
    float y = 0.0f;
    tivrainput::get_mouse_deltas(&x, &y);
    store_float_pair(rdram, ctx, x, y);
}

TIVRA_FUNC void tivra_powf_native(uint8_t* rdram, tivra_context* ctx) {
    // Raises the first float argument, taken from f12, to the power of the second, taken from f14.
    tivra::ctx_return_f32(ctx, std::pow(ctx->f12.fl, ctx->f14.fl));
}

TIVRA_FUNC void tivra_get_time_us_native(uint8_t* rdram, tivra_context* ctx) {
    // Divides time_since_start by 1000 and keeps the low 32 bits, so the value wraps after 2^32
    // units.
    tivra::ctx_return_u32(ctx, static_cast<uint32_t>(sorvane::time_since_start() / 1000));
}

TIVRA_FUNC void tivra_get_high_precision_framebuffer_native(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, tivraui::renderer::high_precision_framebuffer_enabled() ? 1 : 0);
}

TIVRA_FUNC void tivra_get_resolution_scale_native(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_f32(ctx, sorvane::get_resolution_scale());
}

TIVRA_FUNC void tivra_rom_read_word_native(uint8_t* rdram, tivra_context* ctx) {
    // Only the low 28 bits of the first argument count. An offset of 0 skips the read, and the
    // native returns 0 either way.
    const uint32_t offset = tivra::ctx_arg_a0_u32(ctx) & 0x0FFFFFFFu;
    if (offset != 0) {
        tivra::do_rom_pio(rdram, tivra::ctx_arg_a1_u32(ctx), offset | tivra::rom_window_base);
    }
    tivra::ctx_return_u32(ctx, 0);
}

// These natives read and write nothing, so each leaves the context as it found it.
TIVRA_FUNC void tivra_native_stub_a(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_b(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_c(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_d(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_e(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_f(uint8_t* rdram, tivra_context* ctx) {}
TIVRA_FUNC void tivra_native_stub_g(uint8_t* rdram, tivra_context* ctx) {}
