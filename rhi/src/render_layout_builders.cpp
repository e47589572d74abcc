/*
 * Two builders assemble descriptor-set and pipeline-layout descriptions in vectors they own. Each
 * hands out a desc whose pointers lead into those vectors. A DescriptorSetLayoutBuilder is reset
 * by begin and filled by add calls, each returning the first descriptor index of its new range;
 * end then fills in the desc. PipelineLayoutBuilder follows the same begin, add, end order and
 * copies every set it takes, immutable sampler arrays included, so a set builder can be reset and
 * reused afterwards. A returned desc can dangle after the next begin or add on the builder that
 * made it.
 */
#include "velt/render_layout_builders.h"

#include <algorithm>

namespace velt {

void DescriptorSetLayoutBuilder::begin() {
    ranges.clear();
    samplerArrays.clear();
    desc = {};
    totalDescriptors = 0;
    textureArrayBoundless = false;
    textureArraySize = 0;
}

// Descriptor indices run on across ranges: the result is the running total before this range. For
// example, ranges of 2 and 2 return 0 and then 2, leaving a total of 4.
uint32_t DescriptorSetLayoutBuilder::addRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t count) {
    const uint32_t first = totalDescriptors;
    // The aggregate order is type, count, binding, immutable samplers, so count comes before
    // binding here.
    ranges.push_back({type, count, binding, nullptr});
    totalDescriptors += count;
    return first;
}

uint32_t DescriptorSetLayoutBuilder::addConstantBuffer(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::CONSTANT_BUFFER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addFormattedBuffer(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::FORMATTED_BUFFER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addReadWriteFormattedBuffer(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addTexture(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::TEXTURE, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addReadWriteTexture(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::READ_WRITE_TEXTURE, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addSampler(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::SAMPLER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addStructuredBuffer(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::STRUCTURED_BUFFER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addReadWriteStructuredBuffer(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addAccelerationStructure(uint32_t binding, uint32_t count) {
    return addRange(RenderDescriptorRangeType::ACCELERATION_STRUCTURE, binding, count);
}

uint32_t DescriptorSetLayoutBuilder::addImmutableSampler(uint32_t binding, const RenderSampler *const *samplers,
                                                         uint32_t count) {
    // The caller's pointers are copied first so the range can point at the builder's own array;
    // the caller may overwrite or free its array afterwards.
    samplerArrays.emplace_back(samplers, samplers + count);
    const uint32_t first = addRange(RenderDescriptorRangeType::SAMPLER, binding, count);
    // ranges.back() is the range addRange has just pushed.
    ranges.back().immutableSampler = samplerArrays.back().data();
    return first;
}

uint32_t DescriptorSetLayoutBuilder::addTextureArray(uint32_t binding, uint32_t wantedCount,
                                                     const RenderDeviceCapabilities &capabilities) {
    // end marks whatever range is last as boundless when this flag is set, so the flag only
    // describes this array while it stays the last range.
    textureArrayBoundless = capabilities.descriptorIndexing;
    textureArraySize = wantedCount;
    if (textureArrayBoundless) {
        return addTexture(binding, wantedCount);
    }
    // Without descriptor indexing, the array is sized to fit under the per-stage sampled-image
    // limit after counting only the TEXTURE ranges already added. For example, a limit of 128 with
    // 8 textures leaves room for 120, so a request for 4096 becomes 120.
    uint32_t otherTextures = 0;
    for (const RenderDescriptorRange &range : ranges) {
        if (range.type == RenderDescriptorRangeType::TEXTURE) {
            otherTextures += range.count;
        }
    }
    const uint32_t limit = capabilities.maxPerStageSampledImages;
    // Guards the unsigned subtraction against wrapping when the existing textures already exceed
    // the limit.
    const uint32_t room = limit > otherTextures ? limit - otherTextures : 0;
    // Clamped to at least 1, so the range is never empty even when the limit is already used up.
    textureArraySize = std::max(std::min(wantedCount, room), 1u);
    return addTexture(binding, textureArraySize);
}

const RenderDescriptorSetDesc &DescriptorSetLayoutBuilder::end(bool lastRangeIsBoundless,
                                                              uint32_t boundlessRangeSize) {
    desc.descriptorRanges = ranges.data();
    desc.descriptorRangesCount = uint32_t(ranges.size());
    // Either the caller's boundless request or a boundless texture array marks the last range. In
    // the texture-array case, the array's wanted size overrides the caller's boundlessRangeSize.
    desc.lastRangeIsBoundless = lastRangeIsBoundless || textureArrayBoundless;
    desc.boundlessRangeSize = textureArrayBoundless ? textureArraySize : boundlessRangeSize;
    return desc;
}

// Clears every owned vector so nothing from an earlier build carries over. isLocal and
// allowInputLayout are set after the desc reset so they survive it.
void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pushConstantRanges.clear();
    rootDescriptors.clear();
    setRanges.clear();
    samplerArrays.clear();
    setDescs.clear();
    desc = {};
    desc.isLocal = isLocal;
    desc.allowInputLayout = allowInputLayout;
}

void PipelineLayoutBuilder::addPushConstant(uint32_t binding, uint32_t set, uint32_t size,
                                            RenderShaderStageFlags stageFlags, uint32_t offset) {
    // The aggregate places offset before size, the reverse of the parameter order.
    pushConstantRanges.push_back({binding, set, offset, size, stageFlags});
}

uint32_t PipelineLayoutBuilder::addDescriptorSet(const RenderDescriptorSetDesc &setDesc) {
    // Copies the set's ranges into a vector owned here, then points each immutable sampler pointer
    // at a copy of its count samplers, so the stored set no longer depends on the caller's
    // storage.
    std::vector<RenderDescriptorRange> &copies =
        setRanges.emplace_back(setDesc.descriptorRanges, setDesc.descriptorRanges + setDesc.descriptorRangesCount);
    for (RenderDescriptorRange &range : copies) {
        if (range.immutableSampler != nullptr) {
            samplerArrays.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
            range.immutableSampler = samplerArrays.back().data();
        }
    }
    // Only descriptorRanges is redirected; every other field is copied by value. The result is the
    // set's position in the layout, starting at 0.
    RenderDescriptorSetDesc copy = setDesc;
    copy.descriptorRanges = copies.data();
    setDescs.push_back(copy);
    return uint32_t(setDescs.size() - 1);
}

uint32_t PipelineLayoutBuilder::addDescriptorSet(const DescriptorSetLayoutBuilder &setBuilder) {
    return addDescriptorSet(setBuilder.getDesc());
}

void PipelineLayoutBuilder::addRootDescriptor(uint32_t shaderRegister, uint32_t registerSpace,
                                              RenderRootDescriptorType type) {
    rootDescriptors.push_back({shaderRegister, registerSpace, type});
}

// Pointers are filled in only here, so add calls made after end need another end before the desc
// reflects them.
const RenderPipelineLayoutDesc &PipelineLayoutBuilder::end() {
    desc.pushConstantRanges = pushConstantRanges.data();
    desc.pushConstantRangesCount = uint32_t(pushConstantRanges.size());
    desc.descriptorSetDescs = setDescs.data();
    desc.descriptorSetDescsCount = uint32_t(setDescs.size());
    desc.rootDescriptorDescs = rootDescriptors.data();
    desc.rootDescriptorDescsCount = uint32_t(rootDescriptors.size());
    return desc;
}

} // namespace velt
