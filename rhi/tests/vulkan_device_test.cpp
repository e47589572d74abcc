/*
 * Device-level tests for the Vulkan backend on a Lavapipe CPU device. They cover the reported
 * description and capabilities, device selection by name, buffer mapping and allocation failure,
 * textures, views and samplers, pool limits, descriptor-set index mapping, and the fixed-size
 * fallback for boundless texture arrays. They also lay out ray-tracing build records on a device
 * without ray tracing. Several checks capture stderr to confirm that failures print an exact
 * message and return null.
 */
#include <cstring>

#include "velt/d3d12.h"
#include "velt/render_layout_builders.h"
#include "velt/vulkan/vulkan_descriptor_set.h"
#include "velt/vulkan/vulkan_resources.h"
#include "vulkan_test_fixture.h"

namespace velt {
namespace {

using VulkanDeviceTest = VulkanTest;

TEST_F(VulkanDeviceTest, ReportsLavapipeHonestly) {
    // The D3D12 entry point always yields null.
    EXPECT_EQ(createD3D12Interface(), nullptr);
    EXPECT_EQ(renderInterface->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
    ASSERT_FALSE(renderInterface->getDeviceNames().empty());
    const RenderDeviceDescription &description = device->getDescription();
    // The test expects the device to carry the first listed name.
    EXPECT_EQ(description.name, renderInterface->getDeviceNames()[0]);
    EXPECT_EQ(description.type, RenderDeviceType::CPU);
    EXPECT_NE(description.vendor, 0u);

    const RenderDeviceCapabilities &capabilities = device->getCapabilities();
    // Later tests rely on descriptorIndexing being false here.
    EXPECT_FALSE(capabilities.descriptorIndexing);
    EXPECT_FALSE(capabilities.raytracing);
    EXPECT_FALSE(capabilities.sampleLocations);
    EXPECT_FALSE(capabilities.presentWait);
    EXPECT_FALSE(capabilities.displayTiming);
    EXPECT_GE(capabilities.maxTextureSize, 4096u);
    EXPECT_GT(capabilities.maxPerStageSampledImages, 0u);
    EXPECT_TRUE(capabilities.reservedFlagA && capabilities.reservedFlagC && capabilities.reservedFlagE);
    // A device that binds null vertex buffers natively needs no stand-in buffer.
    EXPECT_EQ(vulkanDevice()->nullBuffer == nullptr, vulkanDevice()->nullDescriptorSupported);

    // Lavapipe renders with one and four samples.
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM),
              RenderSampleCount::COUNT_1 | RenderSampleCount::COUNT_4);
    // Depth sample counts must equal the physical device's framebuffer depth limit, compared as
    // raw flags.
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::D32_FLOAT_S8_UINT),
              vulkanDevice()->physicalDeviceProperties.limits.framebufferDepthSampleCounts);
    EXPECT_EQ(device->reservedA(), 0u);
    EXPECT_EQ(device->reservedB(), 0u);
}

TEST_F(VulkanDeviceTest, NamedDeviceAndUnknownNameBothFindTheDevice) {
    const std::string name = renderInterface->getDeviceNames()[0];
    EXPECT_NE(renderInterface->createDevice(name), nullptr);
    // An unknown name must still yield a device, and the test expects it to be the same one.
    auto byScore = renderInterface->createDevice("No such device");
    ASSERT_NE(byScore, nullptr);
    EXPECT_EQ(byScore->getDescription().name, name);
}

TEST_F(VulkanDeviceTest, BuffersMapAndReportFailures) {
    const uint32_t values[4] = {1, 2, 3, 0xDEADBEEF};
    auto upload = uploadBuffer(values, sizeof(values), RenderBufferFlag::NONE);
    // The round trip through readBuffer must match byte for byte.
    EXPECT_EQ(std::memcmp(readBuffer(*upload, sizeof(values)).data(), values, sizeof(values)), 0);

    // A nested map returns the same pointer; the memory stays mapped until the last unmap.
    void *first = upload->map();
    void *second = upload->map();
    EXPECT_EQ(first, second);
    upload->unmap();
    upload->unmap();

    auto formatted = device->createBuffer(
        RenderBufferDesc::DefaultBuffer(256, RenderBufferFlag::FORMATTED | RenderBufferFlag::STORAGE));
    ASSERT_NE(formatted, nullptr);
    EXPECT_NE(formatted->createBufferFormattedView(RenderFormat::R32_UINT), nullptr);
    // Only the constant upload buffer below is expected to get a nonzero device address.
    EXPECT_EQ(formatted->getDeviceAddress(), 0u);
    auto constants = device->createBuffer(RenderBufferDesc::UploadBuffer(256, RenderBufferFlag::CONSTANT));
    EXPECT_NE(constants->getDeviceAddress(), 0u);

    // Far more memory than the machine has: the failure is printed and reaches the caller as null.
    ::testing::internal::CaptureStderr();
    // Asks for 1 << 50 bytes, that is 1 PiB.
    EXPECT_EQ(device->createBuffer(RenderBufferDesc::DefaultBuffer(1ull << 50)), nullptr);
    // The message must match exactly, hex error code included.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vmaCreateBuffer failed with error code 0xFFFFFFFE.\n");
}

