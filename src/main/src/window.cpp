/*
 * Owns the SDL window and the per-pass event hook handed to the runtime. init_sdl_subsystems sets
 * hints and starts SDL, and create_sdl_window makes a resizable Vulkan window. handle_sdl_events
 * pumps input, then drives the shell's launcher hooks. Fatal failures go through exit_error, which
 * prints, shows a message and exits.
 */
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"
#include "tivra/program/ui_shell.hpp"

#include "sorvane/error.hpp"
#include "tivrainput/event_pump.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

namespace tivra::program {

namespace {

SDL_Window* window = nullptr;
// Set on the first event pass, so init_launcher runs at most once.
bool launcher_initialised = false;

} // namespace

SDL_Window* program_window() {
    return window;
}

void exit_error(const char* format, const char* argument) {
    // Measures the formatted length first; a negative result from a formatting error yields an
    // empty text.
    const int size = std::snprintf(nullptr, 0, format, argument);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    // size + 1 leaves room for the terminating null, which std::string keeps past its last
    // character.
    std::snprintf(text.data(), text.size() + 1, format, argument);
    std::fputs(text.c_str(), stderr);
    show_message(text.c_str());
    sorvane::fatal_exit(__FILE__, __LINE__, "exit_error", 1);
}

void* init_sdl_subsystems() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS4_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) < 0) {
        exit_error("Failed to initialize SDL2: %s\n", SDL_GetError());
    }
    std::printf("SDL Video Driver: %s\n", SDL_GetCurrentVideoDriver());
    return nullptr;
}

sorvane::renderer::WindowHandle create_sdl_window(void*) {
    window = SDL_CreateWindow(program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, seams().window_width,
                              seams().window_height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        exit_error("Failed to create window: %s\n", SDL_GetError());
    }
    // Pairs the window with the id of the thread that created it.
    return {window, static_cast<uint32_t>(SDL_ThreadID())};
}

void handle_sdl_events(void*) {
    tivrainput::handle_events();
    const ui_shell::Shell& shell = ui_shell::shell();
    if (!launcher_initialised) {
        launcher_initialised = true;
        // Both launcher hooks are optional; on the first pass init_launcher runs before
        // update_launcher, which then runs on every pass.
        if (shell.init_launcher != nullptr) {
            shell.init_launcher();
        }
    }
    if (shell.update_launcher != nullptr) {
        shell.update_launcher();
    }
}

} // namespace tivra::program
