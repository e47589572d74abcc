// Enumerations and bit sets of the render hardware interface. Enumerations start at 1,
// with 0 as unknown or none; bit sets are plain unsigned 32-bit words.
#pragma once

#include <cstdint>

namespace velt {

// RenderSwizzle and RenderResolveMode are the exceptions to the zero-is-unknown rule. Every other
// enumeration here counts up from UNKNOWN in the order listed, so DXIL is 1 and SPIRV is 2.
enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, DXIL, SPIRV };

enum class RenderDeviceType : uint32_t { UNKNOWN = 0, INTEGRATED, DISCRETE, VIRTUAL, CPU };

enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT, COMPUTE, COPY };

enum class RenderHeapType : uint32_t { UNKNOWN = 0, DEFAULT, UPLOAD, READBACK, GPU_UPLOAD };

using RenderBufferFlags = uint32_t;
namespace RenderBufferFlag {
// The enumeration is unscoped inside a namespace, so names read as RenderBufferFlag::VERTEX yet
// convert to uint32_t implicitly. Each flag is its own bit, so VERTEX | INDEX is 0x3, and NONE
// tests false.
enum : uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
}

enum class RenderTextureDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };

enum class RenderTextureArrangement : uint32_t { UNKNOWN = 0, ROW_MAJOR };

using RenderTextureFlags = uint32_t;
namespace RenderTextureFlag {
enum : uint32_t {
    NONE = 0x0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    // CUBE is a separate bit that combines with the others; for example, RENDER_TARGET | CUBE is
    // 0x11.
    CUBE = 0x10,
};
}

enum class RenderTextureViewDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D, TEXTURE_CUBE };

// This is the only 8-bit enumeration here. Its zero is IDENTITY rather than UNKNOWN, so a zeroed
// RenderComponentMapping keeps every channel as it is.
enum class RenderSwizzle : uint8_t { IDENTITY = 0, ZERO, ONE, R, G, B, A };

enum class RenderFilter : uint32_t { UNKNOWN = 0, NEAREST, LINEAR };

enum class RenderMipmapMode : uint32_t { UNKNOWN = 0, NEAREST, LINEAR };

enum class RenderTextureAddressMode : uint32_t { UNKNOWN = 0, WRAP, MIRROR, CLAMP, BORDER, MIRROR_ONCE };

enum class RenderBorderColor : uint32_t { UNKNOWN = 0, TRANSPARENT_BLACK, OPAQUE_BLACK, OPAQUE_WHITE };

enum class RenderComparisonFunction : uint32_t {
    UNKNOWN = 0, NEVER, LESS, EQUAL, LESS_EQUAL, GREATER, NOT_EQUAL, GREATER_EQUAL, ALWAYS
};

enum class RenderShaderVisibility : uint32_t { UNKNOWN = 0, ALL, VERTEX, GEOMETRY, PIXEL };

enum class RenderDescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER,
    FORMATTED_BUFFER,
    READ_WRITE_FORMATTED_BUFFER,
    TEXTURE,
    READ_WRITE_TEXTURE,
    SAMPLER,
    STRUCTURED_BUFFER,
    READ_WRITE_STRUCTURED_BUFFER,
    BYTE_ADDRESS_BUFFER,
    READ_WRITE_BYTE_ADDRESS_BUFFER,
    ACCELERATION_STRUCTURE,
};

using RenderShaderStageFlags = uint32_t;
namespace RenderShaderStageFlag {
// The first four bits are raster and compute stages and the last six are ray tracing stages. A
// mask for the vertex and pixel stages is 0x1 | 0x4 = 0x5.
enum : uint32_t {
    NONE = 0x0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    INTERSECTION = 0x100,
    CALLABLE = 0x200,
};
}

enum class RenderRootDescriptorType : uint32_t { UNKNOWN = 0, CONSTANT_BUFFER, SHADER_RESOURCE, UNORDERED_ACCESS };

