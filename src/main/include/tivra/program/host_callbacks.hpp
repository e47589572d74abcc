// The host callbacks that the program hands to the runtime's start: SDL and the window,
// the event pass, the microcode lookup, console thread names, controller presence and
// the renderer factory.
#pragma once

#include "sorvane/os_task.hpp"
#include "sorvane/renderer_context.hpp"
#include "tivra/rsp.hpp"

#include <SDL2/SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tivra::program {

// The program's window once created; null before.
SDL_Window* program_window();

// Prints the formatted text to the standard error stream, shows it, and ends the program
// with exit code 1.
[[noreturn]] void exit_error(const char* format, const char* argument);

void* init_sdl_subsystems();
sorvane::renderer::WindowHandle create_sdl_window(void* window_system);
void handle_sdl_events(void* window_system);

tivra::rsp::MicrocodeFunction get_rsp_microcode(const sorvane::OSTask* task);
// "[Game] " and the name that the console thread's id (and for id 0 its priority) selects.
std::string name_game_thread(const void* thread_record);
uint64_t get_controller_device_info(int controller);
std::unique_ptr<sorvane::renderer::RendererContext> make_render_context(uint8_t* rdram,
                                                                        sorvane::renderer::WindowHandle window,
                                                                        bool developer_mode);

} // namespace tivra::program
