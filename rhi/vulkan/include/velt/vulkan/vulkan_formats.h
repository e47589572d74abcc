// Conversions from the interface's enumerations to Vulkan's.
#pragma once

#include <volk.h>

#include "velt/render_interface.h"

namespace velt {

VkFormat vulkanFormatOf(RenderFormat format);
VkImageLayout vulkanLayoutOf(RenderTextureLayout layout);
VkCompareOp vulkanCompareOf(RenderComparisonFunction function);
VkDescriptorType vulkanDescriptorTypeOf(RenderDescriptorRangeType type);
VkShaderStageFlags vulkanShaderStagesOf(RenderShaderStageFlags flags);
// Also takes the device capabilities, so the resulting stages can depend on what the device
// supports.
VkPipelineStageFlags vulkanStagesOf(RenderBarrierStages stages, const RenderDeviceCapabilities &capabilities);
// The texture flags are taken as well as the format, so the same format can give different
// aspects.
VkImageAspectFlags vulkanAspectOf(RenderFormat format, RenderTextureFlags flags);
VkIndexType vulkanIndexTypeOf(RenderFormat format);
// The result depends on whether buffer device addresses are in use.
VkBufferUsageFlags vulkanBufferUsageOf(const RenderBufferDesc &desc, bool bufferDeviceAddress);
// The layer count is taken along with the dimension.
VkImageViewType vulkanViewTypeOf(RenderTextureViewDimension dimension, uint32_t layerCount);
RenderTextureViewDimension viewDimensionOf(RenderTextureDimension dimension);

} // namespace velt