// KEEP is 1, not 0, so a zero-filled value reads as UNKNOWN rather than as KEEP.
enum class RenderStencilOp : uint32_t {
    UNKNOWN = 0,
    KEEP,
    ZERO,
    REPLACE,
    INCREMENT_AND_CLAMP,
    DECREMENT_AND_CLAMP,
    INVERT,
    INCREMENT_AND_WRAP,
    DECREMENT_AND_WRAP,
};

enum class RenderBlend : uint32_t {
    UNKNOWN = 0,
    ZERO,
    ONE,
    SRC_COLOR,
    INV_SRC_COLOR,
    SRC_ALPHA,
    INV_SRC_ALPHA,
    DEST_ALPHA,
    INV_DEST_ALPHA,
    DEST_COLOR,
    INV_DEST_COLOR,
    SRC_ALPHA_SAT,
    BLEND_FACTOR,
    INV_BLEND_FACTOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA,
};

enum class RenderBlendOperation : uint32_t { UNKNOWN = 0, ADD, SUBTRACT, REV_SUBTRACT, MIN, MAX };

enum class RenderLogicOperation : uint32_t {
    UNKNOWN = 0,
    CLEAR,
    SET,
    COPY,
    COPY_INVERTED,
    NOOP,
    INVERT,
    AND,
    NAND,
    OR,
    NOR,
    XOR,
    EQUIV,
    AND_REVERSE,
    AND_INVERTED,
    OR_REVERSE,
    OR_INVERTED,
};

// RenderGraphicsPipelineDesc defaults to TRIANGLE_LIST, which has the value 4.
enum class RenderPrimitiveTopology : uint32_t {
    UNKNOWN = 0, POINT_LIST, LINE_LIST, LINE_STRIP, TRIANGLE_LIST, TRIANGLE_STRIP, TRIANGLE_FAN
};

enum class RenderCullMode : uint32_t { UNKNOWN = 0, NONE, FRONT, BACK };

enum class RenderFrontFace : uint32_t { UNKNOWN = 0, CLOCKWISE, COUNTER_CLOCKWISE };

enum class RenderInputSlotClassification : uint32_t { UNKNOWN = 0, PER_VERTEX_DATA, PER_INSTANCE_DATA };

enum class RenderPipelineType : uint32_t { UNKNOWN = 0, COMPUTE, GRAPHICS, RAYTRACING };

enum class RenderRaytracingPipelineLibrarySymbolType : uint32_t {
    UNKNOWN = 0, RAYGEN, MISS, CLOSEST_HIT, ANY_HIT, INTERSECTION, CALLABLE
};

using RenderBarrierStages = uint32_t;
namespace RenderBarrierStage {
// Stages combine as bits; graphics plus compute is 0x3.
enum : uint32_t { NONE = 0x0, GRAPHICS = 0x1, COMPUTE = 0x2, COPY = 0x4 };
}

using RenderBufferAccessBits = uint32_t;
namespace RenderBufferAccess {
// READ | WRITE is 0x3 and marks a buffer that is both read and written.
enum : uint32_t { NONE = 0x0, READ = 0x1, WRITE = 0x2 };
}

enum class RenderTextureLayout : uint32_t {
    UNKNOWN = 0,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT,
};

enum class RenderTextureCopyType : uint32_t { UNKNOWN = 0, SUBRESOURCE, PLACED_FOOTPRINT };

// There is no UNKNOWN entry here: zero is MIN, so a zero-initialized value selects MIN.
enum class RenderResolveMode : uint32_t { MIN = 0, MAX, AVERAGE };

enum class RenderAccelerationStructureType : uint32_t { UNKNOWN = 0, TOP_LEVEL, BOTTOM_LEVEL };

using RenderSampleCounts = uint32_t;
namespace RenderSampleCount {
// There is no NONE entry. Each value equals the sample count it names (COUNT_8 is 8), so a
// power-of-two count from 1 to 64 doubles as its own bit. A set holding 1, 4 and 8 is 0xD.
enum : uint32_t {
    COUNT_1 = 0x1,
    COUNT_2 = 0x2,
    COUNT_4 = 0x4,
    COUNT_8 = 0x8,
    COUNT_16 = 0x10,
    COUNT_32 = 0x20,
    COUNT_64 = 0x40,
};
}

} // namespace velt
