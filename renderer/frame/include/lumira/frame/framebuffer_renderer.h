// Turns a finished workload into GPU work on the workload thread: uploads its draw data and
// replays each framebuffer pair's draw calls into the render target of its colour image.
// Records into the worker's open command list; never begins, ends or submits it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumira/frame/render_instructions.h"
#include "lumira/frame/render_target.h"
#include "lumira/frame/render_worker.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/workload/workload.h"

namespace Lumira {

class FramebufferRenderer {
public:
    // Tallest colour image a pair may reach.
    static constexpr uint32_t MaxFramebufferHeight = 2048;

    // False, with the reason in failure(), when the frame could not be recorded.
    bool recordWorkload(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                        const ShaderLibrary &library);
    const std::string &failure() const { return failureMessage; }

private:
    // Consecutive rectangles of one pair under one scissor: one instanced draw.
    struct RectBatch {
        uint32_t pairIndex;
        PixelRect scissor;
        uint32_t firstVertex;
        uint32_t firstInstance;
        uint32_t instanceCount;
    };

    struct UploadBuffer {
        std::unique_ptr<velt::RenderBuffer> buffer;
        uint64_t capacity = 0;
    };

    void collectRectangles(const Workload &workload, uint32_t pairCount, RenderTargetManager &targets);
    // Grows the buffer when needed and copies the bytes in; false with a message on failure.
    bool upload(RenderWorker *worker, UploadBuffer &target, const void *data, uint64_t size, const char *what);
    void recordBatches(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                       const ShaderLibrary &library);

    UploadBuffer positions;
    UploadBuffer instanceData;
    std::vector<RectInstance> instances;
    std::vector<RectBatch> batches;
    std::string failureMessage;
};

} // namespace Lumira
