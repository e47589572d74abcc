// The save thread: coalesced writes, file switches that keep every change in the file that
// was current when it was made, and a switch after the thread ended. The exit flag that
// ends the thread is final, so this program runs one scenario.
#include "tivra_test/runtime_fixture.hpp"
#include "sorvane/guest_memory.hpp"
#include "tivra/game_status.hpp"
#include "tivra/running_game.hpp"
#include "tivra/saves.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Polls until the condition holds; the save thread writes about 10 ms after a change.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool eventually_holds(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return eventually([&] { return tivra_test::file_bytes(path) == bytes; });
}

TEST(SaveThread, WritesChangesToTheFileThatWasCurrent) {
    tivra_test::ConfigFolder folder;
    tivra_test::EmulatedMemory memory;
    uint8_t* rdram = memory.rdram();
    ASSERT_NE(rdram, nullptr);
    tivra::GameEntry game{};
    game.game_id = "save.game";
    game.display_name = "Save game";
    tivra::register_game(game);
    tivra::set_running_game(tivra::find_game("save.game"));
    tivra::set_save_type(tivra::SaveType::Eeprom4K);
    tivra::init_saves(rdram);
    const fs::path game_save = folder.path() / "saves" / "save.game.bin";
    EXPECT_FALSE(fs::exists(game_save)); // nothing is written before a change

    // 200 changes in a row: written at least twice, so the first write became the backup.
    std::vector<uint8_t> expected(512, 0);
    for (uint32_t i = 0; i < 200; i++) {
        sorvane::store_byte(rdram, 0x80100000u, static_cast<uint8_t>(i));
        tivra::save_write(rdram, 0x80100000u, i, 1);
        expected[i] = static_cast<uint8_t>(i);
    }
    ASSERT_TRUE(eventually_holds(game_save, expected));
    EXPECT_TRUE(eventually([&] { return fs::exists(fs::path(game_save) += ".bak"); }));

    // A mod switches twice; each change lands in the file current when it was made.
    sorvane::store_byte(rdram, 0x80100000u, 0xA1);
    tivra::save_write(rdram, 0x80100000u, 300, 1);
    ASSERT_TRUE(tivra::change_save_file("some_mod", "first"));
    std::vector<uint8_t> first(512, 0);
    EXPECT_TRUE(eventually_holds(game_save, [&] {
        std::vector<uint8_t> bytes = expected;
        bytes[300] = 0xA1;
        return bytes;
    }()));
    sorvane::store_byte(rdram, 0x80100000u, 0xB2);
    tivra::save_write(rdram, 0x80100000u, 0, 1);
    first[0] = 0xB2;
    ASSERT_TRUE(tivra::change_save_file("some_mod", "second"));
    EXPECT_TRUE(eventually_holds(folder.path() / "saves" / "some_mod" / "first.bin", first));
    ASSERT_TRUE(tivra::change_save_file("some_mod", "first"));
    std::vector<uint8_t> back(512);
    tivra::save_read(rdram, 0x80200000u, 0, 512);
    for (uint32_t i = 0; i < 512; i++) {
        back[i] = sorvane::load_byte(rdram, 0x80200000u + i);
    }
    EXPECT_EQ(back, first);

    // The thread ends with the exit flag; a later switch does not wait for it.
    tivra::request_exit();
    tivra::join_save_thread();
    EXPECT_TRUE(tivra::change_save_file("some_mod", "second"));
}

} // namespace
