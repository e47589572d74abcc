/*
 * Tests pack loading for folders and .vud zip archives, each with an optional lumira.json database
 * and an optional lumira-low-mip-cache.bin. They cover how hashes resolve to files across packs
 * and hash versions, what open failures and unusable databases do, the order of progress reports,
 * and parsing of the low-mip cache. Helpers build database JSON for a given hash version, make 4x4
 * RGBA images whose texels encode a seed, and read a resolved file back through its pack's
 * FileSystem, so tests compare exact pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "image_fixture.h"
#include "lumira/textures/replacement_image.h"
#include "lumira/textures/replacement_packs.h"
#include "pack_fixture.h"

namespace Lumira {
namespace {

using test::appendLowMipEntry;
using test::makeDds;
using test::makePng;
using test::TempFolder;
using zip::test::bytes_of;
using zip::test::write_zip;

// Filling all six slots lets the lookup match whatever hash version a pack uses.
std::array<uint64_t, 6> sameHash(uint64_t hash) { return {hash, hash, hash, hash, hash, hash}; }

// The textures argument is spliced in as raw JSON, so the caller must pass comma-separated
// objects; an empty string gives an empty list.
std::string databaseFor(uint32_t hashVersion, const std::string& textures) {
    return R"({"configuration": {"configurationVersion": 3, "hashVersion": )" + std::to_string(hashVersion) +
           R"(}, "textures": [)" + textures + "]}";
}

// A 4x4 RGBA image whose texels follow from (x, y, seed) alone.
std::vector<uint8_t> texels(uint8_t seed) {
    // Texel (x, y) is R = 60x + seed, G = 60y, B = 3 * seed, A = 255 - x - y. For seed 2 at (1, 3)
    // that gives 62, 180, 6, 251.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < 4; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            rgba.insert(rgba.end(), {uint8_t(x * 60 + seed), uint8_t(y * 60), uint8_t(seed * 3), uint8_t(255 - x - y)});
        }
    }
    return rgba;
}

std::optional<ReplacementImage> loadReplacement(const ReplacementPacks& packs, const ReplacementResolvedPath& path) {
    const FileSystem& fileSystem = *packs.packs()[path.fileSystemIndex].fileSystem;
    std::vector<uint8_t> bytes(fileSystem.getSize(path.relativePath));
    // A size of zero counts as failure before any load, since an empty buffer cannot hold an
    // image.
    if (bytes.empty() || !fileSystem.load(path.relativePath, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    return decodeReplacementImage(bytes);
}

TEST(ReplacementPacks, FolderAndArchivePacksReplaceWithExactPixels) {
    TempFolder folder;
    // The pack uses hash version 5. The b2 entry has no path, so it resolves to textures/<16-digit
    // hash>.dds.
    folder.write("folder/lumira.json", databaseFor(5, R"(
        {"path": "ui/a", "hashes": {"lumira": "00000000000000a1"}},
        {"hashes": {"lumira": "00000000000000b2"}},
        {"path": "shared", "hashes": {"lumira": "00000000000000c3"}})"));
    folder.write("folder/ui/a.png", makePng(4, 4, 6, texels(1)));
    // An empty fourCC makes an uncompressed RGBA DDS, as in the "RGBA masks" image test case.
    folder.write("folder/textures/00000000000000b2.dds", makeDds(4, 4, 1, "", texels(2)));
    folder.write("folder/shared.png", makePng(4, 4, 6, texels(3)));
    const std::vector<uint8_t> archivePng = makePng(4, 4, 6, texels(4));
    // The archive's database uses hash version 2, so its lookups use the version-2 hash.
    folder.write("pack.vud", write_zip({
                                 {"inner/lumira.json", bytes_of(databaseFor(2, R"(
                                     {"path": "over", "hashes": {"lumira": "00000000000000d4"}})")),
                                  8},
                                 {"inner/over.png", archivePng, 8},
                             }));

    ReplacementPacks packs;
    // For the archive, "inner" is the folder inside the zip that serves as the pack root.
    ASSERT_TRUE(packs.load({{folder.path() / "folder", ""}, {folder.path() / "pack.vud", "inner"}}));
    EXPECT_FALSE(packs.singleDirectory());
    // Versions are listed in ascending order, not in pack order (the folder is 5, the archive 2).
    EXPECT_EQ(packs.hashVersions(), (std::vector<uint32_t>{2, 5}));

    struct Case {
        std::array<uint64_t, 6> hashes;
        uint32_t pack;
        std::string path;
        uint8_t seed;
    };
    const Case cases[] = {
        {sameHash(0xa1), 0, "ui/a.png", 1},
        {sameHash(0xb2), 0, "textures/00000000000000b2.dds", 2},
        {sameHash(0xc3), 0, "shared.png", 3},
        // The archive pack comes later and wins where its version-2 hash matches.
        {{0, 0, 0xd4, 0, 0, 0xc3}, 1, "over.png", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ReplacementResolvedPath* found = packs.findReplacement(c.hashes);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->fileSystemIndex, c.pack);
        EXPECT_EQ(found->relativePath, c.path);
        const auto image = loadReplacement(packs, *found);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 4u);
        EXPECT_EQ(image->data, texels(c.seed));
    }
    EXPECT_EQ(packs.findReplacement(sameHash(0xe5)), nullptr);
    // A lookup that expects one hash skips packs whose version's hash differs.
    EXPECT_EQ(packs.findReplacement({0, 0, 0xd4, 0, 0, 0xc3}, 0xc3)->relativePath, "shared.png");
}

TEST(ReplacementPacks, OpeningFailuresUnloadEverything) {
    TempFolder folder;
    folder.write("a/lumira.json", databaseFor(5, R"({"path": "x", "hashes": {"lumira": "1"}})"));
    // "p" is not a decodable image, but resolving needs only the file to exist, so the lookup
    // below still succeeds.
    folder.write("a/x.png", "p");
    folder.write("bad.vud", "not a zip");
    ReplacementPacks packs;
    ASSERT_TRUE(packs.load({{folder.path() / "a", ""}}));
    EXPECT_TRUE(packs.singleDirectory());
    EXPECT_EQ(packs.database().textures.size(), 1u);
    EXPECT_NE(packs.findReplacement(sameHash(1)), nullptr);

    // A non-zip archive or a missing path fails the whole load and also drops the folder pack
    // loaded earlier.
    for (const char* bad : {"bad.vud", "missing"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(packs.load({{folder.path() / "a", ""}, {folder.path() / bad, ""}}));
        EXPECT_TRUE(packs.packs().empty());
        EXPECT_FALSE(packs.singleDirectory());
        EXPECT_EQ(packs.findReplacement(sameHash(1)), nullptr);
    }
    // An empty list is a successful load of no packs.
    EXPECT_TRUE(packs.load({}));
    EXPECT_TRUE(packs.packs().empty());

    // The same folder listed twice loads fine but does not count as a single directory.
    ASSERT_TRUE(packs.load({{folder.path() / "a", ""}, {folder.path() / "a", ""}}));
    EXPECT_FALSE(packs.singleDirectory());
}

TEST(ReplacementPacks, UnusableDatabasesReplaceNothing) {
    TempFolder folder;
    // The three databases are an unsupported hash version, JSON missing its closing brackets, and
    // a path that is a number. The load still succeeds, but nothing resolves.
    const char* databases[] = {
        R"({"configuration": {"configurationVersion": 3, "hashVersion": 6}, "textures": [{"path": "x", "hashes": {"lumira": "1"}}]})",
        R"({"textures": [{"path": "x", "hashes": {"lumira": "1"}})",
        R"({"textures": [{"path": 1}]})",
    };
    for (const char* database : databases) {
        SCOPED_TRACE(database);
        folder.write("p/lumira.json", database);
        folder.write("p/x.png", "p");
        ReplacementPacks packs;
        ASSERT_TRUE(packs.load({{folder.path() / "p", ""}}));
        EXPECT_EQ(packs.findReplacement(sameHash(1)), nullptr);
        // A pack whose database is unusable contributes no hash version.
        EXPECT_TRUE(packs.hashVersions().empty());
        EXPECT_TRUE(packs.database().textures.empty());
    }
}

TEST(ReplacementPacks, ReportsProgressForEveryPack) {
    TempFolder folder;
    folder.write("a/lumira.json", databaseFor(5, ""));
    folder.write("b/other.txt", "");
    std::vector<std::pair<PackLoadStage, uint32_t>> seen;
    ReplacementPacks packs;
    ASSERT_TRUE(packs.load({{folder.path() / "a", ""}, {folder.path() / "b", ""}},
                           [&](const PackLoadProgress& progress) {
                               EXPECT_EQ(progress.packCount, 2u);
                               seen.emplace_back(progress.stage, progress.packIndex);
                           }));
    // Both packs open first; then the later pack is handled before the earlier one. Only pack 0,
    // which has a database, reports Resolving. Done carries the pack count, 2, as its index.
    const std::vector<std::pair<PackLoadStage, uint32_t>> expected = {
        {PackLoadStage::Opening, 0},           {PackLoadStage::Opening, 1},
        {PackLoadStage::ReadingDatabase, 1},   {PackLoadStage::ReadingLowMipCache, 1},
        {PackLoadStage::ReadingDatabase, 0},   {PackLoadStage::Resolving, 0},
        {PackLoadStage::ReadingLowMipCache, 0}, {PackLoadStage::Done, 2},
    };
    EXPECT_EQ(seen, expected);

    testing::internal::CaptureStderr();
    // printPackProgress writes to stderr, uses a 1-based index and the folder name, and rewrites
    // one line with carriage returns and an ANSI erase-to-end-of-line.
    ASSERT_TRUE(packs.load({{folder.path() / "a", ""}}, printPackProgress));
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_NE(terminal.find("\rTexture pack 1/1 a: resolving files..."), std::string::npos) << terminal;
    EXPECT_TRUE(terminal.ends_with("Loaded 1 texture pack.\x1b[K\n")) << terminal;
}

std::vector<uint8_t> filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

TEST(LowMipCache, PlacesMipsOn512ByteBoundaries) {
    std::vector<uint8_t> file;
    // 64x4 RGBA8: 256-byte rows; 32x2 and 16x1 still use 256-byte pitches.
    appendLowMipEntry(file, "ui\\a.png", 64, 4, 28, {{256, filled(1024, 1)}, {256, filled(512, 2)}, {256, filled(256, 3)}});
    appendLowMipEntry(file, "b.dds", 8, 8, 71, {{256, filled(512, 4)}});
    const auto entries = parseLowMipCache(file);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].relativePath, "ui/a.png");
    for (const LowMipCacheEntry& entry : *entries) {
        for (const ReplacementMip& mip : entry.mips) {
            // Each mip's bytes are one filler value throughout, so a range that started in the
            // wrong place or ran into padding would fail here.
            EXPECT_EQ(mip.offset % 512, 0u);
            const uint8_t first = file[mip.offset];
            EXPECT_TRUE(std::all_of(file.begin() + ptrdiff_t(mip.offset),
                                    file.begin() + ptrdiff_t(mip.offset + mip.size),
                                    [&](uint8_t b) { return b == first; }));
        }
    }
    EXPECT_EQ(file[(*entries)[0].mips[2].offset], 3);
    EXPECT_EQ((*entries)[1].mips[0].height, 8u);
}

TEST(LowMipCache, MalformedEntriesRejectTheWholeFile) {
    // A 64x1 mip is exactly one 256-byte row.
    auto valid = [](std::vector<uint8_t>& file) { appendLowMipEntry(file, "a.png", 64, 1, 28, {{256, filled(256, 1)}}); };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    {
        std::vector<uint8_t> file;
        valid(file);
        valid(file);
        // The last argument replaces the magic; this one bad entry must reject the file even
        // though two valid entries come before it.
        appendLowMipEntry(file, "c.png", 64, 1, 28, {{256, filled(256, 1)}}, "LOMX");
        cases.emplace_back("third entry's magic", file);
    }
    {
        std::vector<uint8_t> file;
        valid(file);
        // Dropping the last byte leaves the mip one byte short.
        file.pop_back();
        cases.emplace_back("mip cut short", file);
    }
    {
        std::vector<uint8_t> file;
        valid(file);
        // Ten zero bytes are too few for another entry header.
        file.resize(file.size() + 10, 0);
        cases.emplace_back("trailing partial header", file);
    }
    {
        std::vector<uint8_t> file;
        appendLowMipEntry(file, "a.png", 64, 1, 28, {{100, filled(256, 1)}});
        cases.emplace_back("row pitch not a multiple of 256", file);
    }
    {
        std::vector<uint8_t> file;
        appendLowMipEntry(file, "a.png", 64, 4, 28, {{256, filled(512, 1)}});
        cases.emplace_back("rows larger than the mip", file);
    }
    {
        std::vector<uint8_t> file;
        // A 4x4 image has only three mip levels (4, 2, 1), but four are listed.
        appendLowMipEntry(file, "a.png", 4, 4, 28, {{256, filled(1024, 1)}, {256, filled(512, 1)}, {256, filled(256, 1)}, {256, filled(256, 1)}});
        cases.emplace_back("more mips than the size allows", file);
    }
    {
        std::vector<uint8_t> file;
        appendLowMipEntry(file, "a.png", 64, 1, 2, {{256, filled(256, 1)}});
        cases.emplace_back("unknown format", file);
    }
    {
        std::vector<uint8_t> file;
        valid(file);
        file[24] = 0xFF; // path length
        // Setting the high byte makes the length far larger than the file.
        file[27] = 0x7F;
        cases.emplace_back("path past the end", file);
    }
    {
        std::vector<uint8_t> file;
        valid(file);
        file[20] = 0xFF; // mip count
        // Both the low and high bytes are set, giving a count no file could hold.
        file[23] = 0xFF;
        cases.emplace_back("huge mip count", file);
    }
    {
        std::vector<uint8_t> file;
        valid(file);
        file[28 + 3] = 0x80; // mip 0 size near 2^31
        cases.emplace_back("huge mip size", file);
    }
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(parseLowMipCache(file, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Pack one's cache lists a and b, the archive's cache lists a again, and pack three's cache has a
// broken magic. The broken cache must not fail the load, and later packs must win for a.
TEST(ReplacementPacks, LaterPacksKeepTheirLowMipTextures) {
    TempFolder folder;
    std::vector<uint8_t> first, second;
    appendLowMipEntry(first, "a.png", 64, 1, 28, {{256, filled(256, 1)}});
    appendLowMipEntry(first, "b.png", 64, 1, 28, {{256, filled(256, 2)}});
    appendLowMipEntry(second, "a.png", 64, 1, 28, {{256, filled(256, 3)}});
    folder.write("one/lumira-low-mip-cache.bin", first);
    folder.write("two.vud", write_zip({{"lumira-low-mip-cache.bin", second, 8}}));
    std::vector<uint8_t> broken = first;
    broken[0] = 'X';
    folder.write("three/lumira-low-mip-cache.bin", broken);

    ReplacementPacks packs;
    ASSERT_TRUE(packs.load({{folder.path() / "one", ""}, {folder.path() / "two.vud", ""}, {folder.path() / "three", ""}}));
    const LowMipTexture* a = packs.findLowMipTexture("a.png");
    const LowMipTexture* b = packs.findLowMipTexture("b.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->packIndex, 1u);
    // lowMipCacheBytes holds that pack's raw cache file, so a mip offset indexes it directly;
    // filler 3 marks the archive's copy of a.
    EXPECT_EQ(packs.packs()[1].lowMipCacheBytes[a->entry.mips[0].offset], 3);
    EXPECT_EQ(b->packIndex, 0u);
    EXPECT_EQ(packs.packs()[0].lowMipCacheBytes[b->entry.mips[0].offset], 2);
}

} // namespace
} // namespace Lumira
