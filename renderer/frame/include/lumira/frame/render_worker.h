// A named command queue with one command list and one fence: the unit through which the
// renderer records and submits GPU work outside the per-frame workload.
#pragma once

#include <memory>
#include <string>

#include "velt/render_interface.h"

namespace Lumira {

struct RenderWorker {
    velt::RenderDevice *device = nullptr;
    std::string name;
    std::unique_ptr<velt::RenderCommandQueue> commandQueue;
    std::unique_ptr<velt::RenderCommandList> commandList;
    std::unique_ptr<velt::RenderCommandFence> commandFence;

    RenderWorker(velt::RenderDevice *device, const std::string &name, velt::RenderCommandListType type);
    ~RenderWorker();
    RenderWorker(const RenderWorker &) = delete;
    RenderWorker &operator=(const RenderWorker &) = delete;

    // Submits the command list, signalling the worker's fence.
    void execute();
    // Blocks until the last submission finished.
    void wait();
};

// Begins the worker's list; on leaving the scope ends it, submits and waits.
class RenderWorkerExecution {
public:
    explicit RenderWorkerExecution(RenderWorker *worker);
    ~RenderWorkerExecution();
    RenderWorkerExecution(const RenderWorkerExecution &) = delete;
    RenderWorkerExecution &operator=(const RenderWorkerExecution &) = delete;

private:
    RenderWorker *worker;
};

} // namespace Lumira
