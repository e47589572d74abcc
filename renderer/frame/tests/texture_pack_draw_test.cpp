// Texture packs replacing what a drawn scene samples, on lavapipe: two texture rectangles of
// hand-built RGBA16 images, their hashes read from the workload as a pack maker reads them
// from dumps, then packs made here (a folder and a ".vud" archive; PNG, DDS and a low-mip
// cache) whose image texels the picture must show.
#include <gtest/gtest.h>

#include "geometry_scene.h"
#include "image_fixture.h"
#include "lumira/textures/replacement_image.h"
#include "pack_fixture.h"

namespace Lumira::testing {
namespace {

using gbi::field;

constexpr uint32_t TexWidth = 16;
constexpr uint32_t TexHeight = 8;
// Each 16x8 RGBA16 image takes 256 bytes; the two images sit ImageStride apart, starting at
// ImageAddress.
constexpr uint32_t ImageAddress = 0x40000;
constexpr uint32_t ImageStride = 0x1000;
// Where the two rectangles land on screen.
constexpr std::array<std::pair<uint32_t, uint32_t>, 2> Corners = {{{8, 8}, {40, 24}}};

// Opaque RGBA texels that follow from (x, y, seed) alone.
std::vector<uint8_t> imageTexels(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Channels wrap modulo 256; for example, x 2, y 1 and seed 5 give R 35, G 36, B 17 and
            // A 255.
            rgba.insert(rgba.end(), {uint8_t(x * 15 + seed), uint8_t(y * 31 + seed), uint8_t(seed * 3 + x), 255});
        }
    }
    return rgba;
}

// Builds a lumira.json body with one texture entry per path, hash and operation, the hash written
// by stringFromHash, inside a fixed configuration header.
std::string packDatabase(const std::vector<std::tuple<std::string, uint64_t, std::string>> &entries) {
    std::string list;
    for (const auto &[path, hash, operation] : entries) {
        // The separator depends on whether list is still empty, so the first entry gets no leading
        // comma.
        list += std::string(list.empty() ? "" : ", ") + R"({"path": ")" + path + R"(", "hashes": {"lumira": ")" +
                stringFromHash(hash) + R"("}, "operation": ")" + operation + R"("})";
    }
    return R"({"configuration": {"configurationVersion": 3, "hashVersion": 5}, "textures": [)" + list + "]}";
}

