/*
 * Holds the state of display-list processing over emulated RDRAM: bounds-checked pointers into it,
 * a stack of return cursors for nested list calls, and the draw call built from the current RDP
 * and RSP state. setup binds the frame output and interpreter, gives the RDP the interpreter's GBI
 * and resets. setupDrawCall captures state into the draw call, and flushAttributes closes it into
 * the current framebuffer pair. A full sync flushes, submits the workload to the output and drops
 * extended GBI state. failFrame marks the walk as failed, and endFailedFrame then forces that sync
 * and a DP interrupt.
 */
#include "lumira/displaylist/state.h"

#include <cstdio>

#include "lumira/displaylist/interpreter.h"

namespace Lumira {

namespace {

// Bits ORed into *miInterrupt before checkInterrupts is called.
constexpr uint32_t MISPInterrupt = 0x01;
constexpr uint32_t MIDPInterrupt = 0x20;

} // namespace

State::State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterrupt, void (*checkInterrupts)())
    : rdram(rdram), rdramSize(rdramSize), miInterrupt(miInterrupt), checkInterrupts(checkInterrupts) {}

void State::setup(FrameOutput *frameOutput, Interpreter *listInterpreter) {
    output = frameOutput;
    interpreter = listInterpreter;
    // With no interpreter the GBI link is skipped, but reset still runs.
    if (interpreter != nullptr) {
        interpreter->setState(this);
        rdp.setGBI(interpreter->gbiManager.getRDPGBI());
    }
    reset();
}

void State::reset() {
    displayListStack.clear();
    walkFailed = false;
    rdp.reset();
    drawCall = DrawCall();
    // New draws index after the triangles and faces the workload already holds; with no output
    // bound, reset does not call workload() and uses 0.
    drawCall.firstTriangle = output == nullptr ? 0 : workload().drawData.triangleCount();
    drawCall.firstFace = output == nullptr ? 0 : workload().drawData.faceCount();
    texture = RSP::Texture();
    // Every change bit is set, so the first flushAttributesIfChanged after a reset flushes.
    changes = DrawAttributeChanges(0xFFFFFFFFu);
}

uint8_t *State::rdramPointer(uint32_t address, uint32_t size) const {
    // address is checked first, so address + size is never computed and cannot wrap. With
    // rdramSize 0x100000, address 0xFFFFC and size 8: 8 > 4, so the result is null.
    if (address > rdramSize || size > rdramSize - address) {
        return nullptr;
    }
    return rdram + address;
}

bool State::holdsCommands(const DisplayList *cursor, uint32_t count) const {
    const auto start = reinterpret_cast<uintptr_t>(rdram);
    const auto at = reinterpret_cast<uintptr_t>(cursor);
    // The cursor must lie inside rdram, sit a whole number of commands past its base, and leave
    // room for count commands; the product is taken in 64 bits so a large count cannot wrap.
    return at >= start && (at - start) % sizeof(DisplayList) == 0 &&
           (at - start) <= rdramSize && uint64_t(count) * sizeof(DisplayList) <= rdramSize - (at - start);
}

void State::jumpTo(DisplayList **cursor, uint32_t address) {
    uint8_t *target = rdramPointer(address, sizeof(DisplayList));
    if (target == nullptr) {
        char message[96];
        std::snprintf(message, sizeof(message), "display list jumps to 0x%08X, outside emulated memory", address);
        // The frame fails and the cursor is set to null.
        failFrame(message);
        *cursor = nullptr;
        return;
    }
    *cursor = reinterpret_cast<DisplayList *>(target) - 1;
}

void State::failFrame(const std::string &message) {
    // Only the first failure of a walk is printed. The workload keeps its first message across
    // walks, because it is written only while empty.
    if (!walkFailed) {
        std::fprintf(stderr, "Display list at 0x%08X stopped: %s\n", displayListAddress, message.c_str());
        Workload &current = workload();
        if (current.failure.empty()) {
            current.failure = message;
        }
    }
    walkFailed = true;
}

void State::pushDisplayList(DisplayList *cursor) {
    // At the depth limit the push is dropped and the frame fails, so the stack does not grow.
    if (displayListStack.size() >= MaxDisplayListDepth) {
        failFrame("display-list calls nest deeper than 1024 levels");
        return;
    }
    displayListStack.push_back(cursor);
}

DisplayList *State::popDisplayList() {
    // Popping an empty stack returns null rather than failing.
    if (displayListStack.empty()) {
        return nullptr;
    }
    DisplayList *cursor = displayListStack.back();
    displayListStack.pop_back();
    return cursor;
}

void State::flushAttributes() {
    Workload &current = workload();
    // A draw with no triangles and no faces is not recorded, but the range reset below still runs.
    if (drawCall.triangleCount > 0 || drawCall.faceCount > 0) {
        FramebufferPair &pair = currentFramebufferPair();
        pair.addDrawCall(drawCall);
        current.drawCallCount++;
        // The lights the draw used, for estimating one light of its projection.
        if (rsp.numLights > 0) {
            LightAccumulator &lights = pair.lastProjection().lightAccumulator;
            const bool pointLights = rsp.pointLighting && (drawCall.geometryMode & RSP::GeometryPointLighting) != 0;
            for (uint32_t i = 0; i < rsp.numLights; i++) {
                lights.addDirectionalLight(rsp.lights[i], pointLights);
            }
            // The ambient light sits at index numLights, after the directional lights.
            lights.addAmbientLight(rsp.lights[rsp.numLights]);
        }
    }
    drawCall.firstTriangle = current.drawData.triangleCount();
    drawCall.triangleCount = 0;
    drawCall.firstFace = current.drawData.faceCount();
    drawCall.faceCount = 0;
    // Sentinels: the first recorded vertex or texcoord replaces them, since min starts at its
    // maximum and max at its minimum.
    drawCall.minWorldIndex = UINT16_MAX;
    drawCall.maxWorldIndex = 0;
    drawCall.texcoordMin.fill({INT32_MAX, INT32_MAX});
    drawCall.texcoordMax.fill({INT32_MIN, INT32_MIN});
}

