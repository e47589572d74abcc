// The debugger's record of a workload: picking among rectangles and triangles, and the
// texture dumps of a picked call's tiles from the TMEM images the workloads brought.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <imgui.h>

#include "lumira/inspector/debugger_inspector.h"
#include "lumira/tmem/upload.h"
#include "ui_test_fixture.h"

namespace Lumira {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Pair 0: a rectangle projection with a full-screen rectangle and a textured 100x100 one
// at (40, 40); a perspective projection with one triangle whose depth runs 0.5 to 1.5.
Workload makeWorkload() {
    Workload workload;
    workload.fbPairCount = 1;
    workload.fbPairs.resize(1);
    FramebufferPair &pair = workload.fbPairs[0];
    pair.projectionCount = 2;
    pair.projections.resize(2);
    pair.projections[0].type = ProjectionType::Rectangle;
    DrawCall screen;
    screen.rect = FixedRect(0, 0, 319 * 4, 239 * 4);
    DrawCall textured;
    textured.rect = FixedRect(40 * 4, 40 * 4, 140 * 4, 140 * 4);
    textured.tileIndex = 0;
    textured.tileCount = 1;
    textured.otherModeHigh = 0x00108000; // one cycle, RGBA16 palette
    pair.projections[0].drawCalls = {screen, textured};

    pair.projections[1].type = ProjectionType::Perspective;
    DrawCall triangle;
    triangle.firstFace = 0;
    triangle.faceCount = 1;
    pair.projections[1].drawCalls = {triangle};
    DrawData &data = workload.drawData;
    data.posScreen = {{200, 10, 0.5f, 0}, {300, 10, 1.5f, 0}, {200, 110, 0.5f, 0}};
    data.faceIndices = {0, 1, 2};

    RDPTile tile;
    tile.fmt = 2; // CI
    tile.siz = 0; // 4-bit
    tile.stride = 8;
    tile.address = 0;
    tile.palette = 1;
    data.rdpTiles = {tile};
    data.textureTiles = {{0xABCDEFull}};
    TextureUpload upload;
    upload.hash = 0xABCDEF;
    upload.width = 4;
    upload.height = 2;
    for (size_t i = 0; i < upload.tmem.size(); i++) {
        upload.tmem[i] = uint8_t(i * 37 + 11);
    }
    workload.textureUploads = {upload};
    return workload;
}

class DebuggerRecord : public UiTestFixture {
protected:
    void SetUp() override {
        UiTestFixture::SetUp();
        ImGui::NewFrame();
        debugger.capture(makeWorkload());
    }
    void TearDown() override {
        ImGui::EndFrame();
        UiTestFixture::TearDown();
    }

    DebuggerInspector debugger;
};

TEST_F(DebuggerRecord, PicksListCoveringCallsNearestFirst) {
    struct Case {
        const char *what;
        float x, y;
        std::vector<DrawCallLocation> expected;
    };
    const std::vector<Case> cases = {
        {"the later rectangle first", 60, 60, {{0, 0, 1}, {0, 0, 0}}},
        {"a rectangle's right edge hits", 140, 90, {{0, 0, 1}, {0, 0, 0}}},
        {"the triangle where its depth is in range", 210, 50, {{0, 1, 0}, {0, 0, 0}}},
        {"not where its depth passes 1", 290, 12, {{0, 0, 0}}},
    };
    for (const Case &c : cases) {
        debugger.popupCallIndices.clear();
        debugger.pickDrawCalls(c.x, c.y);
        EXPECT_EQ(debugger.popupCallIndices, c.expected) << c.what;
    }
    // A point no call covers leaves the list as it was.
    debugger.pickDrawCalls(400, 300);
    EXPECT_EQ(debugger.popupCallIndices, (std::vector<DrawCallLocation>{{0, 0, 0}}));
}

TEST_F(DebuggerRecord, TileDumpsWriteTheKeptTmemImage) {
    const DebuggerInspector::CallRecord *call = debugger.findCall({0, 0, 1});
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->tiles.size(), 1u);
    const DebuggerInspector::TileRecord &tile = call->tiles[0];
    EXPECT_EQ(tile.hash, 0xABCDEFu);
    EXPECT_EQ(tile.tile.tlut, 0x8000u);
    EXPECT_EQ(tile.tile.line, 1u);
    EXPECT_EQ(tile.tile.palette, 1u);

    const Workload workload = makeWorkload();
    const TextureUpload &upload = workload.textureUploads[0];
    ASSERT_TRUE(debugger.dumpTmem(tile.hash, folder / "tile.bin"));
    EXPECT_EQ(fileBytes(folder / "tile.bin"), std::vector<uint8_t>(upload.tmem.begin(), upload.tmem.end()));

    // The PNG is the tile decoded from that image with the call's palette mode.
    ASSERT_TRUE(debugger.dumpPng(tile, folder / "tile.png"));
    ASSERT_TRUE(writeTilePng(folder / "reference.png", {0, 2, 0, 1, 1, 0x8000}, 4, 2, upload.tmem));
    EXPECT_EQ(fileBytes(folder / "tile.png"), fileBytes(folder / "reference.png"));

    // A texture that is no longer kept writes nothing.
    DebuggerInspector::TileRecord gone = tile;
    gone.hash = 0x1234;
    EXPECT_FALSE(debugger.dumpPng(gone, folder / "gone.png"));
    EXPECT_FALSE(fs::exists(folder / "gone.png"));
}

TEST_F(DebuggerRecord, KeepsOnlyTheNewestTextures) {
    Workload workload;
    for (uint64_t hash = 1; hash <= DebuggerInspector::MaxKeptTextures; hash++) {
        TextureUpload upload;
        upload.hash = hash;
        workload.textureUploads.push_back(upload);
    }
    debugger.capture(workload);
    EXPECT_EQ(debugger.keptTextures.size(), DebuggerInspector::MaxKeptTextures);
    EXPECT_FALSE(debugger.keptTextures.contains(0xABCDEF));
    EXPECT_TRUE(debugger.keptTextures.contains(1));
}

} // namespace
} // namespace Lumira
