// Stand-in for the translated-code runtime: game status, exit flag, renderer release and
// console-thread entry through a table of hand-written functions in the translated form.
#pragma once

#include "sorvane/runtime_hooks.hpp"

#include <cstdint>
#include <tivra.h>

namespace sorvane::testing {

void install_fake_runtime();
void set_fake_game_started(bool started);
void set_fake_exit_requested(bool requested);
void release_fake_renderer();
// Console address under which run_thread_function finds the function.
void register_fake_function(uint32_t address, tivra_func_t* function);

} // namespace sorvane::testing
