// Game status, selection and console-thread entry. The status is process-wide and
// Quitting is final, so the quit request comes last; each case also runs on its own.
#include "tivra.h"
#include "tivra/game.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/overlays.hpp"
#include "tivra/running_game.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

// Copy of the context thread_entry ran with, read after run_thread_function returns.
tivra_context seen_context;
bool hook_ran_first = false;

TIVRA_FUNC void thread_entry(uint8_t*, tivra_context* ctx) {
    seen_context = *ctx;
}

// Runs as the game's thread start hook; it records true only if r4 is already set while
// thread_entry has not yet copied the context, that is, the hook ran first on the prepared
// context.
void thread_hook(uint8_t*, tivra_context* ctx) {
    hook_ran_first = ctx->r4 != 0 && seen_context.r4 == 0;
}

void register_test_game() {
    // Registers the game once per process, since cases may run together or alone and the registry
    // keeps the first entry of an id.
    static const bool registered = [] {
        tivra::GameEntry game{};
        game.game_id = "status.game";
        game.mod_game_id = "sg";
        game.display_name = "Status game";
        game.thread_start_hook = thread_hook;
        tivra::register_game(game);
        return true;
    }();
    (void)registered;
}

TEST(GameStatus, StartingWakesWaitersAndRecordsTheSelection) {
    register_test_game();
    tivra::game_status.store(tivra::GameStatus::Waiting);
    EXPECT_FALSE(tivra::is_game_started());
    EXPECT_FALSE(tivra::start_game("status.unknown", ""));

    std::optional<tivra::GameStatus> woke_with;
    std::thread waiter([&] {
        // Returns once the status is no longer Waiting and the waiter is woken.
        tivra::game_status.wait(tivra::GameStatus::Waiting);
        woke_with = tivra::game_status.load();
    });
    ASSERT_TRUE(tivra::start_game("status.game", "some_mod"));
    waiter.join();
    EXPECT_EQ(woke_with, tivra::GameStatus::Started);
    EXPECT_TRUE(tivra::is_game_started());
    EXPECT_EQ(tivra::get_current_game_id(), "status.game");
    // The mod game id comes from the registered entry, the game mode from start_game's second
    // argument.
    EXPECT_EQ(tivra::get_current_mod_game_id(), "sg");
    EXPECT_EQ(tivra::get_current_game_mode(), "some_mod");
    EXPECT_EQ(tivra::mods::get_latest_game_mode(), "some_mod");
    // A second start while the game runs is refused.
    EXPECT_FALSE(tivra::start_game("status.game", ""));
    EXPECT_EQ(tivra::get_current_game_mode(), "some_mod");
}

TEST(GameStatus, ConsoleThreadsStartWithAFreshContext) {
    register_test_game();
    tivra::game_status.store(tivra::GameStatus::Waiting);
    ASSERT_TRUE(tivra::start_game("status.game", ""));
    tivra::set_running_game(tivra::find_game("status.game"));
    // Maps console address 0x80300000 to thread_entry so run_thread_function can find it.
    tivra::overlays::add_loaded_function(0x80300000, thread_entry);
    // Cleared so thread_hook sees r4 still zero here unless thread_entry already ran.
    seen_context = {};
    // A quit request clears the selection; the running game's threads keep their hook.
    tivra::request_exit();
    // Entry 0x80300000, stack 0x80400000, argument 0x80123456; the checks below expect the last
    // two sign-extended into r29 and r4, e.g. 0xFFFFFFFF80400000, and every other register zero.
    tivra::run_thread_function(nullptr, 0x80300000, 0x80400000, 0x80123456);

    EXPECT_TRUE(hook_ran_first);
    EXPECT_EQ(seen_context.r29, 0xFFFFFFFF80400000ull);
    EXPECT_EQ(seen_context.r4, 0xFFFFFFFF80123456ull);
    // Reads r0 to r31 as an array starting at r0, relying on the registers lying one after another
    // in tivra_context.
    const gpr* registers = &seen_context.r0;
    for (int n = 0; n < 32; ++n) {
        if (n != 4 && n != 29) {
            EXPECT_EQ(registers[n], 0u) << "r" << n;
        }
    }
    EXPECT_EQ(seen_context.hi, 0u);
    EXPECT_EQ(seen_context.lo, 0u);
    EXPECT_EQ(seen_context.status, 0u);
    EXPECT_EQ(seen_context.float_mode, 0);
}

TEST(GameStatus, NoSelectionThrowsAfterReleasingTheLock) {
    tivra::request_exit();
    // The throw leaves the getter; the next line would block if it had kept its lock held.
    EXPECT_THROW(tivra::get_current_game_id(), std::bad_optional_access);
    // The lock was released: the selection can be read again.
    EXPECT_EQ(tivra::get_current_game_mode(), tivra::get_current_game_mode());
}

TEST(GameStatus, AQuitRequestIsFinal) {
    register_test_game();
    tivra::game_status.store(tivra::GameStatus::Waiting);
    // The waiter is released by request_exit alone, with no game started.
    std::thread waiter([] { tivra::game_status.wait(tivra::GameStatus::Waiting); });
    tivra::request_exit();
    waiter.join();
    EXPECT_TRUE(tivra::exit_requested.load());
    EXPECT_EQ(tivra::game_status.load(), tivra::GameStatus::Quitting);
    // is_game_started reports true for Quitting as well as Started.
    EXPECT_TRUE(tivra::is_game_started());
    EXPECT_FALSE(tivra::start_game("status.game", ""));
    EXPECT_THROW(tivra::get_current_game_id(), std::bad_optional_access);

    // The renderer-release semaphore lets exactly one waiter through per release.
    tivra::renderer_release_semaphore.release();
    EXPECT_TRUE(tivra::renderer_release_semaphore.try_acquire());
    EXPECT_FALSE(tivra::renderer_release_semaphore.try_acquire());
}

} // namespace
