// Texture packs made on disk replacing cached textures on lavapipe: what the index binds is
// read back and compared with the image files' own texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image_fixture.h"
#include "lumira/texcache/texture_cache.h"
#include "lumira/tmem/hash.h"
#include "pack_fixture.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {

using test::makeDds;
using test::makePng;
using test::TempFolder;
using zip::test::bytes_of;
using zip::test::write_zip;

// RGBA bytes whose texels follow from (x, y, seed) alone.
std::vector<uint8_t> texels(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            rgba.insert(rgba.end(), {uint8_t(x * 13 + seed), uint8_t(y * 29 + seed), uint8_t(seed), uint8_t(200 + x)});
        }
    }
    return rgba;
}

std::vector<uint32_t> words(const std::vector<uint8_t> &bytes) {
    std::vector<uint32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

// An RGBA16 4x4 tile over TMEM filled from the seed.
TextureUpload tileUpload(uint8_t seed) {
    TextureUpload upload;
    for (size_t i = 0; i < upload.tmem.size(); i++) {
        upload.tmem[i] = uint8_t(i * 7 + seed);
    }
    upload.tile.siz = 2;
    upload.tile.line = 1;
    upload.width = 4;
    upload.height = 4;
    upload.hash = hashTMEM(upload.tmem, upload.tile, 4, 4, 0);
    return upload;
}

std::string entry(const std::string &path, uint64_t hash, const std::string &operation) {
    return R"({"path": ")" + path + R"(", "hashes": {"lumira": ")" + stringFromHash(hash) + R"("}, "operation": ")" +
           operation + R"("})";
}

std::string database(const std::vector<std::string> &entries, uint32_t hashVersion = 5) {
    std::string list;
    for (const std::string &e : entries) {
        list += (list.empty() ? "" : ", ") + e;
    }
    return R"({"configuration": {"configurationVersion": 3, "hashVersion": )" + std::to_string(hashVersion) +
           R"(}, "textures": [)" + list + "]}";
}

class ReplacementResidencyTest : public velt::VulkanTest {
protected:
    void upload(TextureCache &cache, const std::vector<TextureUpload> &uploads) {
        frame++;
        run([&](velt::RenderCommandList &list) { cache.uploadTextures(list, uploads, frame); });
    }

    // What draws of the hash sample now.
    std::vector<uint32_t> sampled(TextureCache &cache, uint64_t hash, uint32_t width, uint32_t height) {
        uint32_t index = 0;
        EXPECT_TRUE(cache.useTexture(hash, frame, index));
        velt::RenderTexture *texture = cache.texture(index);
        return texture == nullptr ? std::vector<uint32_t>{} : readTexture(*texture, width, height);
    }

    bool replaced(TextureCache &cache, uint64_t hash, uint32_t &width, uint32_t &height) {
        bool half = false;
        return cache.replacementOf(hash, width, height, half);
    }

    uint64_t frame = 0;
};

TEST_F(ReplacementResidencyTest, FolderPackReplacesOnTheSpotInPngAndDds) {
    const TextureUpload a = tileUpload(1), b = tileUpload(2), own = tileUpload(3);
    TempFolder folder;
    folder.write("pack/lumira.json", database({entry("ui/a", a.hash, "stall"), entry("b", b.hash, "auto")}));
    folder.write("pack/ui/a.png", makePng(4, 4, 6, texels(4, 4, 10)));
    // Replacements may be larger than the tile: residency only, draws scale them. Its
    // operation is left to the pack's default, streaming.
    folder.write("pack/b.dds", makeDds(8, 8, 1, "", texels(8, 8, 20)));

    TextureCache cache(device.get(), UINT32_MAX, 1);
    ASSERT_TRUE(cache.loadReplacementDirectories({{folder.path() / "pack", ""}}));
    EXPECT_TRUE(cache.hasReplacement(a.hash));
    EXPECT_FALSE(cache.hasReplacement(own.hash));
    upload(cache, {a, b, own});
    EXPECT_EQ(sampled(cache, a.hash, 4, 4), words(texels(4, 4, 10)));
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(replaced(cache, b.hash, width, height));

    cache.waitForAllStreamThreads(false);
    upload(cache, {});
    EXPECT_EQ(sampled(cache, b.hash, 8, 8), words(texels(8, 8, 20)));
    ASSERT_TRUE(replaced(cache, b.hash, width, height));
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 8u);
    EXPECT_FALSE(replaced(cache, own.hash, width, height));

    // Switched off, draws sample the texture's own texels again; unloading detaches for good.
    cache.setReplacementsEnabled(false);
    EXPECT_FALSE(replaced(cache, a.hash, width, height));
    cache.setReplacementsEnabled(true);
    cache.clearReplacementDirectories();
    EXPECT_FALSE(replaced(cache, a.hash, width, height));
    uint64_t used = 1, cached = 1, limit = 0;
    cache.getTexturePoolStats(used, cached, limit);
    EXPECT_EQ(used + cached, 0u);
}

