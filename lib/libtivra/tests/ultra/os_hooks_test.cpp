#include "sorvane/runtime_hooks.hpp"
#include "tivra/game_status.hpp"
#include "tivra/os_hooks.hpp"

#include <gtest/gtest.h>

namespace {

TEST(OsRuntimeHooks, TheEmulationSeesTheRuntimesStatusAndReleasesTheRenderer) {
    tivra::register_os_runtime_hooks();
    EXPECT_FALSE(sorvane::game_started());
    EXPECT_FALSE(sorvane::exit_requested());
    tivra::request_exit();
    EXPECT_TRUE(sorvane::exit_requested());
    // A quit request made before any game counts as started, so waiters move on.
    EXPECT_TRUE(sorvane::game_started());
    tivra::renderer_release_semaphore.release();
    sorvane::wait_renderer_release();
}

} // namespace
