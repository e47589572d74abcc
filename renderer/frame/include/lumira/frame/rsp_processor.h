// Records the vertex passes of a workload on the workload thread: the process pass turns
// the recorded vertices into screen positions, texture coordinates and colours, the modify
// pass applies the screen positions the game wrote, and the world pass writes the
// world-space streams. `bind` covers the vertices added since the last bind of the
// workload; `record` adds the dispatches and their barriers to a command list.
#pragma once

#include <memory>

#include "lumira/frame/draw_data_buffers.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/shaders/vertex_pipelines.h"

namespace Lumira {

class RSPProcessor {
public:
    RSPProcessor(velt::RenderDevice *device, const ShaderLibrary &library);

    void bind(const DrawData &data, DrawDataBuffers &buffers, OutputBuffers &outputs, float prevFrameWeight,
              float curFrameWeight);
    void record(velt::RenderCommandList &list, const ShaderLibrary &library, OutputBuffers &outputs);

    RSPProcessCB process{};
    RSPModifyCB modify{};

private:
    std::unique_ptr<velt::RenderDescriptorSet> processSet;
    std::unique_ptr<velt::RenderDescriptorSet> modifySet;
};

class RSPWorldProcessor {
public:
    RSPWorldProcessor(velt::RenderDevice *device, const ShaderLibrary &library);

    void bind(const DrawData &data, DrawDataBuffers &buffers, OutputBuffers &outputs, float prevFrameWeight,
              float curFrameWeight);
    void record(velt::RenderCommandList &list, const ShaderLibrary &library, OutputBuffers &outputs);

    RSPWorldCB world{};

private:
    std::unique_ptr<velt::RenderDescriptorSet> set;
};

} // namespace Lumira
