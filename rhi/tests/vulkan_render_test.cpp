/*
 * Exercises the Vulkan backend on a live device. Each test records commands, either inside the
 * fixture's run helper or by hand, then reads back a buffer or the 64x64 RGBA target and compares
 * it with values computed on the CPU. VulkanRenderTest creates a render-target texture and a
 * framebuffer over it in SetUp, and releases them before the base fixture's TearDown.
 * toColorWrite, colorPipeline and bindColorPipeline let the draw tests share the barrier, a
 * single-colour pipeline and a full-target viewport. Several tests cast to VulkanCommandList,
 * VulkanCommandFence and VulkanCommandQueue to read their fields directly, and one test records
 * and submits from four threads at once.
 */
#include <cmath>
#include <cstring>
#include <thread>

#include "velt/render_layout_builders.h"
#include "velt/vulkan/vulkan_command_list.h"
#include "velt/vulkan/vulkan_queue.h"
#include "vulkan_test_fixture.h"

namespace velt {
namespace {

// Shader programs as 32-bit words, brought in by the included files; each is turned into a shader
// object through the fixture's shader helper before a pipeline uses it.
const std::vector<uint32_t> fillShader =
#include "fill.comp.inc"
    ;
const std::vector<uint32_t> fetchShader =
#include "fetch.comp.inc"
    ;
const std::vector<uint32_t> triangleVertexShader =
#include "triangle.vert.inc"
    ;
const std::vector<uint32_t> trianglePixelShader =
#include "triangle.frag.inc"
    ;
const std::vector<uint32_t> depthVertexShader =
#include "depth.vert.inc"
    ;

// Width and height of the shared target in pixels. The loops below walk Size x Size texels, and
// the triangle test maps pixels to clip space by x / 32 - 1, which relies on Size being 64 (0 →
// -1, 64 → 1).
constexpr uint32_t Size = 64;

// Puts r in the lowest byte, so an R8G8B8A8_UNORM texel read back as one uint32 on a little-endian
// host compares equal; e.g. rgba(1, 2, 3, 4) is 0x04030201.
uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Inverse of rgba: each byte is divided by 255, e.g. 0x04030201 gives {1/255, 2/255, 3/255,
// 4/255}. Converting such floats back to UNORM restores the same bytes, which lets clears and
// draws be checked for exact equality.
RenderColor colorOf(uint32_t packed) {
    return {float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
            float((packed >> 16) & 0xFF) / 255.0f, float(packed >> 24) / 255.0f};
}

class VulkanRenderTest : public VulkanTest {
protected:
    // The base SetUp runs first because it provides device; a failing ASSERT_NE here stops SetUp,
    // and gtest then skips the test body.
    void SetUp() override {
        VulkanTest::SetUp();
        target = device->createTexture(RenderTextureDesc::Texture2D(Size, Size, 1, RenderFormat::R8G8B8A8_UNORM,
                                                                    RenderTextureFlag::RENDER_TARGET));
        ASSERT_NE(target, nullptr);
        // The framebuffer description only points at this local array, so createFramebuffer must
        // consume it before SetUp returns.
        const RenderTexture *attachments[] = {target.get()};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = attachments;
        framebufferDesc.colorAttachmentsCount = 1;
        framebuffer = device->createFramebuffer(framebufferDesc);
        ASSERT_NE(framebuffer, nullptr);
    }

    // The framebuffer was built over target, so it goes first, and both are released before the
    // base fixture tears down its own objects.
    void TearDown() override {
        framebuffer.reset();
        target.reset();
        VulkanTest::TearDown();
    }

    // Draws and clears in the tests need target in COLOR_WRITE, so the barrier is recorded before
    // the framebuffer is bound.
    void toColorWrite(RenderCommandList &list) {
        const RenderTextureBarrier barrier = {target.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer.get());
    }

    // A pipeline that fills its triangles with a pushed colour, reading positions of the
    // given format from slot 0; with a depth format it tests and writes depth (less).
    struct ColorPipeline {
        std::unique_ptr<RenderPipelineLayout> layout;
        std::unique_ptr<RenderShader> vertexShader;
        std::unique_ptr<RenderShader> pixelShader;
        std::unique_ptr<RenderPipeline> pipeline;
        // createGraphicsPipeline reads this through desc.inputSlots, and the draws pass the same
        // slot description again to setVertexBuffers.
        RenderInputSlot slot;
    };

    // Returns layout, shaders and pipeline in one value so they live and die together. pipeline
    // may be null if creation fails, which callers check with ASSERT_NE.
    ColorPipeline colorPipeline(const std::vector<uint32_t> &vertexWords, RenderFormat positionFormat,
                                RenderFormat depthFormat = RenderFormat::UNKNOWN) {
        ColorPipeline result;
        // Sixteen bytes is one RenderColor of four floats, which the draws push with
        // setGraphicsPushConstants; only the pixel stage sees it.
        const RenderPushConstantRange pushRange = {0, 0, 0, 16, RenderShaderStageFlag::PIXEL};
        RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.pushConstantRanges = &pushRange;
        layoutDesc.pushConstantRangesCount = 1;
        result.layout = device->createPipelineLayout(layoutDesc);
        result.vertexShader = shader(vertexWords);
        result.pixelShader = shader(trianglePixelShader);
        // The stride is one position, so vertices are tightly packed, matching the uploaded
        // arrays: two floats per vertex in the triangle test, three in the depth test.
        result.slot = {0, RenderFormatSize(positionFormat), RenderInputSlotClassification::PER_VERTEX_DATA};
        const RenderInputElement element = {"POSITION", 0, 0, positionFormat, 0, 0};
        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = result.layout.get();
        desc.vertexShader = result.vertexShader.get();
        desc.pixelShader = result.pixelShader.get();
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        desc.renderTargetCount = 1;
        desc.depthTargetFormat = depthFormat;
        // Depth testing and writing turn on together, and only when a depth format is given. With
        // LESS and depth cleared to 1.0, a fragment passes only if it is nearer than what is
        // stored, e.g. 0.75 fails over 0.25.
        desc.depthEnabled = depthFormat != RenderFormat::UNKNOWN;
        desc.depthWriteEnabled = desc.depthEnabled;
        desc.depthFunction = RenderComparisonFunction::LESS;
        desc.inputSlots = &result.slot;
        desc.inputSlotsCount = 1;
        desc.inputElements = &element;
        desc.inputElementsCount = 1;
        result.pipeline = device->createGraphicsPipeline(desc);
        return result;
    }

    // Binds the pipeline and a viewport and scissor over the whole target.
    static void bindColorPipeline(RenderCommandList &list, const ColorPipeline &pipeline) {
        list.setPipeline(pipeline.pipeline.get());
        list.setGraphicsPipelineLayout(pipeline.layout.get());
        // Maps clip-space x and y from -1..1 onto 0..64 pixels and keeps depth in 0..1, which the
        // pixel checks in the draw tests assume.
        const RenderViewport viewport = {0.0f, 0.0f, float(Size), float(Size), 0.0f, 1.0f};
        const RenderRect scissor = {0, 0, int32_t(Size), int32_t(Size)};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
    }

    // Fresh for every test: SetUp creates both and TearDown releases them.
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
};

TEST_F(VulkanRenderTest, ComputeShaderFillsABufferThroughAStructuredView) {
    // 240 elements starting at element 16 end exactly at element 255, the last uint32 of the
    // 1024-byte buffer (16 + 240 = 256).
    constexpr uint32_t count = 240;
    auto output = device->createBuffer(RenderBufferDesc::DefaultBuffer(1024, RenderBufferFlag::STORAGE));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(1024));
    const RenderDescriptorRange range = {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr};
    RenderDescriptorSetDesc setDesc;
    setDesc.descriptorRanges = &range;
    setDesc.descriptorRangesCount = 1;
    auto set = device->createDescriptorSet(setDesc);
    // Elements from the sixteenth on: the shader's values[0] lands at byte 64.
    const RenderBufferStructuredView view = {4, 16};
    set->setBuffer(0, output.get(), 0, &view);

    // Eight bytes: the two uint32 values in push.
    const RenderPushConstantRange pushRange = {0, 0, 0, 8, RenderShaderStageFlag::COMPUTE};
    RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &pushRange;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    auto layout = device->createPipelineLayout(layoutDesc);
    auto computeShader = shader(fillShader);
    auto pipeline = device->createComputePipeline({layout.get(), computeShader.get(), nullptr, 0});
    ASSERT_NE(pipeline, nullptr);
    // The compute pipeline answers program 0 for any name, here an arbitrary one.
    EXPECT_EQ(pipeline->getProgram("anything").index, 0u);

    // The check below expects view element i to hold i * 3 + 7; e.g. view element 10, which is
    // buffer element 26, holds 37.
    const uint32_t push[2] = {7, count};
    run([&](RenderCommandList &list) {
        // The buffer is made writable for compute before the dispatch and readable for copy before
        // copyBuffer; without the second barrier the copy could read values the shader has not yet
        // written.
        const RenderBufferBarrier toCompute = {output.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
        list.setPipeline(pipeline.get());
        list.setComputePipelineLayout(layout.get());
        list.setComputePushConstants(0, push);
        list.setComputeDescriptorSet(set.get(), 0);
        list.dispatch(4, 1, 1);
        const RenderBufferBarrier toCopy = {output.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
        list.copyBuffer(readback.get(), output.get());
    });
    const std::vector<uint8_t> bytes = readBuffer(*readback, 1024);
    std::vector<uint32_t> values(256);
    // Copied into uint32 values rather than cast, so the byte vector's alignment does not matter.
    std::memcpy(values.data(), bytes.data(), 1024);
    for (uint32_t i = 0; i < count; i++) {
        // Elements 0 to 15 lie before the view and are not checked.
        ASSERT_EQ(values[16 + i], i * 3 + 7) << i;
    }
}

TEST_F(VulkanRenderTest, ComputeShaderReadsTheTextureItsDescriptorIndexNames) {
    // Each texture holds 64 texels for 8x8, and only green differs between them (0 for the first,
    // 100 for the second). Matching the second texture below therefore shows the data came from
    // textureIndex + 1.
    std::vector<uint32_t> texels[2];
    std::unique_ptr<RenderTexture> textures[2];
    for (uint32_t t = 0; t < 2; t++) {
        for (uint32_t i = 0; i < 64; i++) {
            texels[t].push_back(rgba(uint8_t(i * 4), uint8_t(t * 100), uint8_t(255 - i), 255));
        }
        textures[t] = device->createTexture(RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM));
    }
    // 256 bytes is 64 texels of four bytes each.
    auto staging0 = uploadBuffer(texels[0].data(), 256, RenderBufferFlag::NONE);
    auto staging1 = uploadBuffer(texels[1].data(), 256, RenderBufferFlag::NONE);
    auto output = device->createBuffer(RenderBufferDesc::DefaultBuffer(256, RenderBufferFlag::STORAGE));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(256));
    auto sampler = device->createSampler({});

    // The sampler is part of the layout: the set's sampler slot is never written.
    DescriptorSetLayoutBuilder setBuilder;
    setBuilder.begin();
    // Builder calls return descriptor indices, and the set is later written through these indices
    // rather than binding numbers.
    const uint32_t outputIndex = setBuilder.addReadWriteStructuredBuffer(0);
    // Two textures at one binding occupy consecutive indices, textureIndex and textureIndex + 1.
    const uint32_t textureIndex = setBuilder.addTexture(1, 2);
    const RenderSampler *samplers[] = {sampler.get()};
    setBuilder.addImmutableSampler(2, samplers);
    auto set = device->createDescriptorSet(setBuilder.end());
    ASSERT_NE(set, nullptr);
    set->setBuffer(outputIndex, output.get());
    set->setTexture(textureIndex, textures[0].get(), RenderTextureLayout::SHADER_READ);
    set->setTexture(textureIndex + 1, textures[1].get(), RenderTextureLayout::SHADER_READ);
    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // The layout is built from the same builder, so the pipeline layout and the set agree on
    // bindings and on the immutable sampler.
    layoutBuilder.addDescriptorSet(setBuilder);
    auto layout = device->createPipelineLayout(layoutBuilder.end());
    auto computeShader = shader(fetchShader);
    auto pipeline = device->createComputePipeline({layout.get(), computeShader.get(), nullptr, 0});
    ASSERT_NE(pipeline, nullptr);

    run([&](RenderCommandList &list) {
        // Both textures go to COPY_DEST in one call before the staging copies write them.
        const RenderTextureBarrier toCopy[] = {{textures[0].get(), RenderTextureLayout::COPY_DEST},
                                               {textures[1].get(), RenderTextureLayout::COPY_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, toCopy, 2);
        RenderBuffer *staging[] = {staging0.get(), staging1.get()};
        for (uint32_t t = 0; t < 2; t++) {
            // Fills each texture from its staging buffer as an 8x8 R8G8B8A8 image.
            list.copyTextureRegion(RenderTextureCopyLocation::Subresource(textures[t].get()),
                                   RenderTextureCopyLocation::PlacedFootprint(
                                       staging[t], RenderFormat::R8G8B8A8_UNORM, 8, 8, 1, 8));
        }
        const RenderTextureBarrier toRead[] = {{textures[0].get(), RenderTextureLayout::SHADER_READ},
                                               {textures[1].get(), RenderTextureLayout::SHADER_READ}};
        const RenderBufferBarrier toWrite = {output.get(), RenderBufferAccess::WRITE};
        // One barrier call makes the textures readable and the output writable for compute before
        // the dispatch.
        list.barriers(RenderBarrierStage::COMPUTE, &toWrite, 1, toRead, 2);
        list.setPipeline(pipeline.get());
        list.setComputePipelineLayout(layout.get());
        list.setComputeDescriptorSet(set.get(), 0);
        list.dispatch(1, 1, 1);
        const RenderBufferBarrier toRead2 = {output.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &toRead2, 1, nullptr, 0);
        // Copies all 256 bytes of output, the size of one 8x8 texture.
        list.copyBufferRegion(readback->at(0), output->at(0), 256);
    });
    const std::vector<uint8_t> bytes = readBuffer(*readback, 256);
    EXPECT_EQ(std::memcmp(bytes.data(), texels[1].data(), 256), 0);
}

TEST_F(VulkanRenderTest, TriangleMatchesTheRasterisationRulePixelByPixel) {
    // Triangle corners in pixels; the vertex buffer holds them in clip space.
    const float corners[3][2] = {{8.0f, 8.0f}, {56.0f, 16.0f}, {20.0f, 58.0f}};
    float vertices[6];
    for (int i = 0; i < 3; i++) {
        // x / 32 - 1 takes pixel 0 to -1 and pixel 64 to 1, e.g. corner (56, 16) becomes (0.75,
        // -0.5). The pixel check uses the same corners, so y = -1 is the top row of the readback.
        vertices[2 * i] = corners[i][0] / 32.0f - 1.0f;
        vertices[2 * i + 1] = corners[i][1] / 32.0f - 1.0f;
    }
    auto vertexBuffer = uploadBuffer(vertices, sizeof(vertices), RenderBufferFlag::VERTEX);

    const ColorPipeline pipeline = colorPipeline(triangleVertexShader, RenderFormat::R32G32_FLOAT);
    ASSERT_NE(pipeline.pipeline, nullptr);

    const uint32_t background = rgba(10, 20, 30, 255);
    const uint32_t foreground = rgba(64, 128, 192, 255);
    const RenderColor drawColor = colorOf(foreground);
    run([&](RenderCommandList &list) {
        toColorWrite(list);
        list.clearColor(0, colorOf(background));
        bindColorPipeline(list, pipeline);
        // The pushed data is the four floats of drawColor, matching the 16-byte pixel-stage range.
        list.setGraphicsPushConstants(0, &drawColor);
        // Empty viewport and scissor lists record nothing and keep the bound ones.
        list.setViewports(nullptr, 0);
        list.setScissors(nullptr, 0);
        const RenderVertexBufferView view = {vertexBuffer->at(0), sizeof(vertices)};
        list.setVertexBuffers(0, &view, 1, &pipeline.slot);
        // Three vertices, one instance, starting at vertex 0.
        list.drawInstanced(3, 1, 0, 0);
    });

    const std::vector<uint32_t> pixels = readTexture(*target, Size, Size);
    // Signed area of a, b and the point: its sign says which side of the edge a→b the point lies
    // on, and it is zero on the edge.
    const auto edge = [](const float *a, const float *b, double x, double y) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    uint32_t inside = 0;
    for (uint32_t y = 0; y < Size; y++) {
        for (uint32_t x = 0; x < Size; x++) {
            // Coverage is decided at pixel centres, e.g. pixel (8, 8) is tested at (8.5, 8.5).
            const double cx = x + 0.5, cy = y + 0.5;
            const double e0 = edge(corners[0], corners[1], cx, cy);
            const double e1 = edge(corners[1], corners[2], cx, cy);
            const double e2 = edge(corners[2], corners[0], cx, cy);
            // Centres within 1e-3 of an edge are skipped, because there the tie-breaking rule, not
            // the sign, decides coverage.
            if (std::fabs(e0) < 1e-3 || std::fabs(e1) < 1e-3 || std::fabs(e2) < 1e-3) {
                continue;
            }
            // Inside means all three signs agree, either positive or negative, so the check does
            // not depend on the winding of the corners.
            const bool covered = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
            inside += covered;
            ASSERT_EQ(pixels[y * Size + x], covered ? foreground : background) << x << "," << y;
        }
    }
    // The triangle's area is 0.5 * |48 * 50 - 8 * 12| = 1152 pixels, so a pass must have compared
    // several hundred covered pixels against the foreground.
    EXPECT_GT(inside, 500u);
}

TEST_F(VulkanRenderTest, IndexedDrawsPassTheDepthTest) {
    // A near quad over the left half (indexed), then a far quad over everything.
    const float vertices[] = {
        -1.0f, -1.0f, 0.25f, 0.0f, -1.0f, 0.25f, 0.0f, 1.0f, 0.25f, -1.0f, 1.0f, 0.25f,
        -1.0f, -1.0f, 0.75f, 1.0f, -1.0f, 0.75f, 1.0f, 1.0f, 0.75f, -1.0f, 1.0f, 0.75f,
    };
    // Two triangles sharing the diagonal 0-2 cover a four-vertex quad; the second draw reuses them
    // with base vertex 4 to reach the far quad.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    auto vertexBuffer = uploadBuffer(vertices, sizeof(vertices), RenderBufferFlag::VERTEX);
    auto indexBuffer = uploadBuffer(indices, sizeof(indices), RenderBufferFlag::INDEX);
    auto depth = device->createTexture(
        RenderTextureDesc::Texture2D(Size, Size, 1, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET));
    // A second framebuffer pairs the same colour target with the depth texture, since the
    // fixture's framebuffer has no depth attachment.
    const RenderTexture *attachments[] = {target.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    framebufferDesc.depthAttachment = depth.get();
    auto depthFramebuffer = device->createFramebuffer(framebufferDesc);
    ASSERT_NE(depthFramebuffer, nullptr);

    const ColorPipeline pipeline =
        colorPipeline(depthVertexShader, RenderFormat::R32G32B32_FLOAT, RenderFormat::D32_FLOAT);
    ASSERT_NE(pipeline.pipeline, nullptr);

    const uint32_t nearColor = rgba(200, 0, 0, 255);
    const uint32_t farColor = rgba(0, 0, 200, 255);
    const RenderColor nearPush = colorOf(nearColor);
    const RenderColor farPush = colorOf(farColor);
    run([&](RenderCommandList &list) {
        // Target and depth both need their write layouts before the framebuffer is bound and
        // cleared.
        const RenderTextureBarrier barriers[] = {{target.get(), RenderTextureLayout::COLOR_WRITE},
                                                 {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        list.setFramebuffer(depthFramebuffer.get());
        list.clearColor(0, {});
        // Depth is cleared to 1.0, so the first quad at 0.25 passes wherever it lands; stencil is
        // left alone.
        list.clearDepthStencil(true, false, 1.0f, 0);
        bindColorPipeline(list, pipeline);
        const RenderVertexBufferView view = {vertexBuffer->at(0), sizeof(vertices)};
        list.setVertexBuffers(0, &view, 1, &pipeline.slot);
        const RenderIndexBufferView indexView = {indexBuffer->at(0), sizeof(indices), RenderFormat::R16_UINT};
        list.setIndexBuffer(&indexView);
        list.setGraphicsPushConstants(0, &nearPush);
        // Near quad: six indices from index 0, base vertex 0.
        list.drawIndexedInstanced(6, 1, 0, 0, 0);
        list.setGraphicsPushConstants(0, &farPush);
        // Base vertex 4 shifts indices 0..3 onto vertices 4..7. At 0.75 this quad fails LESS over
        // the left half and shows only on the right.
        list.drawIndexedInstanced(6, 1, 0, 4, 0);
    });
    const std::vector<uint32_t> pixels = readTexture(*target, Size, Size);
    for (uint32_t y = 0; y < Size; y++) {
        for (uint32_t x = 0; x < Size; x++) {
            // The near quad ends at clip x = 0, which is pixel 32, so columns 0..31 stay near: x =
            // 31 is near and x = 32 is far.
            ASSERT_EQ(pixels[y * Size + x], x < Size / 2 ? nearColor : farColor) << x << "," << y;
        }
    }
}

TEST_F(VulkanRenderTest, ClearsWholeAndInRectangles) {
    const uint32_t red = rgba(255, 0, 0, 255);
    // Alpha 128 checks that the rectangle clear writes alpha as given.
    const uint32_t green = rgba(0, 255, 0, 128);
    run([&](RenderCommandList &list) {
        toColorWrite(list);
        list.clearColor(0, colorOf(red));
        // Rectangles are left, top, right, bottom, with right and bottom exclusive, as the check
        // below reads them. The second reaches the right edge, so x >= 40 is enough there.
        const RenderRect rects[] = {{16, 16, 32, 48}, {40, 0, 64, 8}};
        list.clearColor(0, colorOf(green), rects, 2);
    });
    const std::vector<uint32_t> pixels = readTexture(*target, Size, Size);
    for (uint32_t y = 0; y < Size; y++) {
        for (uint32_t x = 0; x < Size; x++) {
            // E.g. (20, 20) and (63, 7) are green, while (32, 16) and (40, 8) stay red.
            const bool inRect = (x >= 16 && x < 32 && y >= 16 && y < 48) || (x >= 40 && y < 8);
            ASSERT_EQ(pixels[y * Size + x], inRect ? green : red) << x << "," << y;
        }
    }
}

TEST_F(VulkanRenderTest, OperationsOutsideRenderPassesCloseTheOpenPass) {
    // The cast exposes activeRenderPass and targetFramebuffer, which the test reads directly.
    auto *list = static_cast<VulkanCommandList *>(commandList.get());
    auto queryPool = device->createQueryPool(2);
    auto msaa = device->createTexture(RenderTextureDesc::Texture2D(Size, Size, 1, RenderFormat::R8G8B8A8_UNORM));
    // Recorded by hand and never submitted; only the list's pass state is checked.
    list->begin();
    toColorWrite(*list);
    // Each of these must end a render pass opened by a clear; setFramebuffer closes it even when
    // given the same framebuffer.
    const std::function<void()> closers[] = {
        [&] { list->dispatch(1, 1, 1); },
        [&] { list->resolveTexture(msaa.get(), target.get()); },
        [&] { list->resetQueryPool(queryPool.get(), 0, 2); },
        [&] { list->setFramebuffer(framebuffer.get()); },
    };
    for (const auto &close : closers) {
        // A clear opens a pass on every round, so each closer starts from an open pass.
        commandList->clearColor(0, {});
        ASSERT_NE(list->activeRenderPass, VK_NULL_HANDLE);
        close();
        EXPECT_EQ(list->activeRenderPass, VK_NULL_HANDLE);
    }
    // Consecutive draws and clears share one pass; empty barrier lists keep it open.
    commandList->clearColor(0, {});
    const VkRenderPass open = list->activeRenderPass;
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, nullptr, 0);
    commandList->clearColor(0, {});
    EXPECT_EQ(list->activeRenderPass, open);
    // end closes the open pass and forgets the bound framebuffer.
    list->end();
    EXPECT_EQ(list->activeRenderPass, VK_NULL_HANDLE);
    EXPECT_EQ(list->targetFramebuffer, nullptr);
}

TEST_F(VulkanRenderTest, TimestampsAdvance) {
    // Two queries: one timestamp before the clear and one after it.
    auto queryPool = device->createQueryPool(2);
    ASSERT_NE(queryPool, nullptr);
    EXPECT_EQ(queryPool->getCount(), 2u);
    run([&](RenderCommandList &list) {
        // The queries are reset inside the same list before either timestamp is written.
        list.resetQueryPool(queryPool.get(), 0, 2);
        list.writeTimestamp(queryPool.get(), 0);
        toColorWrite(list);
        list.clearColor(0, {0.5f, 0.5f, 0.5f, 1.0f});
        list.writeTimestamp(queryPool.get(), 1);
    });
    queryPool->queryResults();
    const uint64_t *results = queryPool->getResults();
    // Only ordering is checked: the first stamp is non-zero and the second is not earlier than the
    // first.
    EXPECT_GT(results[0], 0u);
    EXPECT_GE(results[1], results[0]);
}

TEST_F(VulkanRenderTest, SemaphoresOrderSubmissionsAndFencesNeverWaitOnRefusedWork) {
    auto semaphore = device->createCommandSemaphore();
    ASSERT_NE(semaphore, nullptr);
    // A second list on the same queue; only the second submission carries the fence.
    auto second = queue->createCommandList();
    commandList->begin();
    toColorWrite(*commandList);
    // The first list fills the whole target with (1, 2, 3, 4).
    commandList->clearColor(0, colorOf(rgba(1, 2, 3, 4)));
    commandList->end();
    second->begin();
    const RenderTextureBarrier barrier = {target.get(), RenderTextureLayout::COLOR_WRITE};
    second->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    second->setFramebuffer(framebuffer.get());
    const RenderRect rect = {0, 0, 1, 1};
    // The second list changes only pixel (0, 0).
    second->clearColor(0, colorOf(rgba(9, 9, 9, 9)), &rect, 1);
    second->end();

    const RenderCommandList *firstLists[] = {commandList.get()};
    const RenderCommandList *secondLists[] = {second.get()};
    RenderCommandSemaphore *semaphores[] = {semaphore.get()};
    // Arguments are the lists, wait semaphores, signal semaphores and fence, each with a count.
    // The first submission signals semaphore and the second waits on it.
    queue->executeCommandLists(firstLists, 1, nullptr, 0, semaphores, 1, nullptr);
    queue->executeCommandLists(secondLists, 1, semaphores, 1, nullptr, 0, fence.get());
    // Waiting on the second submission's fence also covers the first, because the second waited on
    // it through the semaphore.
    queue->waitForCommandFence(fence.get());
    const std::vector<uint32_t> pixels = readTexture(*target, Size, Size);
    // Pixel 0 shows the second clear, so it ran after the first; pixel 1 keeps the first clear.
    EXPECT_EQ(pixels[0], rgba(9, 9, 9, 9));
    EXPECT_EQ(pixels[1], rgba(1, 2, 3, 4));

    // An empty batch still signals its fence, and the fence is reusable afterwards.
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());

    // A submission the queue refused never signals: the wait returns instead of hanging.
    static_cast<VulkanCommandFence *>(fence.get())->submissionFailed = true;
    queue->waitForCommandFence(fence.get());
}

TEST_F(VulkanRenderTest, ThreadsRecordAndSubmitThroughSharedQueuesAtOnce) {
    // Four threads of 20 frames each.
    constexpr int threadCount = 4;
    constexpr int frames = 20;
    struct Worker {
        std::unique_ptr<RenderCommandQueue> queue;
        std::unique_ptr<RenderCommandList> list;
        std::unique_ptr<RenderCommandFence> fence;
        std::unique_ptr<RenderTexture> texture;
        std::unique_ptr<RenderFramebuffer> framebuffer;
    };
    // workers is sized before any thread starts and never resized, so references into it stay
    // valid while the threads run.
    std::vector<Worker> workers(threadCount);
    for (Worker &worker : workers) {
        worker.queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        worker.list = worker.queue->createCommandList();
        worker.fence = device->createCommandFence();
        worker.texture = device->createTexture(
            RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        const RenderTexture *attachments[] = {worker.texture.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        worker.framebuffer = device->createFramebuffer(desc);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; t++) {
        // t is captured by value so each thread keeps its own worker and colour; everything else
        // is captured by reference.
        threads.emplace_back([&, t] {
            Worker &worker = workers[t];
            for (int frame = 0; frame < frames; frame++) {
                // The list is begun again only after the previous frame's fence wait has returned.
                worker.list->begin();
                const RenderTextureBarrier barrier = {worker.texture.get(), RenderTextureLayout::COLOR_WRITE};
                worker.list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
                worker.list->setFramebuffer(worker.framebuffer.get());
                // Red is the thread index and green the frame, so each target records who drew
                // last and when.
                worker.list->clearColor(0, colorOf(rgba(uint8_t(t), uint8_t(frame), 0, 255)));
                worker.list->end();
                worker.queue->executeCommandList(worker.list.get(), worker.fence.get());
                worker.queue->waitForCommandFence(worker.fence.get());
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < threadCount; t++) {
        // Texel 63 is the last one of the 8x8 target. After 20 frames it holds the colour of frame
        // 19, e.g. thread 2 gives rgba(2, 19, 0, 255).
        EXPECT_EQ(readTexture(*workers[t].texture, 8, 8)[63], rgba(uint8_t(t), frames - 1, 0, 255));
    }
}

TEST_F(VulkanRenderTest, CommandQueuesShareTheFamilysVulkanQueues) {
    std::vector<std::unique_ptr<RenderCommandQueue>> queues;
    // DIRECT queues come from family queueFamilyIndices[0], and vulkanQueues is how many Vulkan
    // queues that family offers.
    const uint32_t family = vulkanDevice()->queueFamilyIndices[0];
    const size_t vulkanQueues = vulkanDevice()->queueFamilies[family].queues.size();
    // Creating one more queue than there are Vulkan queues forces at least one wrap.
    for (size_t i = 0; i < vulkanQueues + 1; i++) {
        queues.push_back(device->createCommandQueue(RenderCommandListType::DIRECT));
    }
    // The fixture's queue took the first; the rest go round.
    for (size_t i = 0; i < queues.size(); i++) {
        // E.g. with 2 Vulkan queues, the new queues get indices 1, 0, 1.
        EXPECT_EQ(static_cast<VulkanCommandQueue *>(queues[i].get())->queueIndex, (i + 1) % vulkanQueues);
    }
    // An empty copy list must still submit and signal the fixture's fence, which is reused here
    // across queue types.
    auto copyQueue = device->createCommandQueue(RenderCommandListType::COPY);
    auto copyList = copyQueue->createCommandList();
    ASSERT_NE(copyList, nullptr);
    copyList->begin();
    copyList->end();
    copyQueue->executeCommandList(copyList.get(), fence.get());
    copyQueue->waitForCommandFence(fence.get());
}

} // namespace
} // namespace velt