TEST_F(ReplacementResidencyTest, ArchivePackStreamsBehindItsLowMipTexture) {
    const TextureUpload a = tileUpload(4);
    std::vector<uint8_t> lowMip;
    // One 2x2 RGBA mip whose rows are padded to 256 bytes.
    std::vector<uint8_t> lowTexels(512, 0);
    const std::vector<uint8_t> small = texels(2, 2, 40);
    std::copy(small.begin(), small.begin() + 8, lowTexels.begin());
    std::copy(small.begin() + 8, small.end(), lowTexels.begin() + 256);
    test::appendLowMipEntry(lowMip, "full.png", 2, 2, uint32_t(DxgiFormat::R8G8B8A8Unorm), {{256, lowTexels}});
    TempFolder folder;
    const auto archive = folder.write(
        "pack.vud", write_zip({{"inner/lumira.json", bytes_of(database({entry("full", a.hash, "stream")}))},
                               {"inner/full.png", makePng(4, 4, 6, texels(4, 4, 50)), 8},
                               {"inner/lumira-low-mip-cache.bin", lowMip}}));

    TextureCache cache(device.get(), UINT32_MAX, 1);
    ASSERT_TRUE(cache.loadReplacementDirectories({{archive, "inner"}}));
    upload(cache, {a});
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(replaced(cache, a.hash, width, height));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(sampled(cache, a.hash, 2, 2), words(small));

    cache.waitForAllStreamThreads(false);
    upload(cache, {});
    ASSERT_TRUE(replaced(cache, a.hash, width, height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(sampled(cache, a.hash, 4, 4), words(texels(4, 4, 50)));

    // Dropped from a full pool, the image streams again behind its stand-in when next needed.
    cache.setTexturePoolLimit(0);
    cache.evict(frame + 200);
    upload(cache, {});
    upload(cache, {a});
    ASSERT_TRUE(replaced(cache, a.hash, width, height));
    EXPECT_EQ(width, 2u);
    cache.waitForAllStreamThreads(false);
    upload(cache, {});
    ASSERT_TRUE(replaced(cache, a.hash, width, height));
    EXPECT_EQ(width, 4u);
}

TEST_F(ReplacementResidencyTest, PreloadShowsProgressAndLaterPacksWin) {
    constexpr uint32_t ImageCount = 24;
    std::vector<TextureUpload> uploads;
    std::vector<std::string> entries;
    TempFolder folder;
    for (uint32_t i = 0; i < ImageCount; i++) {
        uploads.push_back(tileUpload(uint8_t(10 + i)));
        entries.push_back(entry("i" + std::to_string(i), uploads.back().hash, "preload"));
        folder.write("low/i" + std::to_string(i) + ".png", makePng(4, 4, 6, texels(4, 4, uint8_t(i))));
    }
    folder.write("low/lumira.json", database(entries));
    // The later pack replaces the first texture too.
    folder.write("high/lumira.json", database({entry("top", uploads[0].hash, "stall")}));
    folder.write("high/top.png", makePng(4, 4, 6, texels(4, 4, 99)));

    std::vector<PackLoadProgress> stages;
    TextureCache cache(device.get(), UINT32_MAX, 2);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cache.loadReplacementDirectories({{folder.path() / "low", ""}, {folder.path() / "high", ""}},
                                                 [&](const PackLoadProgress &progress) {
                                                     stages.push_back(progress);
                                                     printPackProgress(progress);
                                                 }));
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_NE(terminal.find("preloading images 24/24"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("Loaded 2 texture packs."), std::string::npos) << terminal;
    const auto preload = std::find_if(stages.rbegin(), stages.rend(), [](const PackLoadProgress &p) {
        return p.stage == PackLoadStage::Preloading;
    });
    ASSERT_NE(preload, stages.rend());
    EXPECT_EQ(preload->imagesDone, ImageCount);
    EXPECT_EQ(preload->imageCount, ImageCount);

    upload(cache, uploads);
    EXPECT_EQ(sampled(cache, uploads[0].hash, 4, 4), words(texels(4, 4, 99)));
    for (uint32_t i = 1; i < ImageCount; i++) {
        EXPECT_EQ(sampled(cache, uploads[i].hash, 4, 4), words(texels(4, 4, uint8_t(i)))) << i;
    }
    // Preloaded images count as used for the packs' whole life.
    uint64_t used = 0, cached = 0, limit = 0;
    cache.getTexturePoolStats(used, cached, limit);
    EXPECT_EQ(used, cached);
    EXPECT_EQ(used, uint64_t(ImageCount + 1) * 4 * 4 * 4);
}

TEST_F(ReplacementResidencyTest, CachedTexturesAreLookedUpAgainAndReleasedImagesTrimmed) {
    const TextureUpload a = tileUpload(5);
    // A CI8 tile with a palette: the current version hashes only the palette entries it uses.
    TextureUpload b = tileUpload(6);
    b.tile.fmt = 2;
    b.tile.siz = 1;
    b.tlut = 0x8000;
    b.hash = hashTMEM(b.tmem, b.tile, b.width, b.height, b.tlut);
    TempFolder folder;
    folder.write("pack/lumira.json", database({entry("a", a.hash, "stall")}));
    folder.write("pack/a.png", makePng(4, 4, 6, texels(4, 4, 60)));
    // An older pack names its texture by the version-2 hash.
    const uint64_t oldHash = hashTMEM(b.tmem, b.tile, b.width, b.height, b.tlut, 2);
    ASSERT_NE(oldHash, b.hash);
    folder.write("old/lumira.json", database({entry("b", oldHash, "stall")}, 2));
    folder.write("old/b.png", makePng(4, 4, 6, texels(4, 4, 65)));

    TextureCache cache(device.get(), UINT32_MAX, 1);
    upload(cache, {a, b});
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(replaced(cache, a.hash, width, height));
    ASSERT_TRUE(cache.loadReplacementDirectories({{folder.path() / "pack", ""}}));
    // Textures cached before the load are looked up again.
    upload(cache, {});
    EXPECT_EQ(sampled(cache, a.hash, 4, 4), words(texels(4, 4, 60)));
    EXPECT_FALSE(replaced(cache, b.hash, width, height));

    // A pack of an older hash version needs hashes the cache did not keep: the textures are
    // made again as the next frame draws them, and found by every version a pack uses.
    ASSERT_TRUE(cache.loadReplacementDirectories({{folder.path() / "old", ""}, {folder.path() / "pack", ""}}));
    upload(cache, {a, b});
    EXPECT_EQ(sampled(cache, a.hash, 4, 4), words(texels(4, 4, 60)));
    EXPECT_EQ(sampled(cache, b.hash, 4, 4), words(texels(4, 4, 65)));

    // With no room in the pool, an image is dropped once its last index lets go.
    cache.setTexturePoolLimit(0);
    uint64_t used = 0, cached = 0, limit = 0;
    cache.getTexturePoolStats(used, cached, limit);
    EXPECT_EQ(used, 128u);
    std::vector<uint64_t> evicted = cache.evict(frame + 200);
    std::sort(evicted.begin(), evicted.end());
    EXPECT_EQ(evicted, (std::vector<uint64_t>{std::min(a.hash, b.hash), std::max(a.hash, b.hash)}));
    upload(cache, {});
    cache.getTexturePoolStats(used, cached, limit);
    EXPECT_EQ(used + cached, 0u);
    // Met again, the texture reads its image again.
    upload(cache, {a});
    EXPECT_EQ(sampled(cache, a.hash, 4, 4), words(texels(4, 4, 60)));
}

std::unique_ptr<Texture> imageOfSize(uint64_t bytes) {
    auto texture = std::make_unique<Texture>();
    texture->memorySize = bytes;
    return texture;
}

TEST(ReplacementResidencyPool, ReferencedImagesStayAndReleasedOnesGoOldestFirst) {
    ReplacementMap map;
    map.poolLimit = 250;
    map.addLoadedTexture(imageOfSize(100), 0, "a", true);
    map.addLoadedTexture(imageOfSize(100), 0, "b", true);
    map.addLoadedTexture(imageOfSize(100), 1, "a", false);
    EXPECT_NE(map.addLoadedTexture(imageOfSize(7), 0, "a", true), nullptr) << "a second load keeps the first";
    Texture *a = map.findLoadedTexture(0, "a");
    Texture *b = map.findLoadedTexture(0, "b");
    ASSERT_NE(a, map.findLoadedTexture(1, "a"));
    EXPECT_EQ(map.poolCached, 300u);
    EXPECT_EQ(map.poolUsed, 100u);

    // Held by two indices, a survives one release; b was released last, so a goes first.
    map.addReference(a);
    map.addReference(a);
    map.addReference(b);
    map.releaseReference(a);
    map.releaseReference(b);
    std::vector<std::unique_ptr<Texture>> evicted;
    std::vector<std::string> trimmed;
    const auto onTrimmed = [&](uint32_t, const std::string &path) { trimmed.push_back(path); };
    map.trimToLimit(evicted, onTrimmed);
    EXPECT_EQ(trimmed, std::vector<std::string>{"b"});
    map.releaseReference(a);
    map.poolLimit = 0;
    map.trimToLimit(evicted, onTrimmed);
    EXPECT_EQ(trimmed, (std::vector<std::string>{"b", "a"}));
    // The preloaded image stays for the packs' whole life.
    EXPECT_EQ(map.poolCached, 100u);
    EXPECT_EQ(map.poolUsed, 100u);
    EXPECT_EQ(evicted.size(), 2u);
    map.clear(evicted);
    EXPECT_EQ(evicted.size(), 3u);
    EXPECT_EQ(map.poolCached + map.poolUsed, 0u);
}

TEST(ReplacementResidencyPool, LimitFollowsVideoMemory) {
    EXPECT_EQ(texturePoolLimitFor(600ull << 20), 512ull << 20);
    EXPECT_EQ(texturePoolLimitFor(3ull << 30), 2ull << 30);
    EXPECT_EQ(texturePoolLimitFor(0), 512ull << 20);
}

TEST_F(ReplacementResidencyTest, AStreamThreadNeverDecodesTheBytesOfAnEarlierFile) {
    const std::vector<uint8_t> good = makePng(4, 4, 6, texels(4, 4, 70));
    std::vector<uint8_t> archive = write_zip({{"good.png", good}, {"forged.png", good}});
    // Spoil the second entry's stored bytes: its CRC no longer matches, so it reads as nothing
    // even though the thread's buffer still holds the first file's identical bytes.
    const auto second = std::search(archive.begin() + 40 + ptrdiff_t(good.size()), archive.end(), good.begin(),
                                    good.end());
    ASSERT_NE(second, archive.end());
    second[good.size() - 20] ^= 0xFF;
    TempFolder folder;
    auto files = std::shared_ptr<const FileSystem>(FileSystemZip::create(folder.write("p.vud", archive), ""));
    ASSERT_NE(files, nullptr);

    StreamWorkers workers(device.get(), 1);
    workers.request({files, 0, "forged.png", false});
    workers.request({files, 0, "good.png", false});
    workers.waitForAll();
    const std::vector<StreamResult> results = workers.takeResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].relativePath, "good.png");
    EXPECT_EQ(workers.loadCount(), 2u);
}

} // namespace
} // namespace Lumira
