/*
 * Builds texture-image, set-tile, load and tile-size commands with small encoders and runs them as
 * display lists over images written into RDRAM byte by byte. The tests then check the published
 * load operations, warnings, TMEM bytes and texture uploads. TMEM, or an upload's copy of it, is
 * decoded with the same decoder and compared against colours computed from the source bytes.
 * Warnings are expected only in developer mode.
 */
#include <gtest/gtest.h>

#include "display_list_fixture.h"
#include "lumira/tmem/decode.h"

namespace Lumira {
namespace {

using namespace testing;
using gbi::field;

constexpr uint32_t ImageAddress = 0x20000;
constexpr uint32_t PaletteAddress = 0x30000;

// fmt goes at bits 21-23, siz at bits 19-20, and width minus one in the low 12 bits.
uint32_t textureImage(uint32_t fmt, uint32_t siz, uint32_t width) {
    return 0xFD000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(width - 1, 0, 12);
}
uint32_t setTile(uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem) {
    return 0xF5000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(line, 9, 9) | field(tmem, 0, 9);
}
// Coordinates go in 12-bit fields; tile loads pass texel n as n << 2, while block loads pass the
// last texel and dxt raw.
uint32_t load(uint32_t command, uint32_t uls, uint32_t ult) {
    return (command << 24) | field(uls, 12, 12) | field(ult, 0, 12);
}
uint32_t loadLow(uint32_t tile, uint32_t lrs, uint32_t lrt) {
    return field(tile, 24, 3) | field(lrs, 12, 12) | field(lrt, 0, 12);
}

class TMEMLoadTest : public DisplayListTest, public ::testing::Test {
protected:
    // RDRAM keeps console words in host byte order, so console byte a sits at a ^ 3: byte 0x20000
    // goes to rdram[0x20003].
    void putConsoleByte(uint32_t address, uint8_t value) { rdram[address ^ 3] = value; }
};

// A CI8 image with its palette, loaded by tile and palette commands as games load them,
// decodes from the State's TMEM to the image's colours once the frame's lists end.
TEST_F(TMEMLoadTest, ListLoadsFillTMEMAtTheEndOfTheFrame) {
    constexpr uint32_t Width = 16, Height = 4;
    for (uint32_t i = 0; i < Width * Height; i++) {
        putConsoleByte(ImageAddress + i, uint8_t(i * 5 + 3));
    }
    // Palette entry i is 16 bits, with high byte i and low byte 0xFF - i.
    for (uint32_t i = 0; i < 256; i++) {
        putConsoleByte(PaletteAddress + 2 * i, uint8_t(i));
        putConsoleByte(PaletteAddress + 2 * i + 1, uint8_t(0xFF - i));
    }
    // The palette goes to TMEM word 256 through tile 7 and a 256-entry TLUT load (lrs 255 << 2);
    // the CI8 image goes to word 0 through tile 6, in rows of two words.
    list()
        .add(textureImage(0, 2, 1), PaletteAddress)
        .add(setTile(0, 0, 0, 256), field(7, 24, 3))
        .add(load(0xF0, 0, 0), loadLow(7, 255 << 2, 0))
        .add(textureImage(2, 1, Width), ImageAddress)
        .add(setTile(2, 1, Width / 8, 0), field(6, 24, 3))
        .add(load(0xF4, 0, 0), loadLow(6, (Width - 1) << 2, (Height - 1) << 2))
        // Invalid: lower-right s left of upper-left s; only the coordinates are kept.
        .add(load(0xF4, 8 << 2, 0), loadLow(5, 0, 0))
        .add(gbi::FullSync, 0)
        .add(gbi::EndDL, 0);
    // The copy waits for the end of the lists.
    runTask(ListAddress);

    // The rejected load adds no operation, so the TLUT and tile loads are the only two, while tile
    // 5 still records uls 8 << 2.
    ASSERT_EQ(output.published.size(), 1u);
    const std::vector<LoadOperation> &loads = output.published[0].loadOperations;
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].kind, LoadKind::TLUT);
    EXPECT_EQ(loads[1].kind, LoadKind::Tile);
    EXPECT_EQ(loads[1].textureImage.address, ImageAddress);
    EXPECT_EQ(loads[1].tileIndex, 6);
    EXPECT_EQ(state.rdp.tiles[5].uls, 8 << 2);
    EXPECT_EQ(state.rdp.tmemLoads[0].kind, LoadKind::Tile);