class TexturePackDrawTest : public GeometryDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(device->ok);
        // Clearing first means each test starts with no pack loaded.
        device->textures->clearReplacementDirectories();
        for (uint32_t image = 0; image < 2; image++) {
            for (uint32_t i = 0; i < TexWidth * TexHeight * 2; i++) {
                // Addresses are XORed with 3, the same byte order the dump test uses when it
                // decodes the expected texels.
                rdram[(ImageAddress + image * ImageStride + i) ^ 3] = uint8_t(i * 73 + 41 + image * 17);
            }
        }
        buildList();
    }

    // Loads each image with a tile load and draws it one texel per pixel with the combiner
    // passing texel 0.
    void buildList() {
        // A TMEM line is 8 bytes, so a row of 16 two-byte texels, 32 bytes, is 4 lines.
        const uint32_t line = TexWidth * 2 / 8;
        const auto tile = [&](uint32_t tmem) {
            return 0xF5000000u | field(0, 21, 3) | field(2, 19, 2) | field(line, 9, 9) | field(tmem, 0, 9);
        };
        const auto low = [](uint32_t tileIndex) {
            // Tile coordinates are in quarter texels, so (15 << 2, 7 << 2) as the lower-right
            // corner covers the whole 16x8 image.
            return field(tileIndex, 24, 3) | field((TexWidth - 1) << 2, 12, 12) | field((TexHeight - 1) << 2, 0, 12);
        };
        const uint32_t combineLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (7u << 12) |
                                    (1u << 9) | (1u << 6) | (7u << 3) | 1u;
        const uint32_t combineHigh = (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
        ListWriter w = list();
        w.add(gbi::colorImage(2, Width), ColorImage)
            .add(gbi::scissor(0, 0), gbi::scissorLow(Width * 4, Height * 4))
            .add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 0)
            .add(0xE3000000u | field(32 - 14 - 2, 8, 8) | field(1, 0, 8), 0)
            .add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0)
            .add(0xFC000000u | combineHigh, combineLow);
        for (uint32_t image = 0; image < 2; image++) {
            // For each image: point at its address, load it through tile 7, set up tile 0 and its
            // size over TMEM 0, then draw a rectangle in quarter pixels from (x, y) to (x+16,
            // y+8), for example (40,24) to (56,32) for the second image.
            const auto [x, y] = Corners[image];
            w.add(0xFD000000u | field(0, 21, 3) | field(2, 19, 2) | field(TexWidth - 1, 0, 12),
                  ImageAddress + image * ImageStride)
                .add(tile(0), field(7, 24, 3))
                .add(0xF4000000u, low(7))
                .add(tile(0), 0)
                .add(0xF2000000u, low(0))
                .add(gbi::texRectHigh((x + TexWidth) << 2, (y + TexHeight) << 2), gbi::rectLow(x << 2, y << 2))
                .add(0xE1000000u, 0)
                .add(0xF1000000u, 0x04000400);
        }
        w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    }

    // Draws the scene; the picture, and the hashes of the two images as the workload names them.
    std::vector<uint32_t> drawScene(std::vector<uint64_t> *hashes = nullptr) {
        // The list is cleared so the size check counts only this run's workloads.
        output.published.clear();
        runTask(ListAddress);
        EXPECT_EQ(output.published.size(), 1u);
        // A missing workload or a failed draw returns an empty picture, which callers reject with
        // ASSERT_FALSE(empty) or by comparison.
        if (output.published.empty() || !device->draw(output.published.back())) {
            return {};
        }
        if (hashes != nullptr) {
            // The tests rely on textureTiles listing the images in draw order, so hashes[0]
            // belongs to the first rectangle.
            for (const auto &tile : output.published.back().drawData.textureTiles) {
                hashes->push_back(tile.hash);
            }
        }
        return device->read(ColorImage, Width, Height);
    }

    // Mismatches of one rectangle against RGBA texels.
    static uint32_t mismatches(const std::vector<uint32_t> &picture, uint32_t image, const std::vector<uint8_t> &texels) {
        uint32_t count = 0;
        const auto [left, top] = Corners[image];
        for (uint32_t y = 0; y < TexHeight; y++) {
            for (uint32_t x = 0; x < TexWidth; x++) {
                const uint8_t *t = &texels[(y * TexWidth + x) * 4];
                // The expected texel is packed with R in the low byte up to A in the high byte,
                // the layout of the picture's words.
                const uint32_t want = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
                // The comparison adds 0 or 1 for each texel.
                count += picture[(top + y) * Width + left + x] != want;
            }
        }
        return count;
    }
};

TEST_F(TexturePackDrawTest, FolderPackReplacesTheDrawnTexturesAtOnce) {
    std::vector<uint64_t> hashes;
    const std::vector<uint32_t> before = drawScene(&hashes);
    ASSERT_EQ(hashes.size(), 2u);
    // The hashes must differ so each pack entry replaces only its own rectangle.
    ASSERT_NE(hashes[0], hashes[1]);

    const std::vector<uint8_t> png = imageTexels(TexWidth, TexHeight, 5);
    const std::vector<uint8_t> dds = imageTexels(TexWidth, TexHeight, 77);
    Lumira::test::TempFolder folder;
    // Both entries use stall, so the replacements must show on the very next draw; the paths carry
    // no extension and match the files written below.
    folder.write("pack/lumira.json", packDatabase({{"scene/first", hashes[0], "stall"}, {"second", hashes[1], "stall"}}));
    folder.write("pack/scene/first.png", Lumira::test::makePng(TexWidth, TexHeight, 6, png));
    folder.write("pack/second.dds", Lumira::test::makeDds(TexWidth, TexHeight, 1, "", dds));
    ASSERT_TRUE(device->textures->loadReplacementDirectories({{folder.path() / "pack", ""}}));

    const std::vector<uint32_t> after = drawScene();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(mismatches(after, 0, png), 0u);
    EXPECT_EQ(mismatches(after, 1, dds), 0u);

    // Unloaded, the scene shows its own texels again.
    device->textures->clearReplacementDirectories();
    // Equality with the first picture shows that clearing restores every pixel, not only the two
    // rectangles.
    EXPECT_EQ(drawScene(), before);
}

