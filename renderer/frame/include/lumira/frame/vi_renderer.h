// The video output pass of the present step: draws the render target of the framebuffer
// the VI shows into the swap-chain image, fitted into the window with its aspect ratio kept
// and centred. Owned by the present queue; runs on the "Lumira Present" thread.
#pragma once

#include <cstdint>
#include <memory>

#include "lumira/shaders/shader_library.h"
#include "lumira/workload/vi.h"
#include "velt/render_interface.h"

namespace Lumira {

class VIRenderer {
public:
    struct RenderParams {
        velt::RenderDevice *device = nullptr;
        velt::RenderCommandList *commandList = nullptr; // with the swap-chain framebuffer bound
        velt::RenderTexture *texture = nullptr;          // in shader-read layout
        uint32_t windowWidth = 0;
        uint32_t windowHeight = 0;
        const ShaderLibrary *shaderLibrary = nullptr;
        float resolutionScale[2] = {1.0f, 1.0f};
        uint32_t downsampleMultiplier = 1;
        uint32_t textureResolution[2] = {};
        ShaderLibrary::VIFilter filtering = ShaderLibrary::VIFilter::Linear;
        VI vi;
        bool useVISize = true;
    };

    struct ViewportAndScissor {
        velt::RenderViewport viewport;
        velt::RenderRect scissor;
    };

    // False when the descriptor set could not be made; nothing is drawn then.
    bool render(const RenderParams &params);

    static ViewportAndScissor getViewportAndScissor(uint32_t windowWidth, uint32_t windowHeight, const VI &vi,
                                                    const float (&scale)[2], uint32_t multiplier, bool useVISize);

private:
    std::unique_ptr<velt::RenderDescriptorSet> descriptorSet;
    ShaderLibrary::VIFilter descriptorFilter = ShaderLibrary::VIFilter::Linear;
};

} // namespace Lumira
