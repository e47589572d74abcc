// Turns a finished workload into GPU work on the workload thread: uploads its draw data,
// runs the vertex passes over its vertices, and replays each framebuffer pair's draw calls
// (rectangles and triangles, in the order recorded) into the render target of its colour
// image. Records into the worker's open command list; never begins, ends or submits it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumira/frame/draw_data_buffers.h"
#include "lumira/frame/draw_textures.h"
#include "lumira/frame/render_instructions.h"
#include "lumira/frame/render_target.h"
#include "lumira/frame/render_worker.h"
#include "lumira/frame/rsp_processor.h"
#include "lumira/shaders/raster_shader_cache.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/workload/workload.h"

namespace Lumira {

class FramebufferRenderer {
public:
    // Tallest colour image a pair may reach.
    static constexpr uint32_t MaxFramebufferHeight = 2048;

    // False, with the reason in failure(), when the frame could not be recorded. Triangles
    // draw with the specialised pipeline of their state when it exists (else it is asked
    // for) or an uber pipeline; without a raster cache, or before its uber pipelines
    // exist, they are left out, as are one- and two-cycle rectangles. With a texture cache,
    // the workload's textures are uploaded through it and its draws sample them. The
    // vertex passes place the vertices at the blend's weights.
    bool recordWorkload(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                        const ShaderLibrary &library, RasterShaderCache *rasterCache = nullptr,
                        TextureCache *textureCache = nullptr, const FrameBlend &blend = {});
    const std::string &failure() const { return failureMessage; }

    // What the vertex passes wrote for the last workload recorded.
    OutputBuffers &vertexOutputs() { return outputs; }

private:
    enum class DrawKind : uint8_t { Rectangles, Faces, RasterRectangle };

    // One draw in recorded order: consecutive fill or copy rectangles of one pair under one
    // scissor as one instanced draw, the faces of one triangle draw call, or a one- or
    // two-cycle rectangle through the raster pipelines.
    struct DrawItem {
        DrawKind kind;
        uint32_t pairIndex;
        PixelRect scissor;
        uint32_t first;         // first vertex (rectangles) or first index (faces)
        uint32_t count;         // instances (fill and copy rectangles), indices or vertices
        uint32_t firstInstance; // fill and copy rectangles: first instance; else the per-draw entry
        const velt::RenderPipeline *pipeline;
    };

    void collectDraws(const Workload &workload, uint32_t pairCount, RenderTargetManager &targets,
                      RasterShaderCache *rasterCache, bool usesHDR);
    void addRasterDraw(DrawKind kind, uint32_t pairIndex, const PixelRect &scissor, const DrawCall &call,
                       uint32_t first, uint32_t count, RasterShaderCache &rasterCache, bool usesHDR,
                       const Workload &workload);
    // Screen positions, texture coordinates and colours of a rectangle's two triangles.
    void addRectangleVertices(const DrawCall &call, const DrawData &data);
    bool setupRaster(RenderWorker *worker, const RasterShaderUber &uber);
    void bindRaster(velt::RenderCommandList &list, const RasterShaderUber &uber);
    bool uploadDrawData(RenderWorker *worker, const Workload &workload);
    void recordDraws(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                     const ShaderLibrary &library, const RasterShaderUber *uber);

    GrowableBuffer positions;
    GrowableBuffer instanceData;
    GrowableBuffer renderParamsBuffer;
    GrowableBuffer rdpParamsBuffer;
    DrawDataBuffers drawData;
    OutputBuffers outputs;
    std::unique_ptr<RSPProcessor> processor;
    FrameBlend frameBlend;
    const RasterShaderUber *setUber = nullptr;
    std::unique_ptr<velt::RenderDescriptorSet> frameSet;
    std::unique_ptr<velt::RenderDescriptorSet> textureSet;
    DrawTextures textures;
    GrowableBuffer rectPositionBuffer;
    GrowableBuffer rectTexcoordBuffer;
    GrowableBuffer rectColorBuffer;
    std::vector<float> rectPositions;
    std::vector<float> rectTexcoords;
    std::vector<float> rectColors;
    std::vector<RectInstance> instances;
    std::vector<RenderParams> renderParams;
    std::vector<RDPParams> rdpParams;
    std::vector<DrawItem> draws;
    std::string failureMessage;
};

} // namespace Lumira
