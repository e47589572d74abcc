// Description and parameter records passed through the render hardware interface. The
// interface copies what it keeps; arrays are a pointer and a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velt/render_enums.h"
#include "velt/render_format.h"

// Declared only, so this header can hold a window pointer without including SDL's headers.
struct SDL_Window;

namespace velt {

// These resource types are only declared. Records below refer to them through pointers and never
// hold them by value.
struct RenderBuffer;
struct RenderTexture;
struct RenderTextureView;
struct RenderSampler;
struct RenderShader;
struct RenderPipelineLayout;
struct RenderBufferFormattedView;

// The window a swap chain presents to: SDL owns it and it was created with SDL_WINDOW_VULKAN.
struct RenderWindow {
    SDL_Window *window = nullptr;
};

struct RenderInterfaceCapabilities {
    // This is the struct's single field; a default-built value reports UNKNOWN.
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

// Every flag defaults to false and every limit to 0, so a default-built value claims no optional
// feature. DescriptorSetLayoutBuilder::addTextureArray reads descriptorIndexing and
// maxPerStageSampledImages from it.
struct RenderDeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool reservedFlagA = false;
    bool reservedFlagB = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool mirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    uint64_t maxTextureSize = 0;
    bool preferHDR = false;
    bool reservedFlagC = false;
    bool reservedFlagD = false;
    bool uma = false;
    bool gpuUploadHeap = false;
    bool reservedFlagE = false;
    // Sampled images one shader stage may see: the size limit of fixed-size texture arrays
    // that stand in for boundless ones when descriptorIndexing is false.
    uint32_t maxPerStageSampledImages = 0;
};

struct RenderDeviceDescription {
    // The name starts as the text "Unknown" rather than empty.
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::UNKNOWN;
    uint32_t vendor = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

struct RenderBufferDesc {
    uint64_t size = 0;
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    RenderBufferFlags flags = RenderBufferFlag::NONE;
    bool committed = false;

    // The three factories differ only in heap type. The braces fill fields in declaration order,
    // so DefaultBuffer(256, RenderBufferFlag::VERTEX) gives size 256, heap DEFAULT, flags 0x1 and
    // committed false.
    static RenderBufferDesc DefaultBuffer(uint64_t size, RenderBufferFlags flags = RenderBufferFlag::NONE) {
        return {size, RenderHeapType::DEFAULT, flags, false};
    }
    static RenderBufferDesc UploadBuffer(uint64_t size, RenderBufferFlags flags = RenderBufferFlag::NONE) {
        return {size, RenderHeapType::UPLOAD, flags, false};
    }
    static RenderBufferDesc ReadbackBuffer(uint64_t size, RenderBufferFlags flags = RenderBufferFlag::NONE) {
        return {size, RenderHeapType::READBACK, flags, false};
    }
};

// These are signed 8-bit offsets, so each coordinate lies between -128 and 127.
struct RenderMultisamplingLocation {
    int8_t x = 0;
    int8_t y = 0;
};

struct RenderMultisampling {
    uint32_t sampleCount = 1;
    // The array has room for 16 locations whatever sampleCount is, and all of them start at (0,
    // 0).
    RenderMultisamplingLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

// One record carries color, depth and stencil side by side; format names the target they belong
// to.
struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    float color[4] = {};
    float depth = 0.0f;
    uint8_t stencil = 0;
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    // depth, mipLevels and arraySize default to 1 rather than 0, so a plain 2D texture needs only
    // width, height and format.
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureArrangement textureArrangement = RenderTextureArrangement::UNKNOWN;
    // The clear value is held by pointer, not copied into the desc, and is null by default.
    const RenderClearValue *optimizedClearValue = nullptr;
    RenderTextureFlags flags = RenderTextureFlag::NONE;
    bool committed = false;

    // The factory sets only dimension, size, mip count, format and flags. The rest keep their
    // defaults, so Texture2D(640, 480, 1, format) has depth 1, arraySize 1, sampleCount 1 and
    // committed false.
    static RenderTextureDesc Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, RenderFormat format,
                                       RenderTextureFlags flags = RenderTextureFlag::NONE) {
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.mipLevels = mipLevels;
        desc.format = format;
        desc.flags = flags;
        return desc;
    }
};

struct RenderComponentMapping {
    RenderSwizzle r = RenderSwizzle::IDENTITY;
    RenderSwizzle g = RenderSwizzle::IDENTITY;
    RenderSwizzle b = RenderSwizzle::IDENTITY;
    RenderSwizzle a = RenderSwizzle::IDENTITY;
};

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    // mipLevels and arraySize default to UINT32_MAX rather than to a count, while mipSlice and
    // arrayIndex start at 0.
    uint32_t mipLevels = UINT32_MAX;
    uint32_t mipSlice = 0;
    uint32_t arraySize = UINT32_MAX;
    uint32_t arrayIndex = 0;
    RenderComponentMapping componentMapping;
};

