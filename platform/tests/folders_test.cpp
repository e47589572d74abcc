/*
 * Tests the folder helpers and open_in_shell. Each test gets its own scratch folder under the temp
 * directory, named from the process id and the test name, and the folder is removed afterwards.
 * The tests change HOME, XDG_DATA_HOME and PATH with setenv, and those changes stay in the process
 * for the tests that follow.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class PlatformFolders : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("platform_folders_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a folder left by an earlier run with the same pid and test name, so each test
        // starts empty.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(PlatformFolders, ApplicationDataFolderFollowsTheXdgRules) {
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(platform::application_data_folder("Tessark"), fs::path("/data/home/Tessark"));
    // A relative XDG_DATA_HOME must be ignored, which falls back to HOME/.local/share just as an
    // unset one does.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(platform::application_data_folder("Tessark"), fs::path("/home/player/.local/share/Tessark"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::application_data_folder("Tessark"), fs::path("/home/player/.local/share/Tessark"));
}

TEST_F(PlatformFolders, ExecutablePathIsThisProgram) {
    const fs::path path = platform::executable_path();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "platform_tests");
}

TEST_F(PlatformFolders, OpenInShellPassesTheTextAsOneArgumentWithoutAShell) {
    // A stand-in opener on PATH records the arguments it was given.
    const fs::path record = folder_ / "record.txt";
    const fs::path opener = folder_ / "xdg-open";
    {
        std::ofstream script(opener);
        // The script writes the argument count and the first argument to a .part file, then
        // renames it. The polling loop therefore sees the record only once it is complete.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << record.string() << ".part\"\nmv \""
               << record.string() << ".part\" \"" << record.string() << "\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // Putting the scratch folder first makes this script the xdg-open that is found. /usr/bin:/bin
    // is used when PATH is unset.
    setenv("PATH", (folder_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);

    // The spaces and the semicolon would split the text and run touch if a shell parsed it. The
    // expected record "1|" + target proves it arrived as one argument, and no injected file may
    // appear.
    const std::string target = "/tmp/a folder; touch " + (folder_ / "injected").string();
    ASSERT_TRUE(platform::open_in_shell(target));
    // The opener may run after open_in_shell returns, so the test polls for the record for up to
    // 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|" + target);
    EXPECT_FALSE(fs::exists(folder_ / "injected"));
}

TEST_F(PlatformFolders, OpenInShellFailsWithoutAnOpener) {
    // With PATH holding only the empty scratch folder, no opener can be found and the call must
    // report failure.
    setenv("PATH", folder_.c_str(), 1);
    EXPECT_FALSE(platform::open_in_shell("/tmp"));
}

} // namespace
