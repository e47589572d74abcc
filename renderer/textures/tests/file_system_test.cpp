/*
 * Tests the two FileSystem implementations and ReplacementDatabase::resolvePaths over them. The
 * directory tests check that walking and every lookup stay inside the root, through symlinks and
 * "..", and that load succeeds only for the exact file size. The zip tests check indexing of an
 * inner folder, backslash names, which compression methods are listed, case-sensitive lookups and
 * CRC failures. The ReplacementResolution fixture rebuilds the database and clears its output maps
 * on each resolve. Its tests then check extension order, name keys per autoPath, operation and
 * shift filters, and streamed paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lumira/textures/file_system.h"
#include "lumira/textures/replacement_database.h"
#include "pack_fixture.h"

namespace Lumira {
namespace {

using test::TempFolder;
using zip::test::bytes_of;
using zip::test::write_zip;

// Collects the walk into a sorted set, so comparisons ignore walk order.
std::set<std::string> listFiles(const FileSystem& fileSystem) {
    std::set<std::string> files;
    for (FileSystemIterator it = fileSystem.begin(); !(it == fileSystem.end()); ++it) {
        files.insert(*it);
    }
    return files;
}

// Sizes the buffer from getSize. An absent or empty file gives size 0 and an empty result without
// calling load, and a failed load also gives an empty result.
std::vector<uint8_t> loadWhole(const FileSystem& fileSystem, const std::string& path) {
    std::vector<uint8_t> bytes(fileSystem.getSize(path));
    if (bytes.empty() || !fileSystem.load(path, bytes.data(), bytes.size())) {
        return {};
    }
    return bytes;
}

TEST(FileSystemDirectory, WalksAndReadsFilesBelowItsRootOnly) {
    TempFolder folder;
    folder.write("pack/lumira.json", "{}");
    folder.write("pack/ui/button.png", "png!");
    folder.write("outside.png", "secret");
    std::filesystem::create_directories(folder.path() / "pack/empty");
    // A symlink to a file outside the root and a symlink back to the root itself must be neither
    // listed nor followed. The empty folder must not appear either, since only files are listed.
    std::filesystem::create_symlink(folder.path() / "outside.png", folder.path() / "pack/link.png");
    std::filesystem::create_directory_symlink(folder.path(), folder.path() / "pack/loop");

    const FileSystemDirectory pack(folder.path() / "pack");
    EXPECT_EQ(listFiles(pack), (std::set<std::string>{"lumira.json", "ui/button.png"}));
    EXPECT_EQ(loadWhole(pack, "ui/button.png"), bytes_of("png!"));
    // Backslashes are accepted as separators when reading.
    EXPECT_EQ(loadWhole(pack, "ui\\button.png"), bytes_of("png!"));
    EXPECT_EQ(pack.makeCanonical("ui/./button.png"), "ui/button.png");

    // Each of these points outside the root or at nothing: parent steps, an absolute path, the two
    // symlinks and the empty path. All must be refused, and the 0xEE fill checks that a refused
    // load leaves the buffer untouched.
    const std::string escapes[] = {"../outside.png", "ui/../../outside.png", (folder.path() / "outside.png").string(),
                                   "link.png", "loop/outside.png", ""};
    for (const std::string& escape : escapes) {
        SCOPED_TRACE(escape);
        EXPECT_FALSE(pack.exists(escape));
        EXPECT_EQ(pack.getSize(escape), 0u);
        EXPECT_EQ(pack.makeCanonical(escape), "");
        std::vector<uint8_t> buffer(6, 0xEE);
        EXPECT_FALSE(pack.load(escape, buffer.data(), buffer.size()));
        EXPECT_EQ(buffer, std::vector<uint8_t>(6, 0xEE));
    }
    // A folder does not count as existing; exists answers for files only.
    EXPECT_FALSE(pack.exists("ui"));
}

TEST(FileSystemDirectory, LoadNeedsTheExactSize) {
    TempFolder folder;
    folder.write("a.png", "1234");
    const FileSystemDirectory pack(folder.path());
    std::vector<uint8_t> buffer(5, 0xEE);
    // A file shorter than the buffer would leave stale bytes behind: a failure, not success.
    EXPECT_FALSE(pack.load("a.png", buffer.data(), 5));
    // A buffer shorter than the file fails too; only the exact size succeeds.
    EXPECT_FALSE(pack.load("a.png", buffer.data(), 3));
    EXPECT_TRUE(pack.load("a.png", buffer.data(), 4));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), bytes_of("1234"));
}

TEST(FileSystemDirectory, MissingRootThrowsOnWalk) {
    const FileSystemDirectory pack("/nonexistent/lumira/pack");
    // Constructing with a missing root does not throw; the error surfaces at begin as
    // filesystem_error.
    EXPECT_THROW(pack.begin(), std::filesystem::filesystem_error);
}

TEST(FileSystemZip, IndexesAnInnerFolderAndSupportedMethods) {
    TempFolder folder;
    std::vector<uint8_t> big(3000);
    // Varied bytes, so the compressed entries are not a single repeated value.
    for (size_t i = 0; i < big.size(); i++) {
        big[i] = uint8_t(i * 7 / 5);
    }
    // The third field of each entry is its compression method: stored (0), deflate (8), 93 and 12.
    // The folder entry, the entry outside "pack" and the method-12 entry are expected to be left
    // out of the inner index.
    const auto archive = folder.write("pack.vud", write_zip({
                                                      {"pack/lumira.json", bytes_of("{}"), 0},
                                                      {"pack/", {}, 0},
                                                      {"pack\\ui\\a.png", big, 8},
                                                      {"pack/b.dds", big, 93},
                                                      {"pack/c.png", bytes_of("bzip2"), 12},
                                                      {"other/d.png", bytes_of("x"), 0},
                                                  }));

    const auto inner = FileSystemZip::create(archive, "pack");
    ASSERT_NE(inner, nullptr);
    // The "pack/" prefix is removed, and the backslash name reads as ui/a.png.
    EXPECT_EQ(listFiles(*inner), (std::set<std::string>{"lumira.json", "ui/a.png", "b.dds"}));
    EXPECT_EQ(loadWhole(*inner, "ui/a.png"), big);
    EXPECT_EQ(loadWhole(*inner, "b.dds"), big);
    EXPECT_FALSE(inner->exists("c.png"));
    EXPECT_FALSE(inner->exists("UI/a.png"));
    // Lookups are case-sensitive, and makeCanonical returns this path unchanged even though no
    // such file exists.
    EXPECT_EQ(inner->makeCanonical("UI/A.png"), "UI/A.png");

    std::vector<uint8_t> buffer(big.size() - 1, 0xEE);
    // One byte short: the load fails and leaves the buffer as it was.
    EXPECT_FALSE(inner->load("ui/a.png", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(big.size() - 1, 0xEE));

    // An empty inner folder indexes the whole archive under its full names.
    const auto whole = FileSystemZip::create(archive, "");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->exists("pack/lumira.json"));
    EXPECT_TRUE(whole->exists("other/d.png"));
}

TEST(FileSystemZip, CorruptEntriesFailToLoadAndBadArchivesToOpen) {
    TempFolder folder;
    std::vector<uint8_t> bytes = write_zip({{"a.png", bytes_of("abcdefgh"), 0}, {"b.png", bytes_of("ok"), 0}});
    // Flip one byte of a.png's stored data: its CRC-32 no longer matches.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin("abcdefgh"), std::end("abcdefgh") - 1);
    ASSERT_NE(at, bytes.end());
    *at = 'X';
    const auto pack = FileSystemZip::create(folder.write("corrupt.vud", bytes), "");
    ASSERT_NE(pack, nullptr);
    std::vector<uint8_t> buffer(8);
    // Only the damaged entry fails; the other entry still loads.
    EXPECT_FALSE(pack->load("a.png", buffer.data(), buffer.size()));
    EXPECT_EQ(loadWhole(*pack, "b.png"), bytes_of("ok"));

    // An empty file, a non-zip file and a missing file each make create return nullptr.
    EXPECT_EQ(FileSystemZip::create(folder.write("empty.vud", std::vector<uint8_t>{}), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(folder.write("text.vud", "not a zip"), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(folder.path() / "missing.vud", ""), nullptr);
}

class ReplacementResolution : public ::testing::Test {
protected:
    // The maps are cleared before each call so that an earlier resolve leaves nothing behind.
    // Index 2 is what every resolved record must carry as its fileSystemIndex.
    void resolve(const FileSystem& fileSystem, const std::string& json) {
        database = ReplacementDatabase::fromJsonText(json);
        resolved.clear();
        streamed.clear();
        database.resolvePaths(fileSystem, 2, resolved, streamed);
    }
    std::string pathOf(uint64_t hash) const {
        const auto it = resolved.find(hash);
        return it == resolved.end() ? "<none>" : it->second.relativePath;
    }

    TempFolder folder;
    ReplacementDatabase database;
    ResolvedPathMap resolved;
    StreamedPathSet streamed;
};

TEST_F(ReplacementResolution, EntriesWithPathsPreferDdsAndKeepTheFirstFile) {
    folder.write("ui/button.dds", "d");
    folder.write("ui/button.png", "p");
    folder.write("ui/only.png", "p");
    folder.write("0000000000000005.png", "p");
    const FileSystemDirectory pack(folder.path());
    resolve(pack, R"({"textures": [
        {"path": "ui/button", "hashes": {"lumira": "1"}},
        {"path": "ui\\only.PNG", "hashes": {"lumira": "2"}},
        {"path": "ui/only", "hashes": {"lumira": "1"}},
        {"path": "missing", "hashes": {"lumira": "3"}},
        {"path": "../ui/only", "hashes": {"lumira": "4"}},
        {"path": "elsewhere", "hashes": {"lumira": "0000000000000005"}}
    ]})");
    // Extensions are tried .dds first, so the .dds of a pair wins. The later "ui/only" entry with
    // hash 1 does not replace the file first resolved for it.
    EXPECT_EQ(pathOf(1), "ui/button.dds");
    // Backslashes become '/', and the known extension is removed in any case before .png is added
    // back.
    EXPECT_EQ(pathOf(2), "ui/only.png");
    EXPECT_EQ(pathOf(3), "<none>");
    // "../ui/only" is not a plain path, so the file system judges it, and it refuses a path that
    // leaves the root.
    EXPECT_EQ(pathOf(4), "<none>");
    // An entry with a path never falls back to name keys.
    EXPECT_EQ(pathOf(5), "<none>");
    EXPECT_EQ(resolved.at(1).fileSystemIndex, 2u);
}

TEST_F(ReplacementResolution, NameKeysFollowTheAutoPath) {
    folder.write("a/0000000000000abc.png", "p");
    folder.write("b/0000000000000ABC.extra.dds", "d");
    folder.write("0000000000000def.txt", "t");
    folder.write("0000000000000fff", "t");
    folder.write("PACK#89ABCDEF#3#1_all.png", "p");
    folder.write("x_#1.png", "p");
    const FileSystemDirectory pack(folder.path());

    resolve(pack, R"({"textures": [
        {"hashes": {"lumira": "0000000000000abc"}},
        {"hashes": {"lumira": "0000000000000DEF"}},
        {"hashes": {"lumira": "0000000000000def"}},
        {"hashes": {"lumira": "0000000000000fff"}}
    ]})");
    // Only 0xabc resolves: the .txt file and the file without an extension are never indexed, so
    // DEF, def and fff find no key.
    ASSERT_EQ(resolved.size(), 1u);
    // Two files share the key: one of them, in walk order, is taken.
    EXPECT_TRUE(pathOf(0xabc) == "a/0000000000000abc.png" || pathOf(0xabc) == "b/0000000000000ABC.extra.dds");

    // With autoPath rice, the key is the text between the first '#' and the last '_', lower-cased:
    // "PACK#89ABCDEF#3#1_all.png" gives "89abcdef#3#1". In "x_#1.png" the '#' follows the last
    // '_', so that file gives no key. The empty rice hash never matches because empty keys are not
    // stored.
    resolve(pack, R"({"configuration": {"autoPath": "rice", "hashVersion": 5}, "textures": [
        {"hashes": {"lumira": "10", "rice": "89abcdef#3#1"}},
        {"hashes": {"lumira": "11", "rice": "1"}},
        {"hashes": {"lumira": "12", "rice": ""}}
    ]})");
    // The resolved hash comes from the lumira text, with "10" read as hex.
    EXPECT_EQ(pathOf(0x10), "PACK#89ABCDEF#3#1_all.png");
    EXPECT_EQ(resolved.size(), 1u);
}

TEST_F(ReplacementResolution, PreloadedFilesJoinTheStreamedPaths) {
    folder.write("ui/a.png", "p");
    folder.write("b.png", "p");
    folder.write("c.png", "p");
    const FileSystemDirectory pack(folder.path());
    resolve(pack, R"({"configuration": {"configurationVersion": 3, "hashVersion": 5, "defaultShift": "none"},
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"}],
        "shiftFilters": [{"wildcard": "*.png", "shift": "half"}],
        "textures": [
            {"path": "ui/a", "hashes": {"lumira": "1"}},
            {"path": "b", "hashes": {"lumira": "2"}},
            {"path": "c", "hashes": {"lumira": "3"}, "operation": "preload", "shift": "none"}
        ]})");
    EXPECT_EQ(streamed, (StreamedPathSet{"ui/a.png", "c.png"}));
    const ReplacementResolvedPath expected{2, 1, "ui/a.png", ReplacementOperation::Preload, ReplacementOperation::Auto,
                                           ReplacementShift::Half, ReplacementShift::Auto};
    EXPECT_EQ(resolved.at(1), expected);
    // b matches no operation filter, so it takes the default, stream.
    EXPECT_EQ(resolved.at(2).operation, ReplacementOperation::Stream);
    // An entry's own shift overrides the *.png filter.
    EXPECT_EQ(resolved.at(3).shift, ReplacementShift::None);
}

TEST_F(ReplacementResolution, ArchivePathsAreCaseSensitive) {
    const auto archive = folder.write("pack.vud", write_zip({{"UI/Button.png", bytes_of("p"), 0}}));
    const auto pack = FileSystemZip::create(archive, "");
    ASSERT_NE(pack, nullptr);
    resolve(*pack, R"({"textures": [
        {"path": "UI\\Button.PNG", "hashes": {"lumira": "1"}},
        {"path": "ui/button", "hashes": {"lumira": "2"}}
    ]})");
    // The extension's case is folded when it is removed, but the rest of the path must match the
    // archive's case exactly.
    EXPECT_EQ(pathOf(1), "UI/Button.png");
    EXPECT_EQ(pathOf(2), "<none>");
}

} // namespace
} // namespace Lumira