TEST_F(VulkanDeviceTest, TexturesViewsAndSamplers) {
    RenderTextureDesc desc = RenderTextureDesc::Texture2D(32, 32, 4, RenderFormat::R8G8B8A8_UNORM);
    desc.arraySize = 2;
    auto texture = device->createTexture(desc);
    ASSERT_NE(texture, nullptr);
    auto *vulkanTexture = static_cast<VulkanTexture *>(texture.get());
    EXPECT_EQ(vulkanTexture->textureLayout, RenderTextureLayout::UNKNOWN);
    EXPECT_EQ(vulkanTexture->barrierStages, 0u);

    RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    viewDesc.mipSlice = 2;
    // mipLevels 10 exceeds the 2 levels left after mipSlice 2 of this 4-level texture, yet the
    // view must still be created.
    viewDesc.mipLevels = 10;
    viewDesc.arrayIndex = 1;
    viewDesc.componentMapping = {RenderSwizzle::B, RenderSwizzle::G, RenderSwizzle::R, RenderSwizzle::ONE};
    EXPECT_NE(texture->createTextureView(viewDesc), nullptr);

    RenderTextureDesc depthDesc = RenderTextureDesc::Texture2D(16, 16, 1, RenderFormat::D32_FLOAT_S8_UINT,
                                                               RenderTextureFlag::DEPTH_TARGET);
    auto depth = device->createTexture(depthDesc);
    ASSERT_NE(depth, nullptr);
    // For a combined depth-stencil texture, the stored range keeps only the depth aspect, unlike
    // vulkanAspectOf with the same inputs, which returns both.
    EXPECT_EQ(static_cast<VulkanTexture *>(depth.get())->imageSubresourceRange.aspectMask,
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));

    RenderTextureDesc unknownDimension = desc;
    unknownDimension.dimension = RenderTextureDimension::UNKNOWN;
    // An unknown dimension and an empty framebuffer desc must each fail with null.
    EXPECT_EQ(device->createTexture(unknownDimension), nullptr);
    EXPECT_EQ(device->createFramebuffer({}), nullptr);

    RenderSamplerDesc samplerDesc;
    samplerDesc.addressU = RenderTextureAddressMode::MIRROR_ONCE;
    samplerDesc.borderColor = RenderBorderColor::OPAQUE_WHITE;
    samplerDesc.comparisonEnabled = true;
    EXPECT_NE(device->createSampler(samplerDesc), nullptr);
}

TEST_F(VulkanDeviceTest, PoolsPinTheirMemoryAndCapAllocations) {
    RenderPoolDesc poolDesc;
    poolDesc.heapType = RenderHeapType::READBACK;
    // The test expects two 64-byte buffers to exhaust this two-block cap: a third fails, and
    // freeing b makes room again.
    poolDesc.maxBlockCount = 2;
    poolDesc.useLinearAlgorithm = true;
    auto pool = device->createPool(poolDesc);
    ASSERT_NE(pool, nullptr);
    auto a = pool->createBuffer(RenderBufferDesc::ReadbackBuffer(64));
    auto b = pool->createBuffer(RenderBufferDesc::ReadbackBuffer(64));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->map(), nullptr);
    a->unmap();
    EXPECT_EQ(pool->createBuffer(RenderBufferDesc::ReadbackBuffer(64)), nullptr);
    b.reset();
    EXPECT_NE(pool->createBuffer(RenderBufferDesc::ReadbackBuffer(64)), nullptr);
}

