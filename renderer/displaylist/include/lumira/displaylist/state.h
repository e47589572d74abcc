// The display-list side of the renderer: the emulated memory, the geometry and rasteriser
// state, the display-list return stack, the draw call being built and the workload it goes
// into, and the hand-off of finished frames. Runs on the graphics thread only, so it has no
// lock of its own. Every read of emulated memory on behalf of display-list data goes
// through rdramPointer, which refuses what lies outside the committed memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumira/displaylist/display_list.h"
#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/rsp.h"
#include "lumira/workload/draw_call.h"
#include "lumira/workload/framebuffer_manager.h"
#include "lumira/workload/vi.h"
#include "lumira/workload/workload.h"

namespace Lumira {

class Interpreter;

// Where finished frames go: the frame pipeline's queues, or a test's recorder.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // The workload being filled.
    virtual Workload &writeWorkload() = 0;
    // Publishes the filled workload; false when the consumer stopped.
    virtual bool publishWorkload() = 0;
    // Publishes a request to show this VI with the given present and workload ids.
    virtual void publishScreen(const VI &vi, uint64_t presentId, uint64_t workloadId) = 0;
};

class State {
public:
    struct Options {
        bool rectFixRectLR = true;
        // Branch-on-depth commands always branch.
        bool forceBranch = false;
        // Warnings about doubtful commands go into the workload.
        bool developerMode = false;
        // Scaled backgrounds load the filter's extra texel only when the draw filters.
        bool fixBilerpMismatch = true;
    };

    // Limits that keep malformed or hostile display lists from running away.
    static constexpr uint64_t MaxCommandsPerTask = 1u << 22;
    static constexpr size_t MaxDisplayListDepth = 1024;

    State(uint8_t *rdram, uint32_t rdramSize, uint32_t *miInterrupt, void (*checkInterrupts)());

    void setup(FrameOutput *output, Interpreter *interpreter);
    // Before the first command of every task's first list: stacks, draw state, RDP.
    void reset();

    // Host pointer to size bytes at a physical address, or null when any of them lies
    // outside the committed memory.
    uint8_t *rdramPointer(uint32_t address, uint32_t size) const;
    // Whether the command records [cursor, cursor + count) lie in the committed memory.
    bool holdsCommands(const DisplayList *cursor, uint32_t count) const;
    // Moves the cursor so the walk continues at a physical address; fails the frame when
    // the address lies outside the committed memory.
    void jumpTo(DisplayList **cursor, uint32_t address);
    // Stops the walk and records why; the frame still ends and the interrupts are raised.
    void failFrame(const std::string &message);
    bool failed() const { return walkFailed; }

    void pushDisplayList(DisplayList *cursor);
    DisplayList *popDisplayList();

    // Draw calls.
    void markAttributeChanged(DrawAttribute attribute) { changes.set(attribute); }
    void flushAttributes();
    bool flushAttributesIfChanged();
    void setupDrawCall();
    // Closes the current pair (reason: PairEndReason) and ties what it drew to the tracked
    // framebuffers; nothing when it is closed already.
    void closeFramebufferPair(uint32_t reason);
    // A texture load of these bytes: closes the pair when it reads the image being drawn,
    // and a load from a drawn framebuffer becomes a tile copy that its TMEM words name.
    void trackTextureLoad(LoadKind kind, const LoadFootprint &footprint);
    // Hands the tile copies waiting for a pair to the pair just started.
    void movePendingOperations(FramebufferPair &pair);
    // Before each list: forgets framebuffers whose RDRAM the CPU changed since they were
    // drawn, so loads from them read RDRAM again.
    void checkFramebuffersInRAM();
    // End of a frame: hashes what the drawn framebuffers hold in RDRAM, drops tile copies
    // no pair took and the TMEM words' copies, and starts the next frame's copy ids.
    void finishFramebufferTracking();
    FramebufferPair &currentFramebufferPair();
    Workload &workload() { return output->writeWorkload(); }

    // Full synchronisation: the frame's display-list work is done. Also switches the
    // extended commands off and restores what they set.
    void fullSync();
    // The command byte of the extended commands (0: off).
    void enableExtendedGBI(uint8_t opCode);
    void disableExtendedGBI() { enableExtendedGBI(0); }
    // Finishes the workload being built and publishes it.
    void submitFrame();
    // Publishes a present request when the shown image changed since the last one.
    void updateScreen(const VI &vi);
    // After a walk: a frame whose lists failed ends here, as a full sync would end it.
    void endFailedFrame();

    // The console's SP (task done) and DP (full synchronisation) interrupts.
    void raiseSPInterrupt();
    void raiseDPInterrupt();

    uint8_t *rdram;
    uint32_t rdramSize;
    RSP rsp{this};
    RDP rdp{this};
    Interpreter *interpreter = nullptr;
    Options options;
    bool extendedAddressing = false;
    // Values extended commands set for the frame being recorded.
    struct Extended {
        static constexpr uint16_t MeasuredFrameRate = 0xFFFF;
        static constexpr uint8_t RenderToRAMOption = 255;
        uint16_t frameRate = MeasuredFrameRate; // the game's frames per second, or from the VI
        uint8_t renderToRAM = RenderToRAMOption; // else non-zero on, 0 off
        float scale = 1.0f;                      // the workload's render factor
        std::array<float, 2> pair{8092.0f, 8092.0f}; // texture-coordinate wrap periods (s, t)
    };
    Extended extended;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    std::vector<DisplayList *> displayListStack;
    uint32_t storedWord1 = 0;
    uint32_t storedWord2 = 0;
    // The draw call being built and what changed since it was set up.
    DrawCall drawCall;
    // The texture state the current draw call was set up with.
    RSP::Texture texture;
    DrawAttributeChanges changes{0xFFFFFFFFu};
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;
    FramebufferManager framebufferManager;
    std::vector<FramebufferOperation> pendingOperations;
    std::vector<uint32_t> changedFramebuffers;
    bool checkRAMBeforeList = true;

private:
    uint32_t *miInterrupt;
    void (*checkInterrupts)();
    FrameOutput *output = nullptr;
    bool walkFailed = false;
    VI lastScreenVI;
    uint64_t lastScreenWorkload = 0;
    VIHistory viHistory;
    uint32_t unchangedVICount = 0;
};

} // namespace Lumira