bool State::flushAttributesIfChanged() {
    if (!changes.any()) {
        return false;
    }
    flushAttributes();
    return true;
}

void State::setupDrawCall() {
    drawCall.otherModeLow = rdp.otherMode.low;
    drawCall.otherModeHigh = rdp.otherMode.high;
    drawCall.combine = rdp.combine();
    drawCall.fillColor = rdp.fillColor();
    drawCall.primColor = rdp.primColor();
    drawCall.envColor = rdp.envColor();
    drawCall.blendColor = rdp.blendColor();
    drawCall.fogColor = rdp.fogColor();
    drawCall.scissor = rdp.scissor();
    drawCall.scissorMode = rdp.scissorMode();
    drawCall.geometryMode = rsp.geometryMode();
    drawCall.cullBothMask = rsp.cullBothMask;
    drawCall.shadingSmoothMask = rsp.shadingSmoothMask;
    drawCall.noN = rsp.noN;
    drawCall.vertexTestZMode = rsp.vertexTestZMode;
    drawCall.vertexTestZIndex = rsp.vertexTestZIndex;
    rdp.recordDrawTiles(drawCall);
    // After the snapshot, flushAttributesIfChanged returns false until a change is recorded again.
    changes = DrawAttributeChanges();
}

FramebufferPair &State::currentFramebufferPair() {
    Workload &current = workload();
    // A draw made with no pair open creates one from the current color image and depth address.
    if (current.fbPairCount == 0) {
        const RDP::ColorImage &image = rdp.colorImage;
        current.addFramebufferPair(image.address, image.fmt, image.siz, image.width, rdp.depthImageAddress);
    }
    return current.currentFramebufferPair();
}

void State::fullSync() {
    // The flush comes before submitFrame, so the last draw is part of the submitted workload.
    flushAttributes();
    rdp.applyPendingLoads();
    submitFrame();
    disableExtendedGBI();
    rdp.resetExtended();
    rsp.resetExtended();
    extended = Extended();
    extendedAddressing = false;
}

void State::enableExtendedGBI(uint8_t opCode) {
    if (interpreter != nullptr) {
        interpreter->extendedOpCode = opCode;
    }
}

void State::submitFrame() {
    closeFramebufferPair(uint32_t(PairEndReason::FrameSubmitted));
    finishFramebufferTracking();
    Workload &current = workload();
    // Pre-increment, so the first workload gets id 1.
    current.id = ++workloadCounter;
    current.submissionFrame = current.id;
    current.presentId = presentCounter;
    current.repeat = false;
    // A fixed rate from the extended state wins; MeasuredFrameRate selects the rate measured from
    // VI history.
    current.gameRate = extended.frameRate != Extended::MeasuredFrameRate ? extended.frameRate : viHistory.frameRate();
    current.extendedRenderFactor = extended.scale;
    current.drawData.texcoordWrap = extended.pair;
    // The workload is reset and the RDP restarted only when the output accepts it.
    if (output->publishWorkload()) {
        workload().reset();
        rdp.startWorkload();
    }
    // The next workload starts with a pair of its own.
    rdp.colorImageChanged = true;
    // The draw ranges restart at 0 for the next workload.
    drawCall.firstTriangle = 0;
    drawCall.triangleCount = 0;
    drawCall.firstFace = 0;
    drawCall.faceCount = 0;
    changes = DrawAttributeChanges(0xFFFFFFFFu);
}

void State::updateScreen(const VI &vi) {
    // The game's frame rate: how many VI updates a shown image lasts.
    if (vi.visible()) {
        // A changed visible VI pushes how many updates the previous one lasted. For example, a VI
        // seen and then repeated twice pushes 3.
        if (vi != lastScreenVI) {
            viHistory.push(vi, uint32_t(vi.outputSize().width));
            viHistory.pushFrameDuration(unchangedVICount + 1);
            unchangedVICount = 0;
        } else {
            unchangedVICount++;
        }
    }
    // Nothing is published when neither the VI nor the workload changed, except before the first
    // present (presentCounter 0).
    if (vi == lastScreenVI && workloadCounter == lastScreenWorkload && presentCounter != 0) {
        return;
    }
    lastScreenVI = vi;
    lastScreenWorkload = workloadCounter;
    output->publishScreen(vi, ++presentCounter, workloadCounter);
}

void State::endFailedFrame() {
    if (!walkFailed) {
        return;
    }
    // Submits the partial workload and raises the DP interrupt as a sync would; walkFailed is
    // cleared only afterwards.
    fullSync();
    raiseDPInterrupt();
    walkFailed = false;
}

void State::raiseSPInterrupt() {
    *miInterrupt |= MISPInterrupt;
    // checkInterrupts is called after the bit is set, so it sees the new bit.
    checkInterrupts();
}

void State::raiseDPInterrupt() {
    *miInterrupt |= MIDPInterrupt;
    checkInterrupts();
}

} // namespace Lumira