struct RenderBufferStructuredView {
    uint32_t structureByteStride = 0;
    uint32_t firstElement = 0;
};

// A buffer pointer plus offset. Index and vertex buffer views, acceleration structure meshes and
// instances all embed this record.
struct RenderBufferReference {
    const RenderBuffer *buffer = nullptr;
    uint64_t offset = 0;
};

struct RenderRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// The defaults are trilinear filtering (linear min, mag and mip), WRAP on all three axes,
// anisotropy off at 1, comparison off, and an LOD range from 0 to 1000 that no mip chain can
// reach.
struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    bool anisotropyEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::LESS_EQUAL;
    bool comparisonEnabled = false;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    float maxLOD = 1000.0f;
    RenderShaderVisibility shaderVisibility = RenderShaderVisibility::ALL;
};

struct RenderAccelerationStructureDesc {
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
    RenderBufferReference buffer;
    uint64_t size = 0;
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    uint32_t minBlockCount = 0;
    uint32_t maxBlockCount = 0;
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false;
};

// colorAttachments and colorAttachmentViews share the single count colorAttachmentsCount. The
// depth attachment is a single texture and view, both null by default.
struct RenderFramebufferDesc {
    const RenderTexture **colorAttachments = nullptr;
    const RenderTextureView **colorAttachmentViews = nullptr;
    uint32_t colorAttachmentsCount = 0;
    const RenderTexture *depthAttachment = nullptr;
    const RenderTextureView *depthAttachmentView = nullptr;
    bool depthAttachmentReadOnly = false;
};

// The defaults are two textures of B8G8R8A8_UNORM, with presentWait false and maxFrameLatency 0.
struct RenderSwapChainDesc {
    RenderWindow window;
    RenderFormat format = RenderFormat::B8G8R8A8_UNORM;
    uint32_t textureCount = 2;
    bool presentWait = false;
    uint32_t maxFrameLatency = 0;
};

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    uint32_t count = 0;
    uint32_t binding = 0;
    // Null unless the range was added through DescriptorSetLayoutBuilder::addImmutableSampler,
    // which stores the copied pointer array in its samplerArrays.
    const RenderSampler **immutableSampler = nullptr;
};

// descriptorRanges points at descriptorRangesCount entries. The two boundless fields describe the
// final entry; DescriptorSetLayoutBuilder::end takes them as its two arguments.
struct RenderDescriptorSetDesc {
    const RenderDescriptorRange *descriptorRanges = nullptr;
    uint32_t descriptorRangesCount = 0;
    bool lastRangeIsBoundless = false;
    uint32_t boundlessRangeSize = 0;
};

struct RenderPushConstantRange {
    uint32_t binding = 0;
    uint32_t set = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    RenderShaderStageFlags stageFlags = RenderShaderStageFlag::NONE;
};

struct RenderRootDescriptorDesc {
    uint32_t shaderRegister = 0;
    uint32_t registerSpace = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::UNKNOWN;
};

// There are three pointer-and-count pairs. When PipelineLayoutBuilder::end produces this desc,
// they point into that builder's pushConstantRanges, setDescs and rootDescriptors.
struct RenderPipelineLayoutDesc {
    const RenderPushConstantRange *pushConstantRanges = nullptr;
    uint32_t pushConstantRangesCount = 0;
    const RenderDescriptorSetDesc *descriptorSetDescs = nullptr;
    uint32_t descriptorSetDescsCount = 0;
    const RenderRootDescriptorDesc *rootDescriptorDescs = nullptr;
    uint32_t rootDescriptorDescsCount = 0;
    bool isLocal = false;
    bool allowInputLayout = false;
};

