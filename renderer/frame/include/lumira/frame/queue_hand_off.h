// The display-list side's way out: finished workloads go into the workload queue and
// screen updates into the present queue. Called on the graphics thread only.
#pragma once

#include <functional>

#include "lumira/displaylist/state.h"
#include "lumira/frame/present_queue.h"
#include "lumira/frame/workload_queue.h"

namespace Lumira {

class QueueHandOff final : public FrameOutput {
public:
    QueueHandOff(WorkloadQueue *workloadQueue, PresentQueue *presentQueue)
        : workloadQueue(workloadQueue), presentQueue(presentQueue) {}

    Workload &writeWorkload() override { return workloadQueue->writeWorkload(); }
    bool publishWorkload() override {
        if (beforePublish) {
            beforePublish(workloadQueue->writeWorkload());
        }
        return workloadQueue->advanceWriteCursor();
    }
    void publishScreen(const VI &vi, uint64_t presentId, uint64_t workloadId) override {
        PresentRequest &request = presentQueue->writeRequest();
        request = PresentRequest();
        request.vi = vi;
        request.presentId = presentId;
        request.workloadId = workloadId;
        presentQueue->advanceWriteCursor();
    }

    // Sees each filled workload on the graphics thread before it goes to the workload queue.
    std::function<void(const Workload &)> beforePublish;

private:
    WorkloadQueue *workloadQueue;
    PresentQueue *presentQueue;
};

} // namespace Lumira