    std::vector<uint32_t> decoded;
    // Palette entries are read as IA16: texel 0 has index 3 and entry 0x03FC, so it decodes to
    // intensity 3 and alpha 252.
    decodeTMEMTile(state.rdp.tmem, state.rdp.tiles[6], Width, Height, TLUTIA16, decoded);
    for (uint32_t i = 0; i < Width * Height; i++) {
        const uint32_t index = uint8_t(i * 5 + 3);
        EXPECT_EQ(decoded[i], packRGBA(index, index, index, 0xFF - index)) << i;
    }
}

TEST_F(TMEMLoadTest, BlockLoadsSwapEveryOtherLine) {
    for (uint32_t i = 0; i < 64; i++) {
        putConsoleByte(ImageAddress + i, uint8_t(i + 1));
    }
    // 32 texels of 16 bits, one line step per 4 words.
    list()
        .add(textureImage(0, 2, 1), ImageAddress)
        .add(setTile(0, 2, 0, 0), field(7, 24, 3))
        .add(load(0xF3, 0, 0), loadLow(7, 31, 512))
        .add(gbi::FullSync, 0)
        .add(gbi::EndDL, 0);
    // The block load's lrs 31 is the last of 32 texels of 16 bits, which makes 64 bytes or two
    // 32-byte lines.
    runTask(ListAddress);
    // Bytes 32-63 form the odd line: each lands at its index XOR 4, in the other 32-bit half of
    // its TMEM word, so byte 32 (value 33) sits at tmem[36].
    for (uint32_t i = 0; i < 64; i++) {
        const bool oddLine = (i / 32) & 1;
        EXPECT_EQ(state.rdp.tmem[oddLine ? (i ^ 4) : i], uint8_t(i + 1)) << i;
    }
}

TEST_F(TMEMLoadTest, PixelSizeMismatchesWarnInDeveloperMode) {
    for (const bool developer : {false, true}) {
        state.options.developerMode = developer;
        // The image has siz 1 while tiles 7 and 6 have siz 2: the tile load draws one warning, and
        // the TLUT load draws one per wrong size.
        list()
            .add(textureImage(0, 1, 16), ImageAddress)
            .add(setTile(0, 2, 2, 0), field(7, 24, 3))
            .add(load(0xF4, 0, 0), loadLow(7, 7 << 2, 0))
            .add(setTile(0, 2, 0, 256), field(6, 24, 3))
            .add(load(0xF0, 0, 0), loadLow(6, 15 << 2, 0))
            .add(gbi::FullSync, 0)
            .add(gbi::EndDL, 0);
        runTask(ListAddress);
        // Each run publishes another workload, so the latest one holds this run's warnings; a
        // warning's index is its load operation's number.
        const std::vector<WorkloadWarning> &warnings = output.published.back().warnings;
        if (!developer) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 3u);
        EXPECT_EQ(warnings[0].message, "Load Operation #0: RDP::loadTile called with texture image siz 1 and tile "
                                       "descriptor #7 with siz 2. Pixel size mismatch might not work correctly.");
        EXPECT_EQ(warnings[1].index, 1u);
        EXPECT_EQ(warnings[1].message, "Load Operation #1: RDP::loadTLUT called with incorrect texture image siz 1. "
                                       "Loading TLUTs that don't use 16-bit formats might not work correctly.");
        EXPECT_EQ(warnings[2].message,
                  "Load Operation #1: RDP::loadTLUT called with incorrect tile descriptor #6 with siz 2. Loading "
                  "TLUTs that don't use 4-bit formats as their tile size might not work correctly.");
    }
}

