// What ends a headless run of the game through the runtime: the test's condition met, or
// the time limit reached. The window-events callback starts the game once the renderer
// showed its first picture, and asks the runtime to exit at the end.
#pragma once

#include "tivra/game_status.hpp"
#include "tivra_test/counting_renderer.hpp"

#include <atomic>
#include <chrono>
#include <mutex>

namespace tivra_test {

struct GameRun {
    const char* game_id = "tk.n64.us";
    std::atomic<bool (*)()> finished{nullptr};
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> timed_out{false};
};

inline GameRun& game_run() {
    static GameRun run;
    return run;
}

// `finished` is asked on the main thread after each round of window events.
inline void begin_game_run(bool (*finished)(), std::chrono::seconds limit = std::chrono::seconds(30)) {
    game_run().finished = finished;
    game_run().deadline = std::chrono::steady_clock::now() + limit;
    game_run().timed_out = false;
}

inline void handle_game_run_events(void*) {
    bool start_game = false;
    {
        std::lock_guard lock(renderer_calls().mutex);
        start_game = !renderer_calls().dummy_framebuffers_before_game.empty();
    }
    if (start_game && !tivra::is_game_started()) {
        tivra::start_game(game_run().game_id, "");
    }
    if (tivra::is_game_started() && game_run().finished.load()()) {
        tivra::request_exit();
    } else if (std::chrono::steady_clock::now() > game_run().deadline) {
        game_run().timed_out = true;
        tivra::request_exit();
    }
}

} // namespace tivra_test
