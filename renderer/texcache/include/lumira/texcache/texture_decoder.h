// TMEM decoding on the GPU: a compute pipeline that turns the texels one tile addresses in
// a 4096-byte TMEM buffer into RGBA8 words in an output buffer, the same values the CPU
// decoder gives. The creator outlives its creations; one per device.
#pragma once

#include <cstdint>
#include <memory>

#include "lumira/tmem/tile.h"
#include "velt/render_interface.h"

namespace Lumira {

struct TextureDecodeCB {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t tmemAddress = 0; // bytes
    uint32_t stride = 0;      // bytes per row
    uint32_t tlut = 0;
    uint32_t palette = 0;

    static TextureDecodeCB forTile(const TileDescriptor &tile, uint32_t width, uint32_t height, uint32_t tlut);
};
static_assert(sizeof(TextureDecodeCB) == 32);

class TextureDecoder {
public:
    explicit TextureDecoder(velt::RenderDevice *device);
    bool isReady() const { return pipeline != nullptr; }

    // A binding of a TMEM buffer (4096 bytes) and an output buffer (width x height words),
    // both created with the storage flag.
    std::unique_ptr<velt::RenderDescriptorSet> bind(const velt::RenderBuffer &tmem,
                                                    const velt::RenderBuffer &output) const;
    // Records the decode; the caller places the barriers around it.
    void record(velt::RenderCommandList &list, velt::RenderDescriptorSet &set, const TextureDecodeCB &cb) const;

private:
    velt::RenderDevice *device;
    std::unique_ptr<velt::RenderPipelineLayout> layout;
    std::unique_ptr<velt::RenderShader> shader;
    std::unique_ptr<velt::RenderPipeline> pipeline;
};

} // namespace Lumira
