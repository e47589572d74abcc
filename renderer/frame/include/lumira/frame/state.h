// The display-list side's hand-off of frames: it stamps the workload being built and the
// present requests of screen updates, publishes them into the two queues and raises the
// console's interrupts. Runs on the graphics thread only, so it has no lock of its own.
#pragma once

#include <cstdint>

#include "lumira/frame/vi.h"

namespace Lumira {

class PresentQueue;
class WorkloadQueue;

class State {
public:
    struct External {
        WorkloadQueue *workloadQueue = nullptr;
        PresentQueue *presentQueue = nullptr;
    };

    State(uint8_t *rdram, uint32_t *miInterrupt, void (*checkInterrupts)());

    void setup(const External &external);

    // Finishes the workload being built and publishes it.
    void submitFrame();
    // Publishes a present request when the shown image changed since the last one.
    void updateScreen(const VI &vi);

    // The console's SP (task done) and DP (full synchronisation) interrupts.
    void raiseSPInterrupt();
    void raiseDPInterrupt();

    uint8_t *rdram;
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;

private:
    uint32_t *miInterrupt;
    void (*checkInterrupts)();
    External ext;
    VI lastScreenVI;
    uint64_t lastScreenWorkload = 0;
};

} // namespace Lumira
