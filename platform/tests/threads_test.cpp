/*
 * Checks thread naming and priority from fresh std::threads, so the test thread's own name and
 * nice value stay as they were.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

struct NameCase {
    const char* given;
    const char* kept;
};

TEST(PlatformThreads, NamesAreCutToFifteenBytesAtACharacterBoundary) {
    // Each kept name is the longest prefix of at most 15 bytes that ends on a UTF-8 character
    // boundary. "Spiel-Thread " is 13 bytes; adding ä makes 15, and ö would need 17.
    const NameCase cases[] = {
        {"Game Thread", "Game Thread"},
        {"Lumira Workload", "Lumira Workload"},           // exactly 15 bytes
        {"Lumira Stream Worker", "Lumira Stream W"},
        {"Spiel-Thread \xC3\xA4\xC3\xB6", "Spiel-Thread \xC3\xA4"}, // 'ö' would be split
        {"", ""},
    };
    for (const NameCase& c : cases) {
        std::string seen;
        std::thread([&] {
            platform::set_current_thread_name(c.given);
            seen = platform::current_thread_name();
        }).join();
        EXPECT_EQ(seen, c.kept) << c.given;
    }
}

TEST(PlatformThreads, LoweringThePriorityAppliesToTheCallingThreadOnly) {
    errno = 0;
    // On Linux, getpriority with a thread id reads that one thread's nice value.
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    int inside = 0;
    bool accepted = false;
    std::thread([&] {
        accepted = platform::set_current_thread_priority(-1);
        inside = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    }).join();
    ASSERT_TRUE(accepted);
    // Priority -1 is expected to raise the nice value by 5, capped at 19. For example, 0 becomes 5
    // and 17 becomes 19.
    EXPECT_EQ(inside, before + 5 > 19 ? 19 : before + 5);
    // The calling test thread's nice value must be unchanged.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), before);
}

} // namespace
