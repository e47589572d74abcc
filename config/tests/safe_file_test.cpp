/*
 * Tests the platform's safe-file helpers. is_plain_file_name accepts only single path components,
 * and write_file_with_backup writes through a ".temp" file and keeps the previous content as
 * ".bak". read_file_with_backup offers the file and then its backup to a validator. The failure
 * tests place a symlink to /dev/full or directories at the temporary and backup paths to make
 * single steps fail, then check that the file and backup are unchanged.
 */
#include "test_folder.hpp"

#include <platform/safe_file.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

using tivra::config::testing::TestFolder;

TEST(SafeFile, PlainFileNames) {
    // Dots inside a name and non-ASCII bytes are accepted.
    for (const char* name : {"general", "my.mod", "..mod", "mod..", "a b", "\xC3\xA9"}) {
        EXPECT_TRUE(is_plain_file_name(name)) << name;
    }
    // Empty names, "." and "..", and any forward or back slash are rejected.
    for (std::string_view name : {"", ".", "..", "a/b", "/abs", "../up", "a\\b", "C:\\x"}) {
        EXPECT_FALSE(is_plain_file_name(name)) << name;
    }
    // The explicit length keeps the embedded NUL in the view; the name must be rejected for it.
    EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b", 3)));
}

TEST(SafeFile, ReplacesTheFileAndKeepsThePreviousContentAsBackup) {
    TestFolder folder;
    const auto path = folder.path() / "save.bin";
    // The explicit length of 9 keeps the NUL byte, so the content is checked byte for byte. No
    // backup exists after the first write because no earlier file existed.
    ASSERT_TRUE(write_file_with_backup(path, std::string("first\0one", 9)));
    EXPECT_EQ(folder.read("save.bin"), std::string("first\0one", 9));
    EXPECT_FALSE(folder.exists("save.bin.bak"));
    ASSERT_TRUE(write_file_with_backup(path, "second"));
    ASSERT_TRUE(write_file_with_backup(path, "third"));
    EXPECT_EQ(folder.read("save.bin"), "third");
    // The backup holds only the content just before the latest write; "first" is gone after the
    // third write.
    EXPECT_EQ(folder.read("save.bin.bak"), "second");
    EXPECT_FALSE(folder.exists("save.bin.temp"));
}

TEST(SafeFile, ReaderFallsBackToTheBackup) {
    TestFolder folder;
    const auto path = folder.path() / "mods.json";
    auto accept_valid = [](std::string_view content, const std::filesystem::path&) { return content == "valid"; };
    // With neither the file nor its backup present, the result is None.
    EXPECT_EQ(read_file_with_backup(path, accept_valid), ReadSource::None);
    folder.write("mods.json.bak", "valid");
    EXPECT_EQ(read_file_with_backup(path, accept_valid), ReadSource::Backup);
    folder.write("mods.json", "broken");
    std::vector<std::filesystem::path> offered;
    auto record = [&](std::string_view content, const std::filesystem::path& from) {
        offered.push_back(from);
        return content == "valid";
    };
    EXPECT_EQ(read_file_with_backup(path, record), ReadSource::Backup);
    // The broken main file is offered first, then the backup path.
    EXPECT_EQ(offered, (std::vector<std::filesystem::path>{path, backup_file_path(path)}));
    folder.write("mods.json", "valid");
    EXPECT_EQ(read_file_with_backup(path, accept_valid), ReadSource::File);
}

TEST(SafeFile, FailedStepsLeaveTheFileAndBackupIntact) {
    TestFolder folder;
    const auto path = folder.path() / "controls.json";
    ASSERT_TRUE(write_file_with_backup(path, "old"));
    ASSERT_TRUE(write_file_with_backup(path, "current"));

    std::string error;
    // Writes into the temporary path land on /dev/full and fail with "no space". symlink_status
    // checks that the link itself was removed, not its target.
    std::filesystem::create_symlink("/dev/full", temporary_file_path(path));
    EXPECT_FALSE(write_file_with_backup(path, "new", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary_file_path(path))));

    // A directory at the temporary path makes creating the temporary file fail.
    std::filesystem::create_directory(temporary_file_path(path));
    EXPECT_FALSE(write_file_with_backup(path, "new", &error));
    EXPECT_NE(error.find("Cannot create"), std::string::npos) << error;
    std::filesystem::remove(temporary_file_path(path));

    EXPECT_EQ(folder.read("controls.json"), "current");
    EXPECT_EQ(folder.read("controls.json.bak"), "old");
}

TEST(SafeFile, FailedBackupLeavesTheFileAndRemovesTheTemporary) {
    TestFolder folder;
    const auto path = folder.path() / "general.json";
    ASSERT_TRUE(write_file_with_backup(path, "current"));
    // A non-empty directory at the backup path blocks moving the current file to ".bak". The main
    // file must stay as it was and the temporary file must be removed.
    std::filesystem::create_directories(backup_file_path(path) / "occupied");
    std::string error;
    EXPECT_FALSE(write_file_with_backup(path, "new", &error));
    EXPECT_NE(error.find("backup"), std::string::npos) << error;
    EXPECT_EQ(folder.read("general.json"), "current");
    EXPECT_FALSE(folder.exists("general.json.temp"));
}

} // namespace
} // namespace platform
