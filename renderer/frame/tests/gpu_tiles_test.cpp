// GPU tile records without a texture cache: every tile samples the missing-texture entry, and
// what the records do not own (dimensions of textures not held, flag bits 6 and up, records
// past the workload's tiles) stays as it was.
#include <gtest/gtest.h>

#include "lumira/frame/gpu_tiles.h"

namespace Lumira {
namespace {

TEST(GPUTilesTest, TilesWithoutATextureSampleTheMissingEntryAndKeepWhatTheyDoNotOwn) {
    DrawData data;
    data.rdpTiles.resize(2);
    data.textureTiles = {{0x1234}, {0x5678}};
    std::vector<GPUTile> gpuTiles(3);
    for (GPUTile &tile : gpuTiles) {
        tile.textureIndex = 7;
        tile.tcScale[0] = 4.0f;
        tile.texelMask[1] = 3;
        tile.textureDimensions[0] = 96.0f;
        tile.flags = 0xFFu;
    }
    updateGPUTiles(data, gpuTiles, nullptr, 31, 10);
    ASSERT_EQ(gpuTiles.size(), 3u);
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const GPUTile &tile = gpuTiles[i];
        EXPECT_EQ(tile.textureIndex, 31u);
        EXPECT_EQ(tile.tcScale[0], 1.0f);
        EXPECT_EQ(tile.ulScale[1], 1.0f);
        EXPECT_EQ(tile.texelShift[0], 0u);
        EXPECT_EQ(tile.texelMask[1], UINT32_MAX);
        EXPECT_EQ(tile.textureDimensions[0], 96.0f);
        EXPECT_EQ(tile.flags, 0xC0u);
    }
    EXPECT_EQ(gpuTiles[2].textureIndex, 7u);
    EXPECT_EQ(gpuTiles[2].flags, 0xFFu);

    // The list grows to the workload's tiles.
    data.rdpTiles.resize(5);
    data.textureTiles.resize(5);
    updateGPUTiles(data, gpuTiles, nullptr, 31, 11);
    ASSERT_EQ(gpuTiles.size(), 5u);
    EXPECT_EQ(gpuTiles[4].textureIndex, 31u);
}

} // namespace
} // namespace Lumira
