/*
 * Reports errors and ends the program. report_error writes the message to standard error, then
 * passes it to the host's error callback if one was set. fatal_exit prints where the exit came
 * from before ending the process.
 */
#include "sorvane/error.hpp"

#include <cstdio>
#include <cstdlib>

namespace sorvane {

namespace {
// Written once before other threads exist, read afterwards.
ShowErrorFn show_error_callback = nullptr;
} // namespace

void set_show_error_callback(ShowErrorFn callback) {
    show_error_callback = callback;
}

void report_error(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    if (show_error_callback != nullptr) {
        show_error_callback(message);
    }
}

void fatal_exit(const char* file, int32_t line, const char* function, int32_t status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function,
                 file, line);
    std::fflush(stderr);
    std::fflush(stdout);
    // quick_exit skips static destructors and need not flush streams, which is why both streams
    // are flushed first.
    std::quick_exit(status);
}

void exit_on_exception(const std::exception& error, const char* file, int32_t line, const char* function) {
    report_error(error.what());
    fatal_exit(file, line, function, 1);
}

} // namespace sorvane
