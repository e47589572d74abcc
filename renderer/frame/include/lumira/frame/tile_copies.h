// Tile copies on the workload thread: textures holding a rectangle of a framebuffer's render
// target, made when a pair's operations run, so that draws which loaded that framebuffer
// into TMEM sample what the GPU drew instead of RDRAM. One texture per copy id, grown in
// 32-pixel steps and never shrunk; copy ids are reused from frame to frame, so the set of
// textures stays as large as the most copies one frame made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "lumira/frame/render_target.h"
#include "lumira/frame/render_worker.h"
#include "lumira/workload/workload.h"

namespace Lumira {

struct TileCopy {
    std::unique_ptr<velt::RenderTexture> texture;
    uint32_t allocatedWidth = 0;
    uint32_t allocatedHeight = 0;
    uint32_t address = 0;
    // The copied rectangle in the source target's pixels.
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Nothing to copy this workload: its framebuffer has no target.
    bool invalid = true;
};

class TileCopies {
public:
    // Sizes the textures every tile copy of the workload needs; records nothing but the
    // layout of new textures. The source targets must be sized already.
    void setup(RenderWorker *worker, const Workload &workload, uint32_t pairCount, RenderTargetManager &targets);
    // Records the copies of one pair's operations out of their source targets.
    void record(velt::RenderCommandList &list, const FramebufferPair &pair, RenderTargetManager &targets);
    // The texture of a copy id set up for this workload, or null.
    velt::RenderTexture *texture(uint64_t copyId) const;
    const std::map<uint64_t, TileCopy> &entries() const { return copies; }
    void clear() { copies.clear(); }

private:
    void setupCopy(RenderWorker *worker, const FramebufferOperation &operation, RenderTargetManager &targets);

    std::map<uint64_t, TileCopy> copies;
};

} // namespace Lumira
