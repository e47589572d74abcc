/*
 * Tests the editing side of ReplacementPacks on a temporary folder pack: saving the database as
 * lumira.json, adding replacements, re-resolving entries through setters and pruning entries. The
 * fixture builds a pack folder with a PNG under textures, a DDS at the root and a non-image text
 * file, plus a PNG next to the pack folder, so tests can check which paths addReplacement accepts.
 * Each test loads the pack before editing. Edits and saves are accepted only when exactly one
 * folder pack is loaded. A save leaves no lumira.json.new behind and keeps the earlier lumira.json
 * as lumira.json.old when there was one.
 */
#include <gtest/gtest.h>

#include "image_fixture.h"
#include "lumira/textures/replacement_packs.h"
#include "pack_fixture.h"

namespace Lumira {
namespace {

using test::makeDds;
using test::makePng;
using test::readFile;
using test::TempFolder;
using zip::test::bytes_of;
using zip::test::write_zip;

class ReplacementEditing : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("pack/textures/a.png", makePng(2, 1, 6, {1, 2, 3, 4, 5, 6, 7, 8}));
        folder.write("pack/b.dds", makeDds(4, 4, 1, "DXT1", std::vector<uint8_t>(8, 0x11)));
        folder.write("pack/notes.txt", "text");
        // outside.png is a real file beside the pack, so refusing "../outside.png" tests the
        // escape check rather than a missing file.
        folder.write("outside.png", makePng(1, 1, 6, {1, 2, 3, 4}));
    }
    std::filesystem::path pack() const { return folder.path() / "pack"; }

    TempFolder folder;
    ReplacementPacks packs;
};

TEST_F(ReplacementEditing, SavingRoundTripsTheDatabaseByteForByte) {
    // The database text comes from toJsonText and is loaded from disk, so the first save must
    // reproduce those exact bytes, and the .old copy holds the same bytes.
    ReplacementDatabase original;
    original.configuration.defaultOperation = ReplacementOperation::Stall;
    original.textures.push_back({"textures/a", {"00000000000000aa", "r#1"}, ReplacementOperation::Preload,
                                 ReplacementShift::Auto});
    original.shiftFilters.push_back({"*.dds", ReplacementShift::None});
    original.extraFiles = {"notes.txt"};
    const std::string text = original.toJsonText();
    folder.write("pack/lumira.json", text);

    ASSERT_TRUE(packs.load({{pack(), ""}}));
    ASSERT_TRUE(packs.saveDatabase());
    EXPECT_EQ(readFile(pack() / "lumira.json"), bytes_of(text));
    EXPECT_EQ(readFile(pack() / "lumira.json.old"), bytes_of(text));
    EXPECT_FALSE(std::filesystem::exists(pack() / "lumira.json.new"));

    // A second save keeps the first saved version as the previous one.
    packs.setDefaultShift(ReplacementShift::None);
    ASSERT_TRUE(packs.saveDatabase());
    EXPECT_EQ(readFile(pack() / "lumira.json.old"), bytes_of(text));
    const std::vector<uint8_t> saved = readFile(pack() / "lumira.json");
    EXPECT_EQ(ReplacementDatabase::fromJsonText(std::string(saved.begin(), saved.end())).configuration.defaultShift,
              ReplacementShift::None);
}

