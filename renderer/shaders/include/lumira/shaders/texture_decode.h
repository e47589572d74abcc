// The interface of the texture-decoding compute pass, which turns an image in texture
// memory into an RGBA image on the GPU: its push constants, its set and its group size.
// The pass itself comes with texture loading.
#pragma once

#include <cstdint>

#include "velt/render_layout_builders.h"

namespace Lumira {

struct TextureDecodeCB {
    uint32_t resolution[2]; // image size in texels
    uint32_t fmt;           // console texel format and size
    uint32_t siz;
    uint32_t address;       // in texture memory, and its row stride
    uint32_t stride;
    uint32_t tlut;          // palette kind and palette
    uint32_t palette;
};
static_assert(sizeof(TextureDecodeCB) == 32);

enum class TextureDecodeBinding : uint32_t { TMEM = 1, RGBA32 = 2 };

// Texels per work group on each axis.
constexpr uint32_t TextureDecodeGroupSize = 8;

// Texture memory as a one-dimensional texture of words; the decoded image, written.
inline velt::DescriptorSetLayoutBuilder textureDecodeSetBuilder() {
    velt::DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addTexture(uint32_t(TextureDecodeBinding::TMEM));
    builder.addReadWriteTexture(uint32_t(TextureDecodeBinding::RGBA32));
    return builder;
}

} // namespace Lumira
