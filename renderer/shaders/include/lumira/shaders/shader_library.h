// The renderer's built-in pipelines from shaders compiled into the program: the idle
// compute pass, the vertex processing passes, the rectangle pass of the framebuffer
// renderer and the video-interface pass of the present step. The rasteriser's own
// pipelines live in the raster shader cache.
#pragma once

#include <cstdint>
#include <memory>

#include "velt/render_interface.h"

namespace Lumira {

// Push constants of the rectangle pass; the layout matches RectDrawCB in rect.vert.
struct RectDrawCB {
    float targetSize[2];
};

// Per-instance input of the rectangle pass: where the rectangle lies, in pixels (left, top,
// right, bottom), and the colour it writes.
struct RectInstance {
    float rect[4];
    float color[4];
};
static_assert(sizeof(RectInstance) == 32);

// Push constants of the video-interface pass; the layout matches VideoInterfaceCB.
struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
};
static_assert(sizeof(VideoInterfaceCB) == 20);

// A compute pipeline, its layout, and the storage-buffer set it binds at index 0.
struct ComputePass {
    std::unique_ptr<velt::RenderPipelineLayout> layout;
    std::unique_ptr<velt::RenderPipeline> pipeline;
    uint32_t bindingCount = 0;
    uint32_t writable = 0;

    std::unique_ptr<velt::RenderDescriptorSet> createSet(velt::RenderDevice *device) const;
};

class ShaderLibrary {
public:
    enum class VIFilter : uint32_t { Nearest, Linear };

    ShaderLibrary(bool usesHDR, bool usesHardwareResolve) : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

    // False when a pipeline could not be made. Render-target pipelines are made for the
    // library's multisampling.
    bool setupCommonShaders(velt::RenderInterface *renderInterface, velt::RenderDevice *device);

    // Format of colour render targets.
    velt::RenderFormat colorBufferFormat() const {
        return usesHDR ? velt::RenderFormat::R16G16B16A16_UNORM : velt::RenderFormat::R8G8B8A8_UNORM;
    }

    // A descriptor set for the VI pass that samples with the filter's sampler.
    std::unique_ptr<velt::RenderDescriptorSet> createVIDescriptorSet(velt::RenderDevice *device, VIFilter filter) const;

    bool usesHDR;
    bool usesHardwareResolve;
    velt::RenderMultisampling multisampling;

    // A compute pipeline without resources that does nothing.
    std::unique_ptr<velt::RenderPipelineLayout> idleLayout;
    std::unique_ptr<velt::RenderPipeline> idlePipeline;

    // Per-vertex work (vertex_pipelines.h): transform, lighting and fog; screen positions
    // the game wrote; world-space positions, normals and velocities.
    ComputePass rspProcess;
    ComputePass rspModify;
    ComputePass rspWorld;

    // Rectangles: the unit quad from the draw data (slot 0) placed and coloured by a
    // RectInstance (slot 1).
    std::unique_ptr<velt::RenderPipelineLayout> rectLayout;
    std::unique_ptr<velt::RenderPipeline> rectPipeline;

    // The VI pass into the swap chain's B8G8R8A8 images, with a sampler per filter.
    std::unique_ptr<velt::RenderSampler> viSamplers[2];
    std::unique_ptr<velt::RenderPipelineLayout> viLayout;
    std::unique_ptr<velt::RenderPipeline> viPipeline;

private:
    bool setupVertexPipelines(velt::RenderDevice *device);
    bool setupRectPipeline(velt::RenderDevice *device);
    bool setupVIPipeline(velt::RenderDevice *device);
};

} // namespace Lumira
