/*
 * Connects the emulated console to the renderer threads. Frames go out as stamped workloads and
 * screen updates as present requests. SP and DP interrupts are raised in the console's MI register
 * through a callback.
 */
#include "lumira/frame/state.h"

#include "lumira/frame/present_queue.h"
#include "lumira/frame/workload_queue.h"

namespace Lumira {

namespace {

constexpr uint32_t MISPInterrupt = 0x01;
constexpr uint32_t MIDPInterrupt = 0x20;

} // namespace

State::State(uint8_t *rdram, uint32_t *miInterrupt, void (*checkInterrupts)())
    : rdram(rdram), miInterrupt(miInterrupt), checkInterrupts(checkInterrupts) {}

void State::setup(const External &external) {
    ext = external;
}

void State::submitFrame() {
    Workload &workload = ext.workloadQueue->writeWorkload();
    // Workload ids only grow, and each workload carries the latest present id at submit time.
    workload.id = ++workloadCounter;
    workload.presentId = presentCounter;
    workload.repeat = false;
    // A true result means a new write slot is current, and it is reset for the next frame.
    if (ext.workloadQueue->advanceWriteCursor()) {
        ext.workloadQueue->writeWorkload().reset();
    }
}

void State::updateScreen(const VI &vi) {
    // The same VI with no new workload sends nothing, except before the first present.
    if (vi == lastScreenVI && workloadCounter == lastScreenWorkload && presentCounter != 0) {
        return;
    }
    lastScreenVI = vi;
    lastScreenWorkload = workloadCounter;
    PresentRequest &request = ext.presentQueue->writeRequest();
    request = PresentRequest();
    request.vi = vi;
    request.presentId = ++presentCounter;
    request.workloadId = workloadCounter;
    ext.presentQueue->advanceWriteCursor();
}

void State::raiseSPInterrupt() {
    *miInterrupt |= MISPInterrupt;
    checkInterrupts();
}

void State::raiseDPInterrupt() {
    *miInterrupt |= MIDPInterrupt;
    checkInterrupts();
}

} // namespace Lumira