TEST_F(VulkanDeviceTest, DescriptorSetsMapIndicesAndRejectOutsiders) {
    // Two constant buffers at binding 0 and three textures at binding 1, so indices 0-1 are
    // buffers and 2-4 are textures.
    const RenderDescriptorRange ranges[] = {
        {RenderDescriptorRangeType::CONSTANT_BUFFER, 2, 0, nullptr},
        {RenderDescriptorRangeType::TEXTURE, 3, 1, nullptr},
    };
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges = ranges;
    desc.descriptorRangesCount = 2;
    auto set = device->createDescriptorSet(desc);
    ASSERT_NE(set, nullptr);
    const VulkanSetLayout &layout = *static_cast<VulkanDescriptorSet *>(set.get())->setLayout;
    ASSERT_EQ(layout.descriptorCount(), 5u);
    // Descriptor 3 falls in the texture range at binding 1 and is its second element, since 3
    // minus base 2 gives 1.
    EXPECT_EQ(layout.bindings[layout.descriptorBindingIndices[3]].binding, 1u);
    EXPECT_EQ(3 - layout.descriptorIndexBases[3], 1u);

    auto constants = device->createBuffer(RenderBufferDesc::UploadBuffer(256, RenderBufferFlag::CONSTANT));
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    ::testing::internal::CaptureStderr();
    // In-range writes must print nothing, including a null buffer at index 0.
    set->setBuffer(1, constants.get(), 0);
    set->setBuffer(0, nullptr, 0);
    set->setTexture(4, texture.get(), RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    // Indices 5 and 99 lie past the 5 descriptors, and each must print one line.
    set->setBuffer(5, constants.get(), 0);
    set->setTexture(99, texture.get(), RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Descriptor index 5 is outside the set's 5 descriptors.\n"
              "Descriptor index 99 is outside the set's 5 descriptors.\n");
}

TEST_F(VulkanDeviceTest, BoundlessRangesNeedDescriptorIndexingAndFixedArraysStandIn) {
    ASSERT_FALSE(device->getCapabilities().descriptorIndexing);
    const RenderDescriptorRange boundless[] = {
        {RenderDescriptorRangeType::SAMPLER, 1, 0, nullptr},
        {RenderDescriptorRangeType::TEXTURE, 4096, 1, nullptr},
    };
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges = boundless;
    desc.descriptorRangesCount = 2;
    // A boundless last range must be rejected on a device without descriptor indexing.
    desc.lastRangeIsBoundless = true;
    desc.boundlessRangeSize = 64;
    EXPECT_EQ(device->createDescriptorSet(desc), nullptr);

    // The builder's fixed-size form stays within the per-stage limit and works.
    DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addSampler(0);
    // Only a sampler precedes the array, so no other textures count, and the array gets the whole
    // per-stage limit.
    const uint32_t first = builder.addTextureArray(1, 4096, device->getCapabilities());
    const RenderDescriptorSetDesc &fixed = builder.end();
    EXPECT_FALSE(fixed.lastRangeIsBoundless);
    EXPECT_EQ(fixed.descriptorRanges[1].count, device->getCapabilities().maxPerStageSampledImages);
    auto set = device->createDescriptorSet(fixed);
    ASSERT_NE(set, nullptr);
    auto texture = device->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    // Writes the last slot, first + count - 1, the highest valid index.
    set->setTexture(first + fixed.descriptorRanges[1].count - 1, texture.get(), RenderTextureLayout::SHADER_READ);

    PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // The builder overload copies the set's ranges into the layout builder.
    layoutBuilder.addDescriptorSet(builder);
    EXPECT_NE(device->createPipelineLayout(layoutBuilder.end()), nullptr);
}

TEST_F(VulkanDeviceTest, RaytracingIsUnsupportedButLaysOutItsRecords) {
    RenderBottomLevelASMesh mesh;
    mesh.vertexCount = 9;
    mesh.vertexFormat = RenderFormat::R32G32B32_FLOAT;
    mesh.vertexStride = 12;
    RenderBottomLevelASBuildInfo bottom;
    // 9 vertices form 3 triangles; the scratch size stays 0 on this device.
    device->setBottomLevelASBuildInfo(bottom, &mesh, 1, true, false);
    EXPECT_EQ(bottom.meshCount, 1u);
    EXPECT_EQ(bottom.primitiveCount, 3u);
    EXPECT_EQ(bottom.scratchSize, 0u);

    RenderTopLevelASInstance instances[3];
    instances[2].instanceMask = 0xFF;
    RenderTopLevelASBuildInfo top;
    device->setTopLevelASBuildInfo(top, instances, 3, false, true);
    EXPECT_EQ(top.instanceCount, 3u);
    // The record data must be 256 bytes for 3 instances. Byte 51 of the third 64-byte record holds
    // its mask, just after the 48-byte transform and the 24-bit custom index.
    EXPECT_EQ(top.instancesBufferData.size(), 256u);
    EXPECT_EQ(top.instancesBufferData[2 * 64 + 51], 0xFF);

    RenderAccelerationStructureDesc structureDesc;
    structureDesc.type = RenderAccelerationStructureType::BOTTOM_LEVEL;
    // Creating an acceleration structure fails with null on this device.
    EXPECT_EQ(device->createAccelerationStructure(structureDesc), nullptr);
}

} // namespace
} // namespace velt
