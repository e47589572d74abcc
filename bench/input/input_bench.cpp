/*
 * Times three things: reading player 0's buttons and stick, a full input poll, and turning gyro
 * samples into player-space motion. Setup registers default profiles, enables single-player mode
 * and feeds a keyboard with W and Space held. It then polls once so the readout has state.
 */
#include "fake_services.h"
#include "tivrainput/input_state.h"
#include "tivrainput/motion.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

#include <SDL2/SDL_scancode.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

// Zero-initialised, so every other key reads as released; the keyboard source points into it for
// the whole program.
std::array<uint8_t, SDL_NUM_SCANCODES> keys{};

void set_up_single_player() {
    tivrainput::register_default_profiles();
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_keyboard_profile(), tivrainput::InputDevice::Keyboard);
    tivrainput::reset_profile_to_defaults(tivrainput::get_default_controller_profile(),
                                          tivrainput::InputDevice::Controller);
    tivrainput::set_single_player_mode(true);
    keys[SDL_SCANCODE_W] = 1;
    keys[SDL_SCANCODE_SPACE] = 1;
    tivrainput::set_keyboard_source([] {
        return tivrainput::KeyboardSnapshot{keys.data(), static_cast<int>(keys.size()), 0};
    });
    tivrainput::poll_inputs();
}

void BM_ControllerReadOut(benchmark::State& state) {
    set_up_single_player();
    uint16_t buttons;
    float x, y;
    for (auto _ : state) {
        tivrainput::get_n64_input(0, &buttons, &x, &y);
        benchmark::DoNotOptimize(buttons);
    }
}
BENCHMARK(BM_ControllerReadOut);

void BM_Poll(benchmark::State& state) {
    set_up_single_player();
    for (auto _ : state) {
        tivrainput::poll_inputs();
    }
}
BENCHMARK(BM_Poll);

void BM_GyroReport(benchmark::State& state) {
    tivrainput::MotionState motion;
    float t = 0.0f;
    for (auto _ : state) {
        // t advances by the same 0.004 passed as the last argument, so the first gyro axis swings
        // smoothly between -20 and 20.
        t += 0.004f;
        tivrainput::process_motion(motion, 20.0f * std::sin(t), 5.0f, -3.0f, 0.0f, 1.0f, 0.1f, 0.004f);
        benchmark::DoNotOptimize(tivrainput::get_player_space_gyro(motion));
    }
}
BENCHMARK(BM_GyroReport);

} // namespace

BENCHMARK_MAIN();
