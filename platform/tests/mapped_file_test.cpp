/*
 * Tests MappedFile on files written to the temp directory. The mapped bytes must equal the file,
 * including an embedded NUL. Lock and unlock must be callable, and a move must leave the source
 * closed. An empty file opens with size 0, while a missing path or a folder fails to open and to
 * lock.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <utility>

namespace {

namespace fs = std::filesystem;

fs::path write_file(const std::string& name, const std::string& bytes) {
    // The pid in the name keeps concurrent test processes from writing the same file.
    const fs::path path = fs::temp_directory_path() / ("platform_mapped_" + std::to_string(::getpid()) + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(PlatformMappedFile, MapsTheWholeFileReadOnly) {
    // The explicit length 13 keeps the NUL and the bytes after it; the literal alone would end at
    // the NUL.
    const fs::path path = write_file("data", std::string("tessark\0image", 13));
    platform::MappedFile file(path);
    ASSERT_TRUE(file.is_open());
    ASSERT_EQ(file.size(), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), std::string("tessark\0image", 13));
    // Locking may be refused by the memory-lock limit; unlocking is always safe.
    file.lock();
    file.unlock();

    platform::MappedFile moved = std::move(file);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(moved.size(), 13u);
    EXPECT_EQ(moved.data()[0], 't');
    fs::remove(path);
}

TEST(PlatformMappedFile, EmptyMissingAndFolderPaths) {
    const fs::path empty = write_file("empty", "");
    platform::MappedFile empty_file(empty);
    EXPECT_TRUE(empty_file.is_open());
    EXPECT_EQ(empty_file.size(), 0u);
    // Locking an empty mapping is expected to succeed, unlike locking a folder that failed to
    // open.
    EXPECT_TRUE(empty_file.lock());
    fs::remove(empty);

    EXPECT_FALSE(platform::MappedFile("/nonexistent/file.z64").is_open());
    platform::MappedFile folder(fs::temp_directory_path());
    EXPECT_FALSE(folder.is_open());
    EXPECT_FALSE(folder.lock());
}

} // namespace
