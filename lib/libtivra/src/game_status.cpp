/*
 * Holds the start/quit state shared between the front end and the game thread. The game thread
 * waits on the atomic game_status. The chosen game id and mode sit under the selection mutex, and
 * running_entry records the game actually booted. start_game moves Waiting to Started only once.
 * request_exit sets the exit flag, turns Waiting into Quitting and clears the selection.
 */
#include "tivra/game_status.hpp"

#include "tivra/context.hpp"
#include "tivra/game.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/running_game.hpp"

#include <mutex>
#include <optional>

namespace tivra {

std::atomic<GameStatus> game_status{GameStatus::Waiting};
std::atomic<bool> exit_requested{false};
std::counting_semaphore<> renderer_release_semaphore{0};

namespace {

std::atomic<const GameEntry*> running_entry{nullptr};

struct Selection {
    std::mutex mutex;
    std::optional<std::string> game;
    std::string game_mode;
};

Selection& selection() {
    static Selection instance;
    return instance;
}

std::optional<std::string> selected_game() {
    std::lock_guard lock(selection().mutex);
    return selection().game;
}

} // namespace

bool is_game_started() {
    return game_status.load() != GameStatus::Waiting;
}

void request_exit() {
    exit_requested.store(true);
    // Only Waiting becomes Quitting. A Started status stays as it is, so a running game keeps
    // running and the exit flag alone carries the request.
    GameStatus expected = GameStatus::Waiting;
    game_status.compare_exchange_strong(expected, GameStatus::Quitting);
    game_status.notify_all();
    std::lock_guard lock(selection().mutex);
    selection().game.reset();
}

// Throws bad_optional_access when no game is selected; get_current_mod_game_id does the same.
std::string get_current_game_id() {
    return selected_game().value();
}

std::string get_current_mod_game_id() {
    const GameEntry* game = find_game(selected_game().value());
    return game != nullptr ? game->mod_game_id : std::string();
}

std::string get_current_game_mode() {
    std::lock_guard lock(selection().mutex);
    return selection().game_mode;
}

bool start_game(const std::string& game_id, const std::string& game_mode) {
    if (find_game(game_id) == nullptr) {
        return false;
    }
    // The status is checked and set under the selection mutex, so of two start_game calls racing
    // each other, only the first succeeds.
    std::lock_guard lock(selection().mutex);
    if (game_status.load() != GameStatus::Waiting) {
        return false;
    }
    selection().game_mode = game_mode;
    selection().game = game_id;
    game_status.store(GameStatus::Started);
    game_status.notify_all();
    mods::set_latest_game_mode(game_mode);
    return true;
}

const GameEntry* running_game() {
    return running_entry.load();
}

void set_running_game(const GameEntry* game) {
    running_entry.store(game);
}

void run_thread_function(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg) {
    // The running game's entry, not the selection: a quit request clears the selection
    // while the game's threads still start and run until the program has shut down.
    const GameEntry* game = running_game();

    tivra_context ctx;
    reset_context(ctx);
    // sp and arg are sign-extended from 32 bits into the stack-pointer register (r29) and the
    // first-argument register (r4).
    ctx.r29 = static_cast<gpr>(static_cast<int32_t>(sp));
    ctx.r4 = static_cast<gpr>(static_cast<int32_t>(arg));
    if (game != nullptr && game->thread_start_hook != nullptr) {
        game->thread_start_hook(rdram, &ctx);
    }
    // The entry address is resolved through get_function, and that function is then called with
    // the prepared context.
    get_function(static_cast<int32_t>(entry))(rdram, &ctx);
}

} // namespace tivra
