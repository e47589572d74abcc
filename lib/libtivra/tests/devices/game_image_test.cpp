// Choosing a game image: byte orders, identity, the stored copy and its checks.
#include "tivra_test/runtime_fixture.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/game_image.hpp"

#include <tivra_test/allocation_probe.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xxhash.h>

namespace {

namespace fs = std::filesystem;
using tivra::RomSelectResult;

// A small image in the console's byte order with its header name at 0x20.
std::vector<uint8_t> native_image() {
    // Filling with i * 7 truncated to a byte gives varied content; for example, byte 5 is 35
    // (0x23).
    std::vector<uint8_t> image(0x400);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<uint8_t>(i * 7);
    }
    // The test cases show that these four leading bytes alone pass the image check: four of them
    // give WrongGame, while other bytes give NotAnImage.
    const uint8_t magic[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(magic), std::end(magic), image.begin());
    const std::string name = "TESSARK";
    // Overwrites bytes 0x20 to 0x26 with the seven letters; byte 0x27 keeps its filler value.
    std::copy(name.begin(), name.end(), image.begin() + 0x20);
    return image;
}

// Takes the image by value, so the caller's vector is untouched; the tests use swap codes 0, 1 and
// 3.
std::vector<uint8_t> reordered(std::vector<uint8_t> image, uint32_t swap) {
    tivra::fix_rom_byte_order(image, swap);
    return image;
}

class GameImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tivra::GameEntry game{};
        // The digest is taken over the native order, so a reordered input can only be Accepted
        // after it is converted back.
        game.image_digest = XXH3_64bits(native_image().data(), native_image().size());
        game.header_name = "TESSARK";
        game.display_name = "Tessark";
        game.game_id = "tk.n64.us";
        tivra::register_game(game);
        // The struct is reused, so this entry keeps the same digest and display name but has an
        // empty header name; with it, other_game gets WrongVersion rather than WrongGame.
        game.game_id = "noname.game";
        game.header_name = "";
        tivra::register_game(game);
    }

    // Each call overwrites chosen.z64, so every case selects only its own bytes.
    RomSelectResult select(const std::vector<uint8_t>& bytes, const std::string& game_id = "tk.n64.us") {
        const fs::path chosen = folder.path() / "chosen.z64";
        tivra_test::write_bytes(chosen, bytes);
        return tivra::select_rom(chosen, game_id);
    }

    fs::path stored() const { return folder.path() / "tk.n64.us.z64"; }

    // gtest builds a new fixture for each test, so each test gets a fresh folder.
    tivra_test::ConfigFolder folder;
};

TEST_F(GameImage, EveryByteOrderOfTheRightImageIsStoredNatively) {
    for (uint32_t swap : {0u, 1u, 3u}) {
        // Removing the copy first ensures the comparison checks the file that this selection
        // wrote.
        fs::remove(stored());
        EXPECT_EQ(select(reordered(native_image(), swap)), RomSelectResult::Accepted) << swap;
        EXPECT_EQ(tivra_test::file_bytes(stored()), native_image()) << swap;
    }
    EXPECT_EQ(tivra::detect_rom_byte_order(reordered(native_image(), 1)), tivra::RomByteOrder::Swapped16);
    EXPECT_EQ(tivra::detect_rom_byte_order(reordered(native_image(), 3)), tivra::RomByteOrder::Swapped32);
}

TEST_F(GameImage, WrongFilesGetTheirOwnResult) {
    std::vector<uint8_t> other_version = native_image();
    // Flipping the lowest bit of the last byte leaves the header name intact but changes the
    // digest, which gives WrongVersion.
    other_version.back() ^= 1;
    std::vector<uint8_t> other_game = other_version;
    // Changing the second header letter gives WrongGame, even though the digest also differs.
    other_game[0x21] = 'X';
    // 34 bytes: the header area at 0x20 holds only "TE", two of the seven letters.
    const std::vector<uint8_t> magic_only = {0x80, 0x37, 0x12, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'E'};
    struct Case {
        std::vector<uint8_t> bytes;
        std::string game_id;
        RomSelectResult expected;
    };
    // An empty file counts as FailedToOpen, like a missing one; an unregistered id gives
    // UnknownGame even for the right bytes.
    const std::vector<Case> cases = {
        {{}, "tk.n64.us", RomSelectResult::FailedToOpen},
        {{0x80, 0x37}, "tk.n64.us", RomSelectResult::NotAnImage},
        {{1, 2, 3, 4, 5}, "tk.n64.us", RomSelectResult::NotAnImage},
        {other_version, "tk.n64.us", RomSelectResult::WrongVersion},
        {other_game, "tk.n64.us", RomSelectResult::WrongGame},
        // Shorter than the header name: compared only within the image.
        {magic_only, "tk.n64.us", RomSelectResult::WrongGame},
        {{0x80, 0x37, 0x12, 0x40}, "tk.n64.us", RomSelectResult::WrongGame},
        {other_game, "noname.game", RomSelectResult::WrongVersion},
        {native_image(), "not.registered", RomSelectResult::UnknownGame},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(select(cases[i].bytes, cases[i].game_id), cases[i].expected) << i;
    }
    // No refused case left a stored copy behind.
    EXPECT_FALSE(fs::exists(stored()));
    EXPECT_EQ(tivra::select_rom(folder.path() / "missing.z64", "tk.n64.us"), RomSelectResult::FailedToOpen);
}

