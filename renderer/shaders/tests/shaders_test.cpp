/*
 * Tests shader-library helpers that need no device. It checks that the compiled compute modules
 * declare exactly the bindings their layouts build, and that readSpirvBindings rejects short,
 * truncated or wrongly marked modules. It checks the pipeline state built from RasterPipelineDesc
 * flags, the multisampling descriptions, and how uber pipelines and compiler threads are shared
 * out.
 */
#include <gtest/gtest.h>

#include "lumira/shaders/raster_shader_cache.h"
#include "lumira/shaders/spirv_bindings.h"
#include "lumira/shaders/vertex_pipelines.h"

namespace Lumira {
namespace {

std::vector<uint32_t> spirvModule(const std::string &name) {
    // The .spv files are read from the directory given by LUMIRA_SPIRV_DIR at build time.
    return readSpirvFile(std::string(LUMIRA_SPIRV_DIR) + "/" + name + ".spv");
}

// The counts here repeat those in setupVertexPipelines, so any drift between a shader's
// declarations and its layout fails this test.
TEST(ShadersTest, ComputePassBindingsMatchTheirLayouts) {
    const struct {
        const char *shader;
        uint32_t count;
        uint32_t writable;
    } passes[] = {{"rsp_process.comp", RSPProcessBindingCount, 3},
                  {"rsp_modify.comp", RSPModifyBindingCount, 1},
                  {"rsp_world.comp", RSPWorldBindingCount, 3}};
    for (const auto &pass : passes) {
        SCOPED_TRACE(pass.shader);
        const std::vector<uint32_t> words = spirvModule(pass.shader);
        const auto bindings = readSpirvBindings(words.data(), words.size());
        ASSERT_TRUE(bindings.has_value());
        velt::DescriptorSetLayoutBuilder builder = storageSetBuilder(pass.count, pass.writable);
        EXPECT_EQ(*bindings, layoutBindings(builder.end(), 0));
    }
}

TEST(ShadersTest, MalformedModulesAreRejected) {
    const std::vector<uint32_t> words = spirvModule("rsp_modify.comp");
    ASSERT_GT(words.size(), 8u);
    // Three words are shorter than the five-word header.
    EXPECT_FALSE(readSpirvBindings(words.data(), 3).has_value());
    std::vector<uint32_t> truncated(words.begin(), words.begin() + 6);
    // Keeps the header plus one instruction word whose count field, 100, runs past the single word
    // that remains.
    truncated[5] = (100u << 16) | 71; // an instruction longer than the module
    EXPECT_FALSE(readSpirvBindings(truncated.data(), truncated.size()).has_value());
    std::vector<uint32_t> wrongMagic = words;
    wrongMagic[0] = 0;
    EXPECT_FALSE(readSpirvBindings(wrongMagic.data(), wrongMagic.size()).has_value());
}

TEST(ShadersTest, PipelineStateFollowsTheSwitches) {
    RasterPipelineDesc desc;
    desc.depthWrite = true;
    // Only depthWrite is set, so depth testing is on just to allow writes and uses ALWAYS.
    velt::RenderGraphicsPipelineDesc state = rasterPipelineState(desc);
    // Write-only depth: enabled, always passing.
    EXPECT_TRUE(state.depthEnabled);
    EXPECT_TRUE(state.depthWriteEnabled);
    EXPECT_EQ(state.depthFunction, velt::RenderComparisonFunction::ALWAYS);
    EXPECT_EQ(state.renderTargetFormat[0], velt::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_FALSE(state.renderTargetBlend[0].blendEnabled);

    // With all flags at their defaults, depth is disabled.
    desc = {};
    EXPECT_FALSE(rasterPipelineState(desc).depthEnabled);
    desc.depthTest = true;
    // Turning on every other flag should give a LESS test with no writes, no depth clip and front
    // culling. It should also give a 16-bit target and dual-source alpha blending with additive
    // alpha.
    desc.alphaBlend = desc.alphaAccumulate = desc.usesHDR = desc.culling = desc.disableDepthClip = true;
    state = rasterPipelineState(desc);
    EXPECT_EQ(state.depthFunction, velt::RenderComparisonFunction::LESS);
    EXPECT_FALSE(state.depthWriteEnabled);
    EXPECT_FALSE(state.depthClipEnabled);
    EXPECT_EQ(state.cullMode, velt::RenderCullMode::FRONT);
    EXPECT_EQ(state.renderTargetFormat[0], velt::RenderFormat::R16G16B16A16_UNORM);
    const velt::RenderBlendDesc &blend = state.renderTargetBlend[0];
    EXPECT_TRUE(blend.blendEnabled);
    EXPECT_EQ(blend.srcBlend, velt::RenderBlend::SRC1_ALPHA);
    EXPECT_EQ(blend.dstBlend, velt::RenderBlend::INV_SRC1_ALPHA);
    EXPECT_EQ(blend.srcBlendAlpha, velt::RenderBlend::ONE);
    EXPECT_EQ(blend.dstBlendAlpha, velt::RenderBlend::ONE);
    EXPECT_EQ(state.depthTargetFormat, velt::RenderFormat::D32_FLOAT);
    EXPECT_EQ(state.inputSlotsCount, 3u);
}

TEST(ShadersTest, MultisamplingPatterns) {
    const velt::RenderMultisampling four = buildMultisampling(4, true);
    EXPECT_EQ(four.sampleCount, 4u);
    EXPECT_TRUE(four.sampleLocationsEnabled);
    const int8_t expected[4][2] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    // All 16 location slots are checked; those past the sample count must be zero.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(four.sampleLocations[i].x, i < 4 ? expected[i][0] : 0) << i;
        EXPECT_EQ(four.sampleLocations[i].y, i < 4 ? expected[i][1] : 0) << i;
    }
    const velt::RenderMultisampling sixteen = buildMultisampling(16, true);
    EXPECT_EQ(sixteen.sampleCount, 16u);
    EXPECT_TRUE(sixteen.sampleLocationsEnabled);
    EXPECT_EQ(sixteen.sampleLocations[0].x, 0);
    // Without programmable positions the count stays, at the standard positions.
    const velt::RenderMultisampling standard = buildMultisampling(8, false);
    EXPECT_EQ(standard.sampleCount, 8u);
    EXPECT_FALSE(standard.sampleLocationsEnabled);
    // A sample count of 0 is raised to 1.
    EXPECT_EQ(buildMultisampling(0, true).sampleCount, 1u);
}

TEST(ShadersTest, UberPipelinesSpreadOverThreads) {
    using Lists = std::vector<std::vector<uint32_t>>;
    // The 8 pipelines are dealt round robin, with pipeline p in list p % n: 3 lists give {0,3,6},
    // {1,4,7}, {2,5}. With 14 threads there are still only 8 lists, one per pipeline.
    EXPECT_EQ(RasterShaderUber::pipelineLists(1), (Lists{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(RasterShaderUber::pipelineLists(3), (Lists{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(RasterShaderUber::pipelineLists(14).size(), 8u);
    EXPECT_EQ(RasterShaderUber::pipelineIndex(true, false, true), 5u);
    const struct {
        uint32_t hardware, compilers, uber;
    } counts[] = {{1, 1, 1}, {8, 4, 6}, {16, 8, 14}};
    for (const auto &c : counts) {
        // Hardware thread count maps to compiler and uber thread counts, e.g. 8 hardware threads
        // give 4 compilers and 6 uber threads.
        EXPECT_EQ(RasterShaderCache::compilerThreadCount(c.hardware), c.compilers) << c.hardware;
        EXPECT_EQ(RasterShaderCache::uberThreadCount(c.hardware), c.uber) << c.hardware;
    }
}

} // namespace
} // namespace Lumira
