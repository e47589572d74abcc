/*
 * Wraps a compute pipeline that decodes texture memory on the GPU: a SPIR-V shader reads raw words
 * from a structured buffer at binding 0 and writes to a read-write structured buffer at binding 1,
 * with the tile's parameters as push constants. The constructor builds layout, shader and pipeline
 * once; bind makes a descriptor set per buffer pair, and record sets that state and dispatches one
 * group per 8x8 block of texels.
 */
#include "lumira/texcache/texture_decoder.h"

#include <vector>

namespace Lumira {

namespace {

// The shader's words are included at build time; its byte size is four times the word count.
const std::vector<uint32_t> DecodeShader =
#include "tmem_decode.comp.inc"
    ;

constexpr uint32_t GroupSize = 8;

const velt::RenderDescriptorRange Ranges[] = {
    {velt::RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 0, nullptr},
    {velt::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 1, nullptr},
};

velt::RenderDescriptorSetDesc setDesc() {
    velt::RenderDescriptorSetDesc desc;
    desc.descriptorRanges = Ranges;
    desc.descriptorRangesCount = 2;
    return desc;
}

} // namespace

TextureDecodeCB TextureDecodeCB::forTile(const TileDescriptor &tile, uint32_t width, uint32_t height, uint32_t tlut) {
    // tmem and line are scaled by 8 here; the order must follow TextureDecodeCB's fields.
    return {width, height, tile.fmt, tile.siz, tile.tmem * 8u, tile.line * 8u, tlut, tile.palette};
}

TextureDecoder::TextureDecoder(velt::RenderDevice *device) : device(device) {
    const velt::RenderDescriptorSetDesc set = setDesc();
    const velt::RenderPushConstantRange push = {0, 0, 0, sizeof(TextureDecodeCB), velt::RenderShaderStageFlag::COMPUTE};
    velt::RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.pushConstantRanges = &push;
    layoutDesc.pushConstantRangesCount = 1;
    layoutDesc.descriptorSetDescs = &set;
    layoutDesc.descriptorSetDescsCount = 1;
    layout = device->createPipelineLayout(layoutDesc);
    shader = device->createShader(DecodeShader.data(), DecodeShader.size() * 4, "main", velt::RenderShaderFormat::SPIRV);
    // The pipeline stays null if either the layout or the shader could not be created.
    if (layout != nullptr && shader != nullptr) {
        pipeline = device->createComputePipeline({layout.get(), shader.get(), nullptr, 0});
    }
}

std::unique_ptr<velt::RenderDescriptorSet> TextureDecoder::bind(const velt::RenderBuffer &tmem,
                                                                const velt::RenderBuffer &output) const {
    // Null if the set cannot be created; both views read 4-byte elements from the start of the
    // buffer.
    std::unique_ptr<velt::RenderDescriptorSet> set = device->createDescriptorSet(setDesc());
    if (set != nullptr) {
        const velt::RenderBufferStructuredView words = {4, 0};
        set->setBuffer(0, &tmem, 0, &words);
        set->setBuffer(1, &output, 0, &words);
    }
    return set;
}

void TextureDecoder::record(velt::RenderCommandList &list, velt::RenderDescriptorSet &set,
                            const TextureDecodeCB &cb) const {
    list.setPipeline(pipeline.get());
    list.setComputePipelineLayout(layout.get());
    list.setComputePushConstants(0, &cb);
    list.setComputeDescriptorSet(&set, 0);
    // Groups round up so partial blocks are covered: a 20x9 tile dispatches 3x2 groups.
    list.dispatch((cb.width + GroupSize - 1) / GroupSize, (cb.height + GroupSize - 1) / GroupSize, 1);
}

} // namespace Lumira
