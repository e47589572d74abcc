// Starting a game from the command line. The game status is process-wide: each case that
// may start the game sets it back to Waiting first.
#include "tivra_test/runtime_fixture.hpp"
#include "tivra/command_line.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_facade.hpp"

#include <gtest/gtest.h>
#include <xxhash.h>

namespace {

// Eight bytes whose XXH3 digest is registered for the game "cl"; written as the stored copy, they
// make "cl" the one game that counts as valid.
const std::vector<uint8_t> image = {0x80, 0x37, 0x12, 0x40, 1, 2, 3, 4};

class CommandLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tivra::GameEntry game{};
        // The digest is taken over the same bytes written below, so check_stored_roms accepts the
        // stored copy.
        game.image_digest = XXH3_64bits(image.data(), image.size());
        game.display_name = "Tessark";
        game.game_id = "cl.n64.us";
        game.mod_game_id = "cl";
        tivra::register_game(game);
        // The valid set is filled once: with a stored copy present.
        tivra_test::ConfigFolder folder;
        // The copy is named from game_id plus ".z64" and written while the temporary folder still
        // exists, so check_stored_roms finds it.
        tivra_test::write_bytes(folder.path() / "cl.n64.us.z64", image);
        tivra::check_stored_roms();
        // The second game is registered only after the check, so it never joins the valid set;
        // that is why the listing marks it "(No ROM)".
        game.image_digest = 1;
        game.display_name = "Other";
        game.game_id = "other.game";
        game.mod_game_id = "other";
        tivra::register_game(game);
    }

    // SetUp runs once per test, not once per case, so every case in the problem loop relies on
    // none of the earlier cases starting a game.
    void SetUp() override { tivra::game_status.store(tivra::GameStatus::Waiting); }

    // What the arguments print; whether they started a game.
    std::string run(std::vector<const char*> arguments) {
        // argv[0] is the program name, so the options given by each case begin at index 1, as in a
        // real process.
        arguments.insert(arguments.begin(), "program");
        ::testing::internal::CaptureStderr();
        tivra::parse_command_line(static_cast<int>(arguments.size()), arguments.data());
        return ::testing::internal::GetCapturedStderr();
    }

    static bool has_line(const std::string& output, const std::string& line) {
        // The trailing newline means the expected text must end a printed line, so an expected
        // line that is only the start of a longer printed line does not match.
        return output.find(line + "\n") != std::string::npos;
    }
};

TEST_F(CommandLine, AValidGameStartsInThePlainMode) {
    tivra_test::ConfigFolder folder;
    tivra::mods::init_mods_folder(); // the start records the mode in the mod list
    // Empty output means no error path ran; the game is named by its mod_game_id "cl", yet the
    // current id reads back as the full game_id.
    EXPECT_EQ(run({"--verbose", "--game", "cl"}), "");
    EXPECT_TRUE(tivra::is_game_started());
    EXPECT_EQ(tivra::get_current_game_id(), "cl.n64.us");
    EXPECT_EQ(tivra::get_current_game_mode(), "");
}

TEST_F(CommandLine, ProblemsPrintTheChoicesAndStartNothing) {
    const std::string list = "Possible options are:\n";
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> lines;
    };
    // Only mod_game_ids are accepted, so "cl.n64.us" is unknown; "other" is known but has no valid
    // ROM, so two lines are printed.
    const std::vector<Case> cases = {
        {{"--game"}, {"No argument was specified for the game. Possible options are:", "\"cl\" (Tessark)",
                      "\"other\" (Other) (No ROM)"}},
        {{"--game", "cl.n64.us"}, {"Game \"cl.n64.us\" is not available. Possible options are:"}},
        {{"--game", "other"},
         {"Game \"other\" does not have a valid ROM. Please select a ROM on the launcher first.",
          "Game \"other\" is not available. Possible options are:"}},
        {{"--game", "cl", "--game-mode"}, {"No argument was specified for the game mode. Possible options are:"}},
        {{"--game", "cl", "--game-mode", "nomod"},
         {"Game mode \"nomod\" is not available. Possible options are:"}},
        {{"--game-mode"},
         {"No argument was specified for the game mode. The game must be specified first to show the options."}},
    };
    for (const Case& c : cases) {
        const std::string output = run(c.arguments);
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(has_line(output, line)) << output;
        }
        EXPECT_FALSE(tivra::is_game_started()) << output;
    }
    // A mode given without any game prints nothing and starts nothing.
    EXPECT_EQ(run({"--game-mode", "x"}), "");
    EXPECT_FALSE(tivra::is_game_started());
}

} // namespace