// Pipelines take arrays of these through a specConstants pointer and a specConstantsCount.
struct RenderSpecConstant {
    uint32_t index = 0;
    uint32_t value = 0;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout *pipelineLayout = nullptr;
    const RenderShader *computeShader = nullptr;
    const RenderSpecConstant *specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct RenderStencilOpDesc {
    RenderStencilOp passOp = RenderStencilOp::KEEP;
    RenderStencilOp failOp = RenderStencilOp::KEEP;
    RenderStencilOp depthFailOp = RenderStencilOp::KEEP;
    RenderComparisonFunction compareFunction = RenderComparisonFunction::ALWAYS;
};

// The default factors ONE and ZERO with ADD give src * 1 + dst * 0, which leaves the source color
// unchanged even if only blendEnabled is switched on. The write mask 0xF keeps all four channel
// bits set.
struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::ONE;
    RenderBlend dstBlend = RenderBlend::ZERO;
    RenderBlendOperation blendOp = RenderBlendOperation::ADD;
    RenderBlend srcBlendAlpha = RenderBlend::ONE;
    RenderBlend dstBlendAlpha = RenderBlend::ZERO;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
    uint8_t renderTargetWriteMask = 0xF;
};

struct RenderInputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
    const char *semanticName = nullptr;
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t slotIndex = 0;
    uint32_t alignedByteOffset = 0;
};

// Depth testing and writing are off by default, even though depthFunction is LESS and
// depthClipEnabled is true. renderTargetFormat and renderTargetBlend each hold 8 entries, and
// renderTargetCount starts at 0.
struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout *pipelineLayout = nullptr;
    const RenderShader *vertexShader = nullptr;
    const RenderShader *geometryShader = nullptr;
    const RenderShader *pixelShader = nullptr;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
    bool depthClipEnabled = true;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool dynamicDepthBiasEnabled = false;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    // Stencil read and write masks default to 0xFF, which covers all eight bits of the stencil
    // value.
    uint32_t stencilReadMask = 0xFF;
    uint32_t stencilWriteMask = 0xFF;
    uint32_t stencilReference = 0;
    // Each face defaults to KEEP on pass, fail and depth fail, with ALWAYS as its comparison.
    RenderStencilOpDesc stencilFrontFace;
    RenderStencilOpDesc stencilBackFace;
    RenderMultisampling multisampling;
    bool alphaToCoverageEnabled = false;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    RenderCullMode cullMode = RenderCullMode::NONE;
    RenderFrontFace frontFace = RenderFrontFace::CLOCKWISE;
    RenderFormat renderTargetFormat[8] = {};
    RenderBlendDesc renderTargetBlend[8] = {};
    uint32_t renderTargetCount = 0;
    bool logicOpEnabled = false;
    RenderLogicOperation logicOp = RenderLogicOperation::NOOP;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    const RenderInputSlot *inputSlots = nullptr;
    uint32_t inputSlotsCount = 0;
    const RenderInputElement *inputElements = nullptr;
    uint32_t inputElementsCount = 0;
    const RenderSpecConstant *specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrarySymbol {
    const char *importName = nullptr;
    RenderRaytracingPipelineLibrarySymbolType type = RenderRaytracingPipelineLibrarySymbolType::UNKNOWN;
    const char *exportName = nullptr;
    const RenderSpecConstant *specConstants = nullptr;
    uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrary {
    const RenderShader *shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol *symbols = nullptr;
    uint32_t symbolsCount = 0;
};

struct RenderRaytracingPipelineHitGroup {
    const char *hitGroupName = nullptr;
    const char *closestHitName = nullptr;
    const char *anyHitName = nullptr;
    const char *intersectionName = nullptr;
};

struct RenderRaytracingPipelineDesc {
    const RenderRaytracingPipelineLibrary *libraries = nullptr;
    uint32_t librariesCount = 0;
    const RenderRaytracingPipelineHitGroup *hitGroups = nullptr;
    uint32_t hitGroupsCount = 0;
    const RenderPipelineLayout *pipelineLayout = nullptr;
    uint32_t maxPayloadSize = 0;
    uint32_t maxAttributeSize = 0;
    uint32_t maxRecursionDepth = 0;
    bool stateUpdateEnabled = false;
};

struct RenderPipelineProgram {
    uint32_t index = 0;
};

struct RenderShaderBindingGroup {
    const RenderPipelineProgram *programIndices = nullptr;
    uint32_t programCount = 0;
};

struct RenderShaderBindingGroups {
    RenderShaderBindingGroup rayGen;
    RenderShaderBindingGroup miss;
    RenderShaderBindingGroup hitGroup;
    RenderShaderBindingGroup callable;
};

struct RenderShaderBindingGroupInfo {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t stride = 0;
    uint32_t startIndex = 0;
};

struct RenderShaderBindingGroupsInfo {
    RenderShaderBindingGroupInfo rayGen;
    RenderShaderBindingGroupInfo miss;
    RenderShaderBindingGroupInfo hitGroup;
    RenderShaderBindingGroupInfo callable;
};

// This record owns its tableBufferData bytes in a vector, unlike the pointer-and-count arrays
// elsewhere here. groups gives an offset, size, stride and startIndex for each of the four groups.
struct RenderShaderBindingTableInfo {
    std::vector<uint8_t> tableBufferData;
    RenderShaderBindingGroupsInfo groups;
};

struct RenderBottomLevelASMesh {
    RenderBufferReference indexBuffer;
    RenderBufferReference vertexBuffer;
    RenderFormat indexFormat = RenderFormat::UNKNOWN;
    RenderFormat vertexFormat = RenderFormat::UNKNOWN;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    bool isOpaque = false;
};

struct RenderBottomLevelASBuildInfo {
    uint32_t meshCount = 0;
    uint32_t primitiveCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
    std::vector<uint8_t> buildData;
};

struct RenderTopLevelASInstance {
    RenderBufferReference bottomLevelAS;
    uint32_t instanceID = 0;
    uint32_t instanceMask = 0;
    uint32_t instanceContributionToHitGroupIndex = 0;
    bool cullDisable = false;
    // The 3-by-4 matrix is zero-filled by default rather than set to identity, so an instance that
    // leaves it unset maps every point to the origin.
    float transform[3][4] = {};
};

struct RenderTopLevelASBuildInfo {
    std::vector<uint8_t> instancesBufferData;
    uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    uint64_t scratchSize = 0;
    uint64_t accelerationStructureSize = 0;
};

struct RenderBufferBarrier {
    // This is a pointer to non-const, unlike the const resource pointers in most other records
    // here; RenderTextureBarrier below does the same.
    RenderBuffer *buffer = nullptr;
    RenderBufferAccessBits accessBits = RenderBufferAccess::NONE;
};

struct RenderTextureBarrier {
    RenderTexture *texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

struct RenderIndexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
};

struct RenderVertexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
};