TEST_F(TexturePackDrawTest, ArchivePackStreamsBehindItsLowMipTextures) {
    std::vector<uint64_t> hashes;
    drawScene(&hashes);
    ASSERT_EQ(hashes.size(), 2u);

    // The first image streams behind a low-mip stand-in of the tile's size; the second is
    // larger than its tile, which draws scale, so only its residency is checked here.
    const std::vector<uint8_t> full = imageTexels(TexWidth, TexHeight, 120);
    const std::vector<uint8_t> standIn = imageTexels(TexWidth, TexHeight, 200);
    // The low-mip rows use a 256-byte pitch, so each 64-byte row of 16 RGBA8 texels is padded with
    // zeros; the pitch is passed with the data.
    std::vector<uint8_t> pitched(256 * TexHeight, 0);
    for (uint32_t y = 0; y < TexHeight; y++) {
        std::copy_n(standIn.begin() + y * TexWidth * 4, TexWidth * 4, pitched.begin() + y * 256);
    }
    std::vector<uint8_t> lowMip;
    Lumira::test::appendLowMipEntry(lowMip, "first.dds", TexWidth, TexHeight, uint32_t(DxgiFormat::R8G8B8A8Unorm),
                                    {{256, pitched}});
    Lumira::test::TempFolder folder;
    const auto archive = folder.write(
        "scene.vud",
        zip::test::write_zip({{"lumira.json",
                               zip::test::bytes_of(packDatabase({{"first", hashes[0], "stream"}, {"big", hashes[1], "stall"}})),
                               8},
                              {"first.dds", Lumira::test::makeDds(TexWidth, TexHeight, 1, "", full), 8},
                              {"big.png", Lumira::test::makePng(64, 32, 6, imageTexels(64, 32, 9)), 0},
                              {"lumira-low-mip-cache.bin", lowMip, 8}}));
    ASSERT_TRUE(device->textures->loadReplacementDirectories({{archive, ""}}));

    // Right after loading, the streamed first image draws with its low-mip texels.
    EXPECT_EQ(mismatches(drawScene(), 0, standIn), 0u);
    uint32_t width = 0, height = 0;
    bool half = false;
    // The replacement reports its own 64x32 size, not the 16x8 of its tile.
    ASSERT_TRUE(device->textures->replacementOf(hashes[1], width, height, half));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);

    // After the stream threads finish, the next draw shows the full image for the first rectangle.
    device->textures->waitForAllStreamThreads(false);
    EXPECT_EQ(mismatches(drawScene(), 0, full), 0u);
}

TEST_F(TexturePackDrawTest, DrawnTexturesAreDumpedForPackMakers) {
    Lumira::test::TempFolder folder;
    // The dump directory is set only around this one draw and reset to an empty path afterwards.
    state.rdp.textureDumper.setDirectory(folder.path());
    std::vector<uint64_t> hashes;
    drawScene(&hashes);
    state.rdp.textureDumper.setDirectory({});
    ASSERT_EQ(hashes.size(), 2u);
    for (uint32_t image = 0; image < 2; image++) {
        SCOPED_TRACE(image);
        const std::string base = (folder.path() / textureDumpName(hashes[image])).string();
        // Each drawn texture must leave a TMEM dump and two JSON files.
        for (const char *suffix : {".tmem", ".rice.json", ".tile.json"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(base + suffix)) << suffix;
        }
        // An RGBA16 image uses no palette, so no palette file is expected.
        EXPECT_FALSE(std::filesystem::exists(base + ".rice.palette.json"));
        // The load's rows as the emulated memory holds them.
        const uint32_t address = ImageAddress + image * ImageStride;
        // The raw bytes are compared without the ^3 swap, so the dump keeps the emulated memory's
        // own byte order.
        EXPECT_EQ(Lumira::test::readFile(base + ".rice.rdram"),
                  std::vector<uint8_t>(rdram.begin() + address, rdram.begin() + address + TexWidth * TexHeight * 2));
        // The picture a pack maker edits: the image's 5-5-5-1 texels.
        const std::optional<ReplacementImage> png = decodePng(Lumira::test::readFile(base + ".png"));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->data.size(), TexWidth * TexHeight * 4);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < TexWidth * TexHeight; i++) {
            const uint32_t v = uint32_t(rdram[(address + 2 * i) ^ 3]) << 8 | rdram[(address + 2 * i + 1) ^ 3];
            const auto widen = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
            // For example, v = 0xF801 widens red 31 to 255, gives green and blue 0, and alpha 255
            // from bit 0.
            const std::vector<uint8_t> want = {widen(v >> 11), widen((v >> 6) & 31), widen((v >> 1) & 31),
                                               uint8_t(v & 1 ? 255 : 0)};
            wrong += !std::equal(want.begin(), want.end(), png->data.begin() + i * 4);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
} // namespace Lumira::testing
