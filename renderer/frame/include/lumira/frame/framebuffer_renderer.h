// Turns a finished workload into GPU work on the workload thread: uploads its draw data and
// replays each framebuffer pair's draw calls into the render target of its colour image.
// Records into the worker's open command list; never begins, ends or submits it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
    bool uploadDrawData(RenderWorker *worker, const Workload &workload);
    void recordFramebufferPair(RenderWorker *worker, const FramebufferPair &pair, RenderTarget &target,
                               const ShaderLibrary &library, int32_t &drawCallsLeft);

    std::unique_ptr<velt::RenderBuffer> positionBuffer;
    uint64_t positionCapacity = 0;
    std::string failureMessage;
};

} // namespace Lumira