// The depth range defaults to 0 through 1.
struct RenderViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Edges are signed and given as four sides rather than as a size; RenderBox below uses unsigned
// edges.
struct RenderRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct RenderBox {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t front = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    // back defaults to 1 while front is 0, so a box that sets only its four 2D edges still spans
    // one unit of depth.
    uint32_t back = 1;
};

struct RenderColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Alpha defaults to 1, so a default-built color is opaque black.
    float a = 1.0f;
};

struct RenderTextureCopyLocation {
    const RenderTexture *texture = nullptr;
    const RenderBuffer *buffer = nullptr;
    RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;
    // type tells which member holds data: SUBRESOURCE for subresource and PLACED_FOOTPRINT for
    // placedFootprint.
    union {
        struct {
            uint32_t mipLevel;
            uint32_t arrayIndex;
        } subresource;
        struct {
            RenderFormat format;
            uint32_t width;
            uint32_t height;
            uint32_t depth;
            uint32_t rowWidth;
            uint64_t offset;
        } placedFootprint;
    };

    // The constructor value-initializes placedFootprint, the member with six fields including a
    // 64-bit offset, so its width, height, depth, rowWidth and offset all start at zero.
    RenderTextureCopyLocation() : placedFootprint{} {}

    // Sets texture and leaves buffer null. Mip 0 and array slice 0 are the defaults.
    static RenderTextureCopyLocation Subresource(const RenderTexture *texture, uint32_t mipLevel = 0,
                                                 uint32_t arrayIndex = 0) {
        RenderTextureCopyLocation location;
        location.texture = texture;
        location.type = RenderTextureCopyType::SUBRESOURCE;
        location.subresource.mipLevel = mipLevel;
        location.subresource.arrayIndex = arrayIndex;
        return location;
    }

    // The counterpart of Subresource: it sets buffer, leaves texture null and fills the six
    // footprint fields in declaration order, with offset 0 unless one is given.
    static RenderTextureCopyLocation PlacedFootprint(const RenderBuffer *buffer, RenderFormat format, uint32_t width,
                                                     uint32_t height, uint32_t depth, uint32_t rowWidth,
                                                     uint64_t offset = 0) {
        RenderTextureCopyLocation location;
        location.buffer = buffer;
        location.type = RenderTextureCopyType::PLACED_FOOTPRINT;
        location.placedFootprint = {format, width, height, depth, rowWidth, offset};
        return location;
    }
};

} // namespace velt
