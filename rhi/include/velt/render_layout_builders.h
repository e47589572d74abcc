// Builders of descriptor-set and pipeline-layout descriptions. They own the arrays the
// descriptions point to, so a builder must outlive every description made from it.
#pragma once

#include <deque>
#include <vector>

#include "velt/render_records.h"

namespace velt {

class DescriptorSetLayoutBuilder {
public:
    // Starts a new description; earlier ranges are dropped.
    void begin();

    // Each add appends one range and returns the descriptor index of its first descriptor.
    uint32_t addRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t count = 1);
    uint32_t addConstantBuffer(uint32_t binding, uint32_t count = 1);
    uint32_t addFormattedBuffer(uint32_t binding, uint32_t count = 1);
    uint32_t addReadWriteFormattedBuffer(uint32_t binding, uint32_t count = 1);
    uint32_t addTexture(uint32_t binding, uint32_t count = 1);
    uint32_t addReadWriteTexture(uint32_t binding, uint32_t count = 1);
    uint32_t addSampler(uint32_t binding, uint32_t count = 1);
    uint32_t addStructuredBuffer(uint32_t binding, uint32_t count = 1);
    uint32_t addReadWriteStructuredBuffer(uint32_t binding, uint32_t count = 1);
    uint32_t addAccelerationStructure(uint32_t binding, uint32_t count = 1);
    // A SAMPLER range whose samplers become part of the layout; the pointers are copied.
    uint32_t addImmutableSampler(uint32_t binding, const RenderSampler *const *samplers, uint32_t count = 1);

    // A texture array as the set's last range: boundless when the device has descriptor
    // indexing; otherwise a fixed array of the wanted size cut to what one shader stage may
    // sample beside the set's other textures. Returns its first descriptor index; end() then
    // describes it.
    uint32_t addTextureArray(uint32_t binding, uint32_t wantedCount, const RenderDeviceCapabilities &capabilities);

    const RenderDescriptorSetDesc &end(bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0);
    const RenderDescriptorSetDesc &getDesc() const { return desc; }

    // Descriptors so far: the index the next range starts at.
    uint32_t descriptorCount() const { return totalDescriptors; }

private:
    std::vector<RenderDescriptorRange> ranges;
    std::deque<std::vector<const RenderSampler *>> samplerArrays;
    RenderDescriptorSetDesc desc;
    uint32_t totalDescriptors = 0;
    bool textureArrayBoundless = false;
    uint32_t textureArraySize = 0;
};

class PipelineLayoutBuilder {
public:
    void begin(bool isLocal = false, bool allowInputLayout = false);
    void addPushConstant(uint32_t binding, uint32_t set, uint32_t size, RenderShaderStageFlags stageFlags,
                         uint32_t offset = 0);
    // Copies the set's ranges and their immutable-sampler arrays; returns the set index.
    uint32_t addDescriptorSet(const RenderDescriptorSetDesc &setDesc);
    uint32_t addDescriptorSet(const DescriptorSetLayoutBuilder &setBuilder);
    void addRootDescriptor(uint32_t shaderRegister, uint32_t registerSpace, RenderRootDescriptorType type);
    const RenderPipelineLayoutDesc &end();
    const RenderPipelineLayoutDesc &getDesc() const { return desc; }

private:
    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::vector<RenderRootDescriptorDesc> rootDescriptors;
    std::deque<std::vector<RenderDescriptorRange>> setRanges;
    std::deque<std::vector<const RenderSampler *>> samplerArrays;
    std::vector<RenderDescriptorSetDesc> setDescs;
    RenderPipelineLayoutDesc desc;
};

} // namespace velt
