/*
 * Exercises the layout builders: descriptor indices running on across ranges, copying of immutable
 * samplers, copies taken into a pipeline layout, and texture arrays with and without descriptor
 * indexing.
 */
#include <gtest/gtest.h>

#include "velt/render_layout_builders.h"

namespace velt {
namespace {

TEST(RenderLayoutBuildersTest, DescriptorIndicesRunOnAcrossRanges) {
    // These pointer values are only stored and compared, never dereferenced.
    const auto *samplerA = reinterpret_cast<const RenderSampler *>(0x10);
    const auto *samplerB = reinterpret_cast<const RenderSampler *>(0x20);
    DescriptorSetLayoutBuilder builder;
    builder.begin();
    EXPECT_EQ(builder.addConstantBuffer(0, 2), 0u);
    std::vector<const RenderSampler *> samplers = {samplerA, samplerB};
    EXPECT_EQ(builder.addImmutableSampler(1, samplers.data(), 2), 2u);
    // Overwriting the caller's array confirms that the builder kept its own copy.
    samplers.assign({nullptr, nullptr});
    // Two constant buffers and two samplers put this texture range at index 4.
    EXPECT_EQ(builder.addTexture(2, 3), 4u);
    EXPECT_EQ(builder.descriptorCount(), 7u);
    const RenderDescriptorSetDesc &desc = builder.end();
    ASSERT_EQ(desc.descriptorRangesCount, 3u);
    EXPECT_FALSE(desc.lastRangeIsBoundless);
    EXPECT_EQ(desc.descriptorRanges[1].type, RenderDescriptorRangeType::SAMPLER);
    ASSERT_NE(desc.descriptorRanges[1].immutableSampler, nullptr);
    EXPECT_EQ(desc.descriptorRanges[1].immutableSampler[1], samplerB);

    // The layout builder keeps copies that outlive the set builder's next use.
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, true);
    layoutBuilder.addPushConstant(0, 0, 16, RenderShaderStageFlag::PIXEL);
    EXPECT_EQ(layoutBuilder.addDescriptorSet(builder), 0u);
    // Restarting the set builder clears its vectors, yet set 0 in the layout must still read the
    // first build's samplers.
    builder.begin();
    builder.addSampler(0);
    EXPECT_EQ(layoutBuilder.addDescriptorSet(builder.end()), 1u);
    const RenderPipelineLayoutDesc &layout = layoutBuilder.end();
    EXPECT_TRUE(layout.allowInputLayout);
    ASSERT_EQ(layout.descriptorSetDescsCount, 2u);
    EXPECT_EQ(layout.descriptorSetDescs[0].descriptorRangesCount, 3u);
    EXPECT_EQ(layout.descriptorSetDescs[0].descriptorRanges[1].immutableSampler[0], samplerA);
    EXPECT_EQ(layout.descriptorSetDescs[1].descriptorRanges[0].type, RenderDescriptorRangeType::SAMPLER);
    ASSERT_EQ(layout.pushConstantRangesCount, 1u);
    EXPECT_EQ(layout.pushConstantRanges[0].size, 16u);
}

TEST(RenderLayoutBuildersTest, TextureArraysFallBackToFixedSizes) {
    RenderDeviceCapabilities capabilities;
    capabilities.maxPerStageSampledImages = 128;
    DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addTexture(0, 8);
    // Returns 8, the first index after the 8 textures, and the array gets 128 - 8 = 120 slots.
    EXPECT_EQ(builder.addTextureArray(1, 4096, capabilities), 8u);
    RenderDescriptorSetDesc desc = builder.end();
    EXPECT_FALSE(desc.lastRangeIsBoundless);
    EXPECT_EQ(desc.descriptorRanges[1].count, 120u);

    // With descriptor indexing, the full 4096 is kept and the last range is marked boundless with
    // that size.
    capabilities.descriptorIndexing = true;
    builder.begin();
    builder.addSampler(0);
    builder.addTextureArray(1, 4096, capabilities);
    desc = builder.end();
    EXPECT_TRUE(desc.lastRangeIsBoundless);
    EXPECT_EQ(desc.boundlessRangeSize, 4096u);
    EXPECT_EQ(desc.descriptorRanges[1].count, 4096u);
}

} // namespace
} // namespace velt
