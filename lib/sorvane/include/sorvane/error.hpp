// The two ways the system reports failure: tell the user and return, or end the process.
#pragma once

#include <cstdint>
#include <exception>

namespace sorvane {

using ShowErrorFn = void (*)(const char* message);

// Prints the message to stderr and shows it through the host's show-error callback when
// one is registered. Returns; callers that cannot continue call fatal_exit next.
void report_error(const char* message);

// Prints where and why, then ends the process with quick_exit(status): no destructors run.
[[noreturn]] void fatal_exit(const char* file, int32_t line, const char* function, int32_t status);

// Reports an exception that escaped a broken invariant and ends the process with status 1,
// so that no host thread ends through std::terminate.
[[noreturn]] void exit_on_exception(const std::exception& error, const char* file, int32_t line,
                                    const char* function);

// Stores the host's show-error callback; called once by the pre-initialisation.
void set_show_error_callback(ShowErrorFn callback);

} // namespace sorvane

// Reports nothing more; ends the process naming the caller's source position.
#define SORVANE_FATAL_EXIT(status) ::sorvane::fatal_exit(__FILE__, __LINE__, __func__, (status))
#define SORVANE_EXIT_ON_EXCEPTION(error) ::sorvane::exit_on_exception((error), __FILE__, __LINE__, __func__)
