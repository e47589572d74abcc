// The renderer's built-in pipelines from shaders compiled into the program. This holds the
// pipelines the frame pipeline's spine needs; the rasteriser's pipelines join it with the
// shader cache.
#pragma once

#include <memory>

#include "velt/render_interface.h"

namespace Lumira {

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool usesHardwareResolve) : usesHDR(usesHDR), usesHardwareResolve(usesHardwareResolve) {}

    // False when a pipeline could not be made.
    bool setupCommonShaders(velt::RenderInterface *renderInterface, velt::RenderDevice *device);

    bool usesHDR;
    bool usesHardwareResolve;

    // A compute pipeline without resources that does nothing.
    std::unique_ptr<velt::RenderPipelineLayout> idleLayout;
    std::unique_ptr<velt::RenderPipeline> idlePipeline;
};

} // namespace Lumira
