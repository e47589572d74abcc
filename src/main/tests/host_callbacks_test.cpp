// The small host callbacks: console thread names, the microcode lookup, and the UI theme
// as a UI would receive it.
#include "tivra/program/code_registration.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/ui_shell.hpp"

#include "rsp/aspMain.hpp"
#include "sorvane/threads.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace tivra::program {
namespace {

// Builds a zeroed 0x30-byte thread record with only the id and priority written at their field
// offsets, then asks for its name.
std::string thread_name(int32_t id, int32_t priority) {
    uint8_t record[0x30]{};
    std::memcpy(record + sorvane::thread_field::id, &id, sizeof(id));
    std::memcpy(record + sorvane::thread_field::priority, &priority, sizeof(priority));
    return name_game_thread(record);
}

TEST(GameThreadNames, FollowTheThreadIdAndForIdZeroThePriority) {
    struct Case {
        int32_t id;
        int32_t priority;
        const char* name;
    };
    // Only id 0 is named by priority, with 80 and 150 named and others printed as the number; ids
    // 1 to 8 have fixed names; any other id, negatives and INT32_MIN included, prints in decimal
    // whatever the priority.
    const Case cases[] = {
        {0, 80, "[Game] VIMGR"},  {0, 150, "[Game] PIMGR"}, {0, 10, "[Game] 0"},      {1, 10, "[Game] THREAD1"},
        {2, 10, "[Game] DEFRAG"}, {3, 10, "[Game] THREAD3"}, {4, 10, "[Game] AUDIO"}, {5, 10, "[Game] SCHED"},
        {6, 10, "[Game] MAIN"},   {7, 10, "[Game] CONT"},   {8, 150, "[Game] RUMBLE"}, {9, 10, "[Game] 9"},
        {12, 80, "[Game] 12"},    {-1, 10, "[Game] -1"},    {INT32_MIN, 10, "[Game] -2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thread_name(c.id, c.priority), c.name) << c.id << "/" << c.priority;
    }
}

TEST(MicrocodeLookup, GivesTheAudioMicrocodeForAudioTasksAndNothingElse) {
    sorvane::OSTask task{};
    task.type = sorvane::task_type_audio;
    EXPECT_EQ(get_rsp_microcode(&task), aspMain);
    task.type = sorvane::task_type_graphics;
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_rsp_microcode(&task), nullptr);
    // A non-audio task gets null and its type is written to standard error; the graphics type
    // prints as 1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown task: 1\n");
}

// Records what set_ui_theme sends through the shell hooks, keyed by colour index or typography
// preset.
struct ThemeRecord {
    std::map<uint32_t, ui_shell::Color> colors;
    std::array<float, 3> radii{};
    std::map<uint32_t, ui_shell::Typography> typography;
};

// A static reached through a function, since the hook lambdas below capture nothing.
ThemeRecord& theme() {
    static ThemeRecord record;
    return record;
}

TEST(UiTheme, ReachesTheUiThroughTheShell) {
    // The previous shell is saved so it can be restored right after set_ui_theme, with no
    // assertion in between that could skip the restore.
    const ui_shell::Shell previous = ui_shell::shell();
    ui_shell::Shell shell;
    shell.set_color = [](uint32_t index, ui_shell::Color color) { theme().colors[index] = color; };
    shell.set_corner_radii = [](const std::array<float, 3>& radii) { theme().radii = radii; };
    shell.set_typography = [](uint32_t preset, ui_shell::Typography t) { theme().typography[preset] = t; };
    ui_shell::set_shell(shell);
    set_ui_theme();
    ui_shell::set_shell(previous);

    const ThemeRecord& got = theme();
    // Everything but the elevated colours (60-63) and the player colours (85-92).
    EXPECT_EQ(got.colors.size(), 81u);
    // Only the elevated indices and player index 85 are checked as absent; 92 appears here too.
    for (uint32_t kept : {60u, 61u, 62u, 63u, 85u, 92u}) {
        EXPECT_FALSE(got.colors.contains(kept)) << kept;
    }
    const std::map<uint32_t, ui_shell::Color> samples = {
        {0, {10, 10, 11, 255}},    {10, {255, 255, 255, 153}}, {11, {242, 242, 242, 13}}, {15, {242, 242, 242, 204}},
        {16, {226, 226, 226, 255}}, {19, {29, 93, 226, 13}},   {23, {29, 93, 226, 204}},  {47, {255, 53, 31, 204}},
        {55, {40, 238, 32, 204}},   {59, {255, 255, 255, 153}}, {64, {0, 0, 0, 0}},       {65, {51, 51, 255, 255}},
        {72, {51, 51, 255, 204}},   {78, {255, 255, 255, 204}}, {79, {13, 13, 13, 255}},  {84, {229, 229, 229, 255}},
    };
    for (const auto& [index, color] : samples) {
        ASSERT_TRUE(got.colors.contains(index)) << index;
        EXPECT_EQ(got.colors.at(index), color) << index;
    }
    // Small, medium and large corner radii of 12, 18 and 24.
    EXPECT_EQ(got.radii, (std::array<float, 3>{12, 18, 24}));
    ASSERT_EQ(got.typography.size(), 8u);
    // Fields are size, letter spacing factor, weight and italic: preset 0 is 68, 0.01, 700,
    // upright.
    EXPECT_EQ(got.typography.at(0), (ui_shell::Typography{68, 0.01f, 700, false}));
    EXPECT_EQ(got.typography.at(7), (ui_shell::Typography{20, 0.0f, 400, false}));
}

} // namespace
} // namespace tivra::program
