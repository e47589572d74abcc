/*
 * Wraps one command queue, command list and fence for a device and runs recorded work to
 * completion. RenderWorkerExecution begins the list on construction; on destruction it ends the
 * list, submits it and waits for it, so work recorded in its scope has finished when the scope
 * ends.
 */
#include "lumira/frame/render_worker.h"

#include <stdexcept>

namespace Lumira {

RenderWorker::RenderWorker(velt::RenderDevice *device, const std::string &name, velt::RenderCommandListType type)
    : device(device), name(name) {
    commandQueue = device->createCommandQueue(type);
    if (commandQueue == nullptr) {
        // If any part cannot be created, the constructor throws instead of leaving a half-built
        // worker.
        throw std::runtime_error("Unable to create the command queue of the render worker " + name + ".");
    }
    commandList = commandQueue->createCommandList();
    commandFence = device->createCommandFence();
    if (commandList == nullptr || commandFence == nullptr) {
        throw std::runtime_error("Unable to create the command list of the render worker " + name + ".");
    }
}

RenderWorker::~RenderWorker() {
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

void RenderWorker::execute() {
    commandQueue->executeCommandList(commandList.get(), commandFence.get());
}

void RenderWorker::wait() {
    commandQueue->waitForCommandFence(commandFence.get());
}

RenderWorkerExecution::RenderWorkerExecution(RenderWorker *worker) : worker(worker) {
    worker->commandList->begin();
}

RenderWorkerExecution::~RenderWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Lumira
