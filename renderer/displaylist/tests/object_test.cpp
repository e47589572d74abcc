#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira {
namespace {

using namespace testing;

constexpr uint32_t RecordAddress = 0x40000;

class ObjectTest : public DisplayListTest, public ::testing::Test {
protected:
    ObjectTest() : DisplayListTest(GBIId::S2DEX2) {}

    // An object texture record: a block load of a 0x200-texel row, status slot statusId / 4.
    void writeRecord(uint32_t statusId, uint32_t value, uint32_t mask) {
        writeWords(RecordAddress, {0x00001033u, 0x00120000u, (0u << 16) | 0x1FFu, (0x100u << 16) | statusId, value,
                                   mask});
    }
    const std::vector<LoadOperation> &loads() { return output.current.loadOperations; }
};

TEST_F(ObjectTest, TextureLoadsRunOnceUntilTheirStatusChanges) {
    writeRecord(4, 7, 0xFF);
    list()
        .add(0x05000017u, RecordAddress)
        .add(0x05000017u, RecordAddress) // same status: nothing to load
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].kind, LoadKind::Block);
    EXPECT_EQ(loads()[0].lrs, 0x7FC);
    EXPECT_EQ(loads()[0].lrt, 0x100);
    EXPECT_EQ(loads()[0].textureImage, (TextureImage{0x120000, 0, 2, 0x200}));
    EXPECT_EQ(loads()[0].tile.siz, 2);
    EXPECT_EQ(state.rsp.objectStatus[1], 7u);

    // Mask 0 never matches a non-zero value, so every command loads.
    writeRecord(8, 1, 0);
    list().add(0x05000017u, RecordAddress).add(0x05000017u, RecordAddress).add(gbi::EndDL, 0);
    interpreter->processDisplayLists(ListAddress);
    EXPECT_EQ(loads().size(), 3u);
}

TEST_F(ObjectTest, StatusIdsPastTheFourSlotsAndRecordsOutsideMemoryAreIgnored) {
    writeRecord(16 * 4, 7, 0xFF);
    list()
        .add(0x05000017u, RecordAddress)
        .add(0x050000FFu, RDRAMSize - 8) // 256 bytes would run past the end
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(state.rsp.objectStatus, (std::array<uint32_t, 4>{}));
}

TEST_F(ObjectTest, RenderModeAndTheGuardedTextureRectangle) {
    list()
        .add(0x0B000000u, 0x8)
        .add(0xFF000000u | gbi::field(2, 19, 2) | gbi::field(319, 0, 12), 0x100000)
        // Not followed by the marker: ignored, and the walk reads the next record as a command.
        .add(gbi::texRectHigh(64, 64), gbi::rectLow(0, 0))
        .add(gbi::texRectHigh(128, 128), gbi::rectLow(4, 4))
        .add(0xE1000000u, 0)
        .add(0xF1000000u, 0x04000400)
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(state.rsp.objectRenderMode, 0x8u);
    EXPECT_EQ(state.drawCall.rect, FixedRect(4, 4, 128, 128));
    EXPECT_EQ(state.drawCall.triangleCount, 2u);
}

// A 64 x 20 RGBA16 image drawn at (8, 8) in strips of 8 rows: two whole strips, the last
// four rows left out.
TEST_F(ObjectTest, CopyBackgroundsLoadAndDrawStrips) {
    // Console words: image x | width, frame x | width, image y | height, frame y | height,
    // address, load mode | fmt | siz, palette | flip, scale | strip height, y origin.
    writeWords(RecordAddress, {256u, (32u << 16) | 256u, 80u, (32u << 16) | 80u, 0x00130000u, 2u, 0u, 32u, 0u});
    list()
        .add(0xFF000000u | gbi::field(2, 19, 2) | gbi::field(319, 0, 12), 0x100000)
        .add(0x0A000000u, RecordAddress)
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(loads().size(), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(loads()[i].kind, LoadKind::Tile);
        EXPECT_EQ(loads()[i].textureImage, (TextureImage{0x130000, 0, 2, 64}));
        EXPECT_EQ(loads()[i].tile.line, 16);
        EXPECT_EQ(loads()[i].ult, 32 * i);
        EXPECT_EQ(loads()[i].lrt, 32 * i + 28);
        EXPECT_EQ(loads()[i].lrs, 252);
    }
    EXPECT_EQ(state.rdp.tiles[0].lrt, 28);
    EXPECT_EQ(output.current.drawData.triangleCount(), 4u); // two rectangles, one per strip
    EXPECT_EQ(state.drawCall.rect, FixedRect(32, 64, 284, 92));
}

} // namespace
} // namespace Lumira