TEST_F(ReplacementEditing, AddingAFileRegistersEntryAndResolvedRecord) {
    ASSERT_TRUE(packs.load({{pack(), ""}}));
    // The filter is pushed straight into the loaded database. The resolved record below takes
    // Stall from the "*.png" filter, while the entry itself keeps Auto.
    packs.database().operationFilters.push_back({"*.png", ReplacementOperation::Stall});

    ReplacementImage image;
    // The backslash becomes "/" and the extension is dropped from the entry path. The hash is
    // stored as 16 hex digits, 0x1234 giving "0000000000001234". The image out-parameter receives
    // the decoded pixels.
    ASSERT_TRUE(packs.addReplacement(0x1234, "textures\\a.png", ReplacementShift::Half, &image));
    EXPECT_EQ(image.data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const ReplacementTexture entry = packs.database().getReplacement(0x1234);
    EXPECT_EQ(entry.path, "textures/a");
    EXPECT_EQ(entry.hashes.lumira, "0000000000001234");
    EXPECT_EQ(entry.operation, ReplacementOperation::Auto);
    EXPECT_EQ(entry.shift, ReplacementShift::Half);
    // The record holds both the filter's Stall and the entry's Auto, with Half given twice as both
    // the shift and the entry's shift.
    const ReplacementResolvedPath expected{0, 0x1234, "textures/a.png", ReplacementOperation::Stall,
                                           ReplacementOperation::Auto, ReplacementShift::Half, ReplacementShift::Half};
    EXPECT_EQ(packs.packs()[0].resolvedPaths.at(0x1234), expected);

    // The same hash again overwrites its entry.
    ASSERT_TRUE(packs.addReplacement(0x1234, "b.dds", ReplacementShift::None));
    EXPECT_EQ(packs.database().textures.size(), 1u);
    // Only the last of the six hash slots is set, and it matches because the pack's only hash
    // version is 5. As in the pack tests, slot 2 serves version 2 and slot 5 serves version 5.
    const ReplacementResolvedPath* found = packs.findReplacement({0, 0, 0, 0, 0, 0x1234});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->relativePath, "b.dds");
    EXPECT_EQ(packs.hashVersions(), std::vector<uint32_t>{5});

    // Refused paths: a non-image file, a missing file, a path leaving the pack and an absolute
    // path. None of them may add an entry.
    for (const char* refused : {"notes.txt", "missing.png", "../outside.png", "/etc/passwd"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(packs.addReplacement(0x99, refused, ReplacementShift::None));
    }
    EXPECT_EQ(packs.database().textures.size(), 1u);

    // Saving into a folder without a database leaves no previous copy.
    ASSERT_TRUE(packs.saveDatabase());
    EXPECT_FALSE(std::filesystem::exists(pack() / "lumira.json.old"));
    // A fresh load of the saved file must give the same resolved records, so the added entry
    // survives the round trip.
    ReplacementPacks reloaded;
    ASSERT_TRUE(reloaded.load({{pack(), ""}}));
    EXPECT_EQ(reloaded.packs()[0].resolvedPaths, packs.packs()[0].resolvedPaths);
}

TEST_F(ReplacementEditing, SettersReResolveOnlyBackedEntries) {
    // Only hash 1 resolves: hash 2 has no path and no matching file under textures, and "gone"
    // names no file.
    folder.write("pack/lumira.json", R"({"textures": [
        {"path": "textures/a", "hashes": {"lumira": "1"}},
        {"hashes": {"lumira": "2"}},
        {"path": "gone", "hashes": {"lumira": "3"}}
    ]})");
    ASSERT_TRUE(packs.load({{pack(), ""}}));
    // resolved is a reference into the pack, so the checks below see the setters re-resolving
    // records in place.
    const ResolvedPathMap& resolved = packs.packs()[0].resolvedPaths;
    ASSERT_EQ(resolved.size(), 1u);

    // The entry sets no operation of its own, so the new default shows up in its resolved record.
    packs.setDefaultOperation(ReplacementOperation::Preload);
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Preload);
    // The setter returns true only for a hash that has a resolved record, and it updates both
    // shift and entryShift.
    EXPECT_TRUE(packs.setReplacementShift(1, ReplacementShift::None));
    EXPECT_EQ(resolved.at(1).shift, ReplacementShift::None);
    EXPECT_EQ(resolved.at(1).entryShift, ReplacementShift::None);
    EXPECT_TRUE(packs.setReplacementOperation(1, ReplacementOperation::Stall));
    EXPECT_EQ(resolved.at(1).operation, ReplacementOperation::Stall);

    // Listed but without a file: only the database changes.
    EXPECT_FALSE(packs.setReplacementShift(3, ReplacementShift::None));
    EXPECT_EQ(packs.database().getReplacement(3).shift, ReplacementShift::None);
    // Not listed: nothing changes.
    EXPECT_FALSE(packs.setReplacementShift(4, ReplacementShift::None));
    EXPECT_EQ(packs.database().textures.size(), 3u);

    // The pathless entry for hash 2 is the one removed; the entry for "gone" stays and is still
    // found by hash 3.
    packs.removeUnusedEntries();
    ASSERT_EQ(packs.database().textures.size(), 2u);
    EXPECT_EQ(packs.database().textures[1].path, "gone");
    EXPECT_EQ(packs.database().getReplacement(3).path, "gone");
}

TEST_F(ReplacementEditing, OnlyASingleFolderPackIsEditable) {
    folder.write("pack.vud", write_zip({{"a.png", makePng(1, 1, 6, {1, 2, 3, 4}), 0}}));
    // Neither list counts as a single folder: one names the same folder twice, the other names
    // only an archive.
    const std::vector<std::vector<ReplacementDirectory>> lists = {
        {{pack(), ""}, {pack(), ""}},
        {{folder.path() / "pack.vud", ""}},
    };
    for (const auto& list : lists) {
        ASSERT_TRUE(packs.load(list));
        // The path names a file that exists in the loaded pack, so the refusal comes from the pack
        // list alone.
        EXPECT_FALSE(packs.addReplacement(1, list[0].directoryPath == pack() ? "textures/a.png" : "a.png",
                                          ReplacementShift::None));
        packs.setDefaultShift(ReplacementShift::None);
        // The refused setter leaves the default shift at Half.
        EXPECT_EQ(packs.database().configuration.defaultShift, ReplacementShift::Half);
        EXPECT_FALSE(packs.saveDatabase());
        EXPECT_TRUE(packs.database().textures.empty());
    }
    // Neither case wrote a database to the pack folder.
    EXPECT_FALSE(std::filesystem::exists(pack() / "lumira.json"));
}

} // namespace
} // namespace Lumira
