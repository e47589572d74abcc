// A headless run of the stand-in cartridge through the runtime's start: its game entry, a
// controller 1 that holds A, the rumble it is asked for, and the start parameters every such
// run shares. Header-only; the test links tivra_cartridge.
#pragma once

#include "tivra_cartridge/cartridge.hpp"
#include "tivra_test/counting_renderer.hpp"

#include "tivra/game.hpp"
#include "tivra/game_image.hpp"
#include "tivra/start.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace tivra_test {

inline constexpr const char* cartridge_game_id = "tk.n64.us";

struct ControllerCalls {
    std::mutex mutex;
    bool rumble_on = false;
};

inline ControllerCalls& controller_calls() {
    static ControllerCalls calls;
    return calls;
}

// Controller 1 holds A (which makes the game rumble) with the stick half right.
inline bool holding_a(int controller, uint16_t* buttons, float* x, float* y) {
    *buttons = controller == 0 ? 0x8000 : 0;
    *x = controller == 0 ? 0.5f : 0.0f;
    *y = 0.0f;
    return controller == 0;
}

inline void record_rumble(int controller, bool on) {
    std::lock_guard lock(controller_calls().mutex);
    controller_calls().rumble_on |= controller == 0 && on;
}

inline uint64_t controller_one(int controller) { return controller == 0 ? (uint64_t{1} << 32) | 1 : 0; }

// Registers the cartridge's image of `mode` as the game and selects it; fills the parameters
// of a run with the counting renderer and controller 1. The caller adds audio, window and
// error callbacks.
inline void prepare_cartridge_run(tivra::cartridge::Mode mode, tivra::StartParameters& parameters) {
    tivra::GameEntry entry{};
    entry.image_digest = tivra::cartridge::image_digest(mode);
    entry.header_name = tivra::cartridge::header_name();
    entry.display_name = "Tessark";
    entry.game_id = cartridge_game_id;
    entry.mod_game_id = "tk";
    entry.save_type = tivra::SaveType::Eeprom4K;
    entry.entry_address = tivra::cartridge::entry_address();
    entry.entry_routine = tivra::cartridge::entry_routine();
    tivra::register_game(entry);
    tivra::cartridge::register_sections();
    ASSERT_EQ(tivra::select_rom(tivra::cartridge::image_path(mode), cartridge_game_id), tivra::RomSelectResult::Accepted);

    tivra::Version::from_string("1.0.0", parameters.project_version);
    parameters.microcode_lookup = tivra::cartridge::microcode_for;
    parameters.renderer_callbacks.create_render_context = [](uint8_t*, sorvane::renderer::WindowHandle, bool)
        -> std::unique_ptr<sorvane::renderer::RendererContext> { return std::make_unique<CountingRenderer>(); };
    parameters.input_callbacks.get_input = holding_a;
    parameters.input_callbacks.get_connected_device_info = controller_one;
    parameters.input_callbacks.set_rumble = record_rumble;
}

} // namespace tivra_test
