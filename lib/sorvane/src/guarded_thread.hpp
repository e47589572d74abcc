// Host threads of the emulation whose escaped exceptions end the program in order, reported
// and with exit code 1, instead of through std::terminate.
#pragma once

#include "sorvane/error.hpp"

#include <thread>

namespace sorvane {

template <typename Body>
std::thread start_guarded_thread(Body body) {
    return std::thread([body] {
        try {
            body();
        } catch (const std::exception& error) {
            SORVANE_EXIT_ON_EXCEPTION(error);
        }
    });
}

} // namespace sorvane
