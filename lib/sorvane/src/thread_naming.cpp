/*
 * Names and ranks host threads that run console threads: a registered callback may name a game
 * thread, otherwise the name is built from the id read out of the game's thread record. Native
 * naming goes to the platform layer; levels above 4 throw, valid ones change nothing.
 */
#include "sorvane/callbacks.hpp"
#include "sorvane/threads.hpp"

#include <platform/platform.h>

#include <cstring>
#include <stdexcept>

namespace sorvane {

namespace {
constexpr uint32_t highest_thread_level = 4;
}

std::string get_game_thread_name(const void* thread_record) {
    if (threads_callbacks().get_game_thread_name != nullptr) {
        return threads_callbacks().get_game_thread_name(thread_record);
    }
    int32_t id;
    std::memcpy(&id, static_cast<const uint8_t*>(thread_record) + thread_field::id, sizeof(id));
    return "Game Thread " + std::to_string(id);
}

void set_native_thread_name(const std::string& name) {
    platform::set_current_thread_name(name);
}

void set_native_thread_priority(uint32_t level) {
    if (level > highest_thread_level) {
        throw std::runtime_error("Invalid thread priority!");
    }
}

} // namespace sorvane