// The low word, built with loadLow, carries the tile and its lower-right corner.
uint32_t setTileSize(uint32_t uls, uint32_t ult) {
    return 0xF2000000u | field(uls, 12, 12) | field(ult, 0, 12);
}

// Draws record the texture TMEM holds for their tile when they are drawn, not at the end of
// the frame: two images loaded into the same words in turn give two hashes, each with its
// own texels in the workload's uploads; a hash already uploaded in the workload is not
// uploaded again.
TEST_F(TMEMLoadTest, DrawsHashTheirTilesFromTMEMAtDrawTime) {
    // Two 8 x 4 RGBA16 images of 64 bytes each, 0x1000 apart, filled with different byte patterns.
    constexpr uint32_t Width = 8, Height = 4;
    const uint32_t images[2] = {ImageAddress, ImageAddress + 0x1000};
    for (uint32_t image = 0; image < 2; image++) {
        for (uint32_t i = 0; i < Width * Height * 2; i++) {
            putConsoleByte(images[image] + i, uint8_t(i * (image + 3) + 1));
        }
    }
    ListWriter writer = list();
    // Image 0, image 1, then image 0 again: each goes to TMEM word 0 through tile 0 and is drawn
    // right away with a one-texel-per-pixel rectangle (steps 0x0400).
    for (const uint32_t image : {images[0], images[1], images[0]}) {
        writer.add(textureImage(0, 2, Width), image)
            .add(setTile(0, 2, Width * 2 / 8, 0), 0)
            .add(load(0xF4, 0, 0), loadLow(0, (Width - 1) << 2, (Height - 1) << 2))
            .add(setTileSize(0, 0), loadLow(0, (Width - 1) << 2, (Height - 1) << 2))
            .add(gbi::texRectHigh(Width << 2, Height << 2), gbi::rectLow(0, 0))
            .add(0xE1000000u, 0)
            .add(0xF1000000u, 0x04000400);
    }
    writer.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    runTask(ListAddress);

    ASSERT_EQ(output.published.size(), 1u);
    const Workload &workload = output.published[0];
    const DrawData &data = workload.drawData;
    std::vector<DrawCall> calls;
    // Draw calls are kept per projection of the first pair, so they are joined here in order.
    for (uint32_t p = 0; p < workload.fbPairs[0].projectionCount; p++) {
        const std::vector<DrawCall> &drawCalls = workload.fbPairs[0].projections[p].drawCalls;
        calls.insert(calls.end(), drawCalls.begin(), drawCalls.end());
    }
    ASSERT_EQ(calls.size(), 3u);
    std::vector<uint64_t> hashes;
    for (const DrawCall &call : calls) {
        ASSERT_EQ(call.tileCount, 1u);
        ASSERT_LT(call.tileIndex, data.textureTiles.size());
        hashes.push_back(data.textureTiles[call.tileIndex].hash);
        EXPECT_EQ(data.rdpTiles[call.tileIndex].lrs, float((Width - 1) << 2));
    }
    // The repeated image hashes like the first, and only two uploads exist, one per distinct hash,
    // in the order first drawn.
    EXPECT_NE(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);

    ASSERT_EQ(workload.textureUploads.size(), 2u);
    std::vector<uint32_t> decoded;
    for (uint32_t image = 0; image < 2; image++) {
        const TextureUpload &upload = workload.textureUploads[image];
        EXPECT_EQ(upload.hash, hashes[image]);
        EXPECT_EQ(upload.width, Width);
        EXPECT_EQ(upload.height, Height);
        decodeTMEMTile(upload.tmem, upload.tile, Width, Height, upload.tlut, decoded);
        for (uint32_t i = 0; i < Width * Height; i++) {
            const uint32_t address = images[image] + 2 * i;
            // Texels are big-endian 16-bit values, rebuilt from two console bytes through the ^ 3
            // mapping.
            const uint16_t texel = uint16_t(rdram[address ^ 3] << 8 | rdram[(address + 1) ^ 3]);
            EXPECT_EQ(decoded[i], decodeRGBA16(texel)) << image << " " << i;
        }
    }
}

} // namespace
} // namespace Lumira
