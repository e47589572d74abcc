/*
 * Translates the renderer's API-neutral enums and flag sets into their Vulkan counterparts:
 * formats, layouts, comparisons, descriptor kinds, shader and barrier stages, buffer usage and
 * view kinds. Each function is a pure lookup over read-only tables or switches, so calls need no
 * ordering. Flag mappings OR in one Vulkan bit set per source bit. Unknown inputs fall back to an
 * UNDEFINED or MAX_ENUM result, which callers must check before passing it to Vulkan.
 */
#include "velt/vulkan/vulkan_formats.h"

namespace velt {

VkFormat vulkanFormatOf(RenderFormat format) {
    // Indexed directly by RenderFormat's numeric value, with slot 0 holding VK_FORMAT_UNDEFINED,
    // so entries must follow RenderFormat's enumerator order exactly. Inserting or moving a
    // RenderFormat without editing this table shifts every later mapping. Several source formats
    // share one Vulkan format.
    static constexpr VkFormat table[RenderFormatCount + 1] = {
        VK_FORMAT_UNDEFINED,
        VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_UINT,
        VK_FORMAT_R32G32B32A32_SINT,
        VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_R32G32B32_UINT, VK_FORMAT_R32G32B32_SINT,
        VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_UNORM,
        VK_FORMAT_R16G16B16A16_UINT, VK_FORMAT_R16G16B16A16_SNORM, VK_FORMAT_R16G16B16A16_SINT,
        VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32_SINT,
        VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UINT, VK_FORMAT_R8G8B8A8_SNORM,
        VK_FORMAT_R8G8B8A8_SINT, VK_FORMAT_B8G8R8A8_UNORM,
        VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16_UINT,
        VK_FORMAT_R16G16_SNORM, VK_FORMAT_R16G16_SINT,
        VK_FORMAT_R32_SFLOAT, VK_FORMAT_D32_SFLOAT, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_R32_SFLOAT,
        VK_FORMAT_R32_UINT, VK_FORMAT_R32_SINT,
        VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_UINT, VK_FORMAT_R8G8_SNORM, VK_FORMAT_R8G8_SINT,
        VK_FORMAT_R16_SFLOAT, VK_FORMAT_R16_SFLOAT, VK_FORMAT_D16_UNORM, VK_FORMAT_R16_UNORM, VK_FORMAT_R16_UINT,
        VK_FORMAT_R16_SNORM, VK_FORMAT_R16_SINT,
        VK_FORMAT_R8_UNORM, VK_FORMAT_R8_UNORM, VK_FORMAT_R8_UINT, VK_FORMAT_R8_SNORM, VK_FORMAT_R8_SINT,
        VK_FORMAT_BC1_RGBA_UNORM_BLOCK, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, VK_FORMAT_BC1_RGBA_SRGB_BLOCK,
        VK_FORMAT_BC2_UNORM_BLOCK, VK_FORMAT_BC2_UNORM_BLOCK, VK_FORMAT_BC2_SRGB_BLOCK,
        VK_FORMAT_BC3_UNORM_BLOCK, VK_FORMAT_BC3_UNORM_BLOCK, VK_FORMAT_BC3_SRGB_BLOCK,
        VK_FORMAT_BC4_UNORM_BLOCK, VK_FORMAT_BC4_UNORM_BLOCK, VK_FORMAT_BC4_SNORM_BLOCK,
        VK_FORMAT_BC5_UNORM_BLOCK, VK_FORMAT_BC5_UNORM_BLOCK, VK_FORMAT_BC5_SNORM_BLOCK,
        VK_FORMAT_BC6H_UFLOAT_BLOCK, VK_FORMAT_BC6H_UFLOAT_BLOCK, VK_FORMAT_BC6H_SFLOAT_BLOCK,
        VK_FORMAT_BC7_UNORM_BLOCK, VK_FORMAT_BC7_UNORM_BLOCK, VK_FORMAT_BC7_SRGB_BLOCK,
    };
    // Any value above RenderFormatCount yields VK_FORMAT_UNDEFINED instead of reading past the
    // table.
    const uint32_t n = uint32_t(format);
    return n <= RenderFormatCount ? table[n] : VK_FORMAT_UNDEFINED;
}

// Copy and resolve share the transfer layouts because vkCmdResolveImage takes transfer source and
// destination layouts. Unknown layouts map to UNDEFINED.
VkImageLayout vulkanLayoutOf(RenderTextureLayout layout) {
    switch (layout) {
    case RenderTextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
    case RenderTextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COPY_SOURCE:
    case RenderTextureLayout::RESOLVE_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case RenderTextureLayout::COPY_DEST:
    case RenderTextureLayout::RESOLVE_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case RenderTextureLayout::PRESENT: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

VkCompareOp vulkanCompareOf(RenderComparisonFunction function) {
    // NEVER (1) to ALWAYS (8) follow Vulkan's order shifted by one.
    const uint32_t n = uint32_t(function);
    // Example: a value of 4 becomes VkCompareOp(3). Zero, or anything above 8, gives
    // VK_COMPARE_OP_MAX_ENUM, which is not a valid operation.
    return (n >= 1 && n <= 8) ? VkCompareOp(n - 1) : VK_COMPARE_OP_MAX_ENUM;
}

// Structured and byte-address buffers, writable or not, all become plain storage buffers.
// Formatted buffers become uniform texel buffers when read-only and storage texel buffers when
// writable.
VkDescriptorType vulkanDescriptorTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
    case RenderDescriptorRangeType::STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case RenderDescriptorRangeType::ACCELERATION_STRUCTURE: return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    default: return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

// ORs in the Vulkan bit of every source flag present. For example, VERTEX | PIXEL yields
// VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, and an empty set yields 0.
VkShaderStageFlags vulkanShaderStagesOf(RenderShaderStageFlags flags) {
    static constexpr struct {
        RenderShaderStageFlags from;
        VkShaderStageFlags to;
    } table[] = {
        {RenderShaderStageFlag::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
        {RenderShaderStageFlag::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
        {RenderShaderStageFlag::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
        {RenderShaderStageFlag::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
        {RenderShaderStageFlag::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
        {RenderShaderStageFlag::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
        {RenderShaderStageFlag::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
        {RenderShaderStageFlag::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
        {RenderShaderStageFlag::INTERSECTION, VK_SHADER_STAGE_INTERSECTION_BIT_KHR},
        {RenderShaderStageFlag::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
    };
    VkShaderStageFlags result = 0;
    for (const auto &entry : table) {
        if (flags & entry.from) {
            result |= entry.to;
        }
    }
    return result;
}

VkPipelineStageFlags vulkanStagesOf(RenderBarrierStages stages, const RenderDeviceCapabilities &capabilities) {
    VkPipelineStageFlags flags = 0;
    if (stages & RenderBarrierStage::GRAPHICS) {
        flags |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                 VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                 VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                 VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        // Vulkan only allows the geometry stage bit when the geometryShader feature is enabled, so
        // it is added only when the device reports it.
        if (capabilities.geometryShader) {
            flags |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
        }
    }
    if (stages & RenderBarrierStage::COMPUTE) {
        flags |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        // Ray-tracing and acceleration-structure build stages are folded into COMPUTE. They are
        // added only with ray tracing available, since those stage bits need the matching
        // features.
        if (capabilities.raytracing) {
            flags |= VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR |
                     VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
        }
    }
    if (stages & RenderBarrierStage::COPY) {
        // HOST travels with transfer, so copy barriers also order host access to mapped memory.
        flags |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    }
    return flags;
}

// Depth targets get the depth aspect, plus stencil only for D32_FLOAT_S8_UINT, the one depth
// format in the table that carries stencil. Anything not flagged as a depth target is treated as
// color, whatever its format.
VkImageAspectFlags vulkanAspectOf(RenderFormat format, RenderTextureFlags flags) {
    if (flags & RenderTextureFlag::DEPTH_TARGET) {
        VkImageAspectFlags aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
        if (format == RenderFormat::D32_FLOAT_S8_UINT) {
            aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
        }
        return aspect;
    }
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

// R8_UINT maps to the 8-bit index type of VK_EXT_index_type_uint8, which is only usable with that
// extension enabled. Every other format gives VK_INDEX_TYPE_MAX_ENUM.
VkIndexType vulkanIndexTypeOf(RenderFormat format) {
    switch (format) {
    case RenderFormat::R16_UINT: return VK_INDEX_TYPE_UINT16;
    case RenderFormat::R32_UINT: return VK_INDEX_TYPE_UINT32;
    case RenderFormat::R8_UINT: return VK_INDEX_TYPE_UINT8_EXT;
    default: return VK_INDEX_TYPE_MAX_ENUM;
    }
}

// Role flags pick the usage bits, then the heap type adds transfer bits. Example: VERTEX on an
// UPLOAD heap gives VERTEX_BUFFER | TRANSFER_SRC. STORAGE | FORMATTED on DEFAULT gives
// STORAGE_BUFFER | STORAGE_TEXEL_BUFFER | UNIFORM_TEXEL_BUFFER | TRANSFER_SRC | TRANSFER_DST.
VkBufferUsageFlags vulkanBufferUsageOf(const RenderBufferDesc &desc, bool bufferDeviceAddress) {
    const RenderBufferFlags flags = desc.flags;
    VkBufferUsageFlags usage = 0;
    if (flags & RenderBufferFlag::VERTEX) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::INDEX) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (flags & RenderBufferFlag::STORAGE) {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        // FORMATTED adds the storage texel bit only together with STORAGE, but adds the uniform
        // texel bit below on its own.
        if (flags & RenderBufferFlag::FORMATTED) usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (flags & RenderBufferFlag::CONSTANT) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (flags & RenderBufferFlag::FORMATTED) usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE)
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT)
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    // Vulkan requires acceleration-structure build scratch memory to be a storage buffer.
    if (flags & RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & RenderBufferFlag::SHADER_BINDING_TABLE) usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;

    constexpr RenderBufferFlags addressedFlags =
        RenderBufferFlag::CONSTANT | RenderBufferFlag::ACCELERATION_STRUCTURE |
        RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT | RenderBufferFlag::ACCELERATION_STRUCTURE_SCRATCH |
        RenderBufferFlag::SHADER_BINDING_TABLE;
    // Buffers in these roles are reached by device address, so they get the address bit, but only
    // when bufferDeviceAddress is true.
    if (bufferDeviceAddress && (flags & addressedFlags)) {
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    }

    // DEFAULT and GPU_UPLOAD buffers can be copied both ways, UPLOAD buffers only copied from, and
    // READBACK buffers only copied into. Other heap types add nothing.
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case RenderHeapType::UPLOAD: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT; break;
    case RenderHeapType::READBACK: usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    default: break;
    }
    return usage;
}

// Two or more layers make 1D and 2D views arrays. A cube needs 7 or more layers to become a cube
// array, since 6 layers are exactly one cube. For example, 12 layers give
// VK_IMAGE_VIEW_TYPE_CUBE_ARRAY. 3D ignores layerCount.
VkImageViewType vulkanViewTypeOf(RenderTextureViewDimension dimension, uint32_t layerCount) {
    switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case RenderTextureViewDimension::TEXTURE_2D:
        return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    case RenderTextureViewDimension::TEXTURE_3D: return VK_IMAGE_VIEW_TYPE_3D;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        return layerCount >= 7 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    default: return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

// Only the three plain dimensions have a direct view counterpart; any other value maps to UNKNOWN.
RenderTextureViewDimension viewDimensionOf(RenderTextureDimension dimension) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D: return RenderTextureViewDimension::TEXTURE_1D;
    case RenderTextureDimension::TEXTURE_2D: return RenderTextureViewDimension::TEXTURE_2D;
    case RenderTextureDimension::TEXTURE_3D: return RenderTextureViewDimension::TEXTURE_3D;
    default: return RenderTextureViewDimension::UNKNOWN;
    }
}

} // namespace velt
