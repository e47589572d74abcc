// Runtime-wide state while the program runs: whether a game was started, whether the user
// asked to quit, which game was selected, and how a console thread's entry is entered.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <string>

namespace tivra {

enum class GameStatus : uint32_t {
    Waiting = 0,
    Started = 1,
    Quitting = 2, // final
};

// Waited on with atomic wait; every change is followed by notify_all.
extern std::atomic<GameStatus> game_status;
// Set once by request_exit, never cleared.
extern std::atomic<bool> exit_requested;
// Released once by the main thread at shutdown; the graphics thread waits on it.
extern std::counting_semaphore<> renderer_release_semaphore;

// True once the status has left Waiting (started, or quitting).
bool is_game_started();
void request_exit();
// Throw std::bad_optional_access when no game is selected.
std::string get_current_game_id();
std::string get_current_mod_game_id();
std::string get_current_game_mode();
// Selects a game and wakes the game-start thread. False, changing nothing, when the id is
// not registered or the status is not Waiting (a game runs, or the program is quitting).
bool start_game(const std::string& game_id, const std::string& game_mode);
// Runs one console thread's entry function on the calling host thread, with a fresh
// context holding the stack pointer and the argument (both sign-extended).
void run_thread_function(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg);

} // namespace tivra
