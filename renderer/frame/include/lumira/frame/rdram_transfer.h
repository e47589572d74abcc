// Rendering to RAM: after a workload's draws, the rows each framebuffer pair drew are read
// back from its colour target and written into RDRAM in the console's pixel format, so that
// the game's CPU and later loads read what the GPU drew. Writes stop at the end of the
// committed memory. Workload thread only; the read-back buffers are kept and reused.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumira/frame/render_target.h"
#include "lumira/frame/render_worker.h"
#include "lumira/workload/framebuffer_manager.h"
#include "lumira/workload/workload.h"

namespace Lumira {

// Writes rows of RGBA8 pixels (rowWidth pixels each) into RDRAM held as 32-bit words in
// host order, at address and on, as 16-bit (siz 2: RGBA 5-5-5-1) or 32-bit (siz 3: RGBA
// 8-8-8-8) console pixels; other sizes write nothing. Pixels that would land past rdramSize
// are dropped. Returns the bytes written.
size_t writeColorRows(const uint32_t *pixels, uint32_t rowWidth, uint32_t rows, uint8_t siz, uint8_t *rdram,
                      uint32_t rdramSize, uint32_t address);

class RDRAMTransfer {
public:
    // Records the read-back of the rows every pair of the workload drew, once per
    // framebuffer, into buffers of its own. Call after the draws, before execution.
    void queue(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets);
    // After the worker executed and waited: writes the read-back rows into RDRAM. Returns
    // the bytes written.
    size_t write(uint8_t *rdram, uint32_t rdramSize);

private:
    struct Readback {
        uint32_t address = 0;
        uint32_t width = 0;
        uint8_t siz = 0;
        uint32_t rowStart = 0;
        uint32_t rowEnd = 0;
        std::unique_ptr<velt::RenderBuffer> buffer;
        uint64_t capacity = 0;
    };

    std::vector<Readback> readbacks;
    size_t queued = 0;
};

} // namespace Lumira
