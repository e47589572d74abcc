/*
 * Checks the format helpers and the Vulkan conversion functions against expected values for
 * formats, layouts, barrier stages, aspects, buffer usage, view types and index types.
 * Out-of-range enum values are cast in to confirm each conversion's fallback.
 */
#include <gtest/gtest.h>

#include "velt/vulkan/vulkan_formats.h"

namespace velt {
namespace {

TEST(RenderFormatTest, SizesFollowTheFormatFamilies) {
    // Each case picks one format from a size family, plus UNKNOWN and the raw value 75, both of
    // which fall back to 1.
    const struct {
        RenderFormat format;
        uint32_t size;
    } cases[] = {
        {RenderFormat::R32G32B32A32_FLOAT, 16}, {RenderFormat::R32G32B32_UINT, 12},
        {RenderFormat::R16G16B16A16_UNORM, 8},  {RenderFormat::R32G32_SINT, 8},
        {RenderFormat::R8G8B8A8_UNORM, 4},      {RenderFormat::D32_FLOAT, 4},
        {RenderFormat::D32_FLOAT_S8_UINT, 8},   {RenderFormat::R32_UINT, 4},
        {RenderFormat::D16_UNORM, 2},           {RenderFormat::R8_SINT, 1},
        {RenderFormat::BC1_UNORM, 8},           {RenderFormat::BC3_UNORM_SRGB, 16},
        {RenderFormat::BC4_SNORM, 8},           {RenderFormat::BC7_UNORM_SRGB, 16},
        {RenderFormat::UNKNOWN, 1},             {RenderFormat(75), 1},
    };
    for (const auto &c : cases) {
        // Streams the enum value so a failing case names its format.
        EXPECT_EQ(RenderFormatSize(c.format), c.size) << uint32_t(c.format);
    }
}

TEST(RenderFormatTest, VulkanFormatsCoverEveryInterfaceFormat) {
    // Every value from 1 through RenderFormatCount must map to a real Vulkan format, while 0 and
    // 75 must map to VK_FORMAT_UNDEFINED.
    for (uint32_t n = 1; n <= RenderFormatCount; n++) {
        EXPECT_NE(vulkanFormatOf(RenderFormat(n)), VK_FORMAT_UNDEFINED) << n;
    }
    EXPECT_EQ(vulkanFormatOf(RenderFormat::UNKNOWN), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(vulkanFormatOf(RenderFormat(75)), VK_FORMAT_UNDEFINED);
    // A typeless format must resolve to a concrete Vulkan format, here the float variant.
    EXPECT_EQ(vulkanFormatOf(RenderFormat::R32G32B32A32_TYPELESS), VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::R32G32_UINT), VK_FORMAT_R32G32_UINT);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::R32G32_SINT), VK_FORMAT_R32G32_SINT);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::D32_FLOAT_S8_UINT), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::B8G8R8A8_UNORM), VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::BC6H_SF16), VK_FORMAT_BC6H_SFLOAT_BLOCK);
    EXPECT_EQ(vulkanFormatOf(RenderFormat::BC7_UNORM_SRGB), VK_FORMAT_BC7_SRGB_BLOCK);
}

TEST(RenderFormatTest, LayoutsAndStagesConvert) {
    EXPECT_EQ(vulkanLayoutOf(RenderTextureLayout::UNKNOWN), VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(vulkanLayoutOf(RenderTextureLayout::RESOLVE_SOURCE), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(vulkanLayoutOf(RenderTextureLayout::RESOLVE_DEST), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(vulkanLayoutOf(RenderTextureLayout::PRESENT), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // The layout value 11 must also fall back to UNDEFINED.
    EXPECT_EQ(vulkanLayoutOf(RenderTextureLayout(11)), VK_IMAGE_LAYOUT_UNDEFINED);

    // A default-constructed capability set is used first; the expected stage masks are compared as
    // raw numbers.
    RenderDeviceCapabilities capabilities;
    EXPECT_EQ(vulkanStagesOf(RenderBarrierStage::NONE, capabilities), 0u);
    EXPECT_EQ(vulkanStagesOf(RenderBarrierStage::GRAPHICS, capabilities), 0x78Eu);
    EXPECT_EQ(vulkanStagesOf(RenderBarrierStage::COPY, capabilities), 0x5000u);
    // With geometry shaders and ray tracing enabled, the combined graphics and compute mask must
    // gain further bits on top of the plain graphics mask.
    capabilities.geometryShader = true;
    capabilities.raytracing = true;
    EXPECT_EQ(vulkanStagesOf(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, capabilities),
              0x78Eu | 0x40u | 0x2200800u);

    // A combined depth-stencil format yields both aspects, a depth-only format yields only depth,
    // and a colour format with no flags yields the colour aspect.
    EXPECT_EQ(vulkanAspectOf(RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlag::DEPTH_TARGET),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    EXPECT_EQ(vulkanAspectOf(RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(vulkanAspectOf(RenderFormat::R8G8B8A8_UNORM, 0), VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
}

TEST(RenderFormatTest, BufferUsageFollowsFlagsAndHeap) {
    // Builds a 64-byte buffer desc for the given heap and flags; address says whether device
    // addresses are requested.
    const auto usage = [](RenderHeapType heap, RenderBufferFlags flags, bool address) {
        return vulkanBufferUsageOf({64, heap, flags, false}, address);
    };
    // A readback heap only receives copies, while a default heap with no flags is both a copy
    // source and a copy destination.
    EXPECT_EQ(usage(RenderHeapType::READBACK, 0, true), VkBufferUsageFlags(VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    EXPECT_EQ(usage(RenderHeapType::DEFAULT, 0, true),
              VkBufferUsageFlags(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    // The storage texel bit needs both STORAGE and FORMATTED, and UNORDERED_ACCESS alone must not
    // add the storage buffer bit.
    EXPECT_FALSE(usage(RenderHeapType::UPLOAD, RenderBufferFlag::STORAGE, false) &
                 VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT);
    EXPECT_TRUE(usage(RenderHeapType::UPLOAD, RenderBufferFlag::STORAGE | RenderBufferFlag::FORMATTED, false) &
                VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT);
    EXPECT_FALSE(usage(RenderHeapType::UPLOAD, RenderBufferFlag::UNORDERED_ACCESS, false) &
                 VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    // The device-address bit follows the address argument, not the flags.
    EXPECT_TRUE(usage(RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT, true) &
                VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT);
    EXPECT_FALSE(usage(RenderHeapType::UPLOAD, RenderBufferFlag::CONSTANT, false) &
                 VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT);
}

TEST(RenderFormatTest, ViewTypesFollowDimensionAndLayers) {
    // The view type switches to its array form when the layer count exceeds one for 2D textures or
    // six for cubes.
    EXPECT_EQ(vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_2D, 1), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_2D, 2), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_CUBE, 6), VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_CUBE, 12), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    // R8_UINT must map to the 8-bit extension index type, and a float format to the MAX_ENUM
    // sentinel.
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R8_UINT), VK_INDEX_TYPE_UINT8_EXT);
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R32_FLOAT), VK_INDEX_TYPE_MAX_ENUM);
}

} // namespace
} // namespace velt