using HostileGameImage = GameImage;

// What cannot be a cartridge is refused from the file's status, before anything is read:
// a pipe never blocks the choice and a huge file is never loaded.
TEST_F(HostileGameImage, NonRegularAndOversizedFilesAreRefusedUnread) {
    // The size is (64 << 20) + 4 = 67108868 bytes, four bytes past the 64 MiB limit in the
    // message.
    const fs::path oversized = folder.path() / "huge.z64";
    tivra_test::write_bytes(oversized, native_image());
    fs::resize_file(oversized, (uint64_t{64} << 20) + 4); // sparse: no disk used
    const fs::path pipe = folder.path() / "pipe.z64";
    // Opening a FIFO for reading blocks while it has no writer, so the refusal has to come from
    // the file status.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path subfolder = folder.path() / "folder.z64";
    fs::create_directory(subfolder);
    struct Case {
        fs::path path;
        const char* message;
    };
    const Case cases[] = {
        {oversized, "is larger than 64 MiB"},
        {pipe, "is not a regular file"},
        {subfolder, "is not a regular file"},
    };
    for (const Case& c : cases) {
        // Resetting before each case makes the allocation bound measure only this select_rom call;
        // a bound under 1 MiB shows the 64 MiB file was never read into memory.
        tivra::testing::reset_largest_allocation();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(tivra::select_rom(c.path, "tk.n64.us"), RomSelectResult::FailedToOpen) << c.path;
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(c.message));
        EXPECT_LT(tivra::testing::largest_allocation(), size_t(1) << 20) << c.path;
    }
    EXPECT_FALSE(fs::exists(stored()));
}

TEST_F(GameImage, AStoredCopyThatCannotBeWrittenIsAFailure) {
    const fs::path chosen = folder.path() / "chosen.z64";
    tivra_test::write_bytes(chosen, native_image());
    // An empty regular file is written where the configuration path needs a folder, so the stored
    // copy cannot be created, although the image itself is accepted.
    tivra_test::write_bytes(folder.path() / "file", {});
    tivra::register_config_path(folder.path() / "file" / "config");
    EXPECT_EQ(tivra::select_rom(chosen, "tk.n64.us"), RomSelectResult::FailedToStore);
}

TEST_F(GameImage, StoredCopiesAreCheckedAtStartAndAtGameStart) {
    // Before any selection there is no stored copy to load.
    EXPECT_FALSE(tivra::load_stored_rom("tk.n64.us"));
    ASSERT_EQ(select(native_image()), RomSelectResult::Accepted);
    // The result of find_game is dereferenced directly; this relies on SetUpTestSuite having
    // registered the id.
    EXPECT_TRUE(tivra::check_stored_rom(*tivra::find_game("tk.n64.us")));
    ASSERT_TRUE(tivra::load_stored_rom("tk.n64.us"));
    EXPECT_EQ(tivra::get_rom().size(), native_image().size());
    EXPECT_TRUE(std::equal(tivra::get_rom().begin(), tivra::get_rom().end(), native_image().begin()));

    std::vector<uint8_t> altered = native_image();
    // Byte 0x300 lies past the header, so only the digest no longer matches; the failed check also
    // deletes the file.
    altered[0x300] ^= 0xFF;
    tivra_test::write_bytes(stored(), altered);
    EXPECT_FALSE(tivra::check_stored_rom(*tivra::find_game("tk.n64.us")));
    EXPECT_FALSE(fs::exists(stored()));
    EXPECT_FALSE(tivra::load_stored_rom("not.registered"));
}

// The valid set is filled once per process.
TEST_F(GameImage, ValidGamesAreThoseWithAGoodStoredCopy) {
    ASSERT_EQ(select(native_image()), RomSelectResult::Accepted);
    // A three-byte file under the second game's name is rejected by the check and removed.
    tivra_test::write_bytes(folder.path() / "noname.game.z64", {1, 2, 3});
    tivra::check_stored_roms();
    EXPECT_TRUE(tivra::is_rom_valid("tk.n64.us"));
    EXPECT_FALSE(tivra::is_rom_valid("noname.game"));
    EXPECT_FALSE(fs::exists(folder.path() / "noname.game.z64"));
}

} // namespace
