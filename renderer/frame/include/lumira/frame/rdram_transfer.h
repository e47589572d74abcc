// Rendering to RAM: after a workload's draws, the rows each framebuffer pair drew are
// converted on the GPU into the console's pixel format (fb_read_color.comp), read back, and
// copied into RDRAM, so that the game's CPU and later loads read what the GPU drew. Writes
// stop at the end of the committed memory. Workload thread only; the buffers and sets are
// kept and reused from frame to frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumira/frame/render_target.h"
#include "lumira/frame/render_worker.h"
#include "lumira/workload/framebuffer_manager.h"
#include "lumira/workload/workload.h"
#include "velt/render_layout_builders.h"

namespace Lumira {

// Push constants of the read-back pass.
struct FbCommonCB {
    uint32_t offset[2];
    uint32_t resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t usesHDR;
};
static_assert(sizeof(FbCommonCB) == 36);

// Copies `pixels` console pixels of pixel size siz (2: 16-bit, 3: 32-bit; others write
// nothing), packed as the pass packs them, into RDRAM (32-bit words in host order) at
// address, dropping those that would land past rdramSize. Returns the bytes written.
size_t writeConsoleWords(const uint32_t *words, size_t pixels, uint8_t siz, uint8_t *rdram, uint32_t rdramSize,
                         uint32_t address);

class RDRAMTransfer {
public:
    explicit RDRAMTransfer(velt::RenderDevice *device);
    bool isReady() const { return pipeline != nullptr; }

    // Records the conversion and read-back of the rows every pair of the workload drew,
    // once per framebuffer. Call after the draws, before execution.
    void queue(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets);
    // After the worker executed and waited: copies the read-back rows into RDRAM. Returns
    // the bytes written.
    size_t write(uint8_t *rdram, uint32_t rdramSize);

private:
    struct Readback {
        uint32_t address = 0;
        uint32_t width = 0;
        uint8_t siz = 0;
        uint32_t rowStart = 0;
        uint32_t rowEnd = 0;
        std::unique_ptr<velt::RenderBuffer> words;
        std::unique_ptr<velt::RenderBuffer> buffer;
        std::unique_ptr<velt::RenderDescriptorSet> set;
        uint64_t capacity = 0;
    };

    void collect(const Workload &workload, RenderTargetManager &targets);
    bool reserve(Readback &readback, uint64_t bytes);
    void record(velt::RenderCommandList &list, Readback &readback, RenderTarget &target);

    velt::RenderDevice *device;
    velt::DescriptorSetLayoutBuilder setLayout;
    std::unique_ptr<velt::RenderPipelineLayout> layout;
    std::unique_ptr<velt::RenderShader> shader;
    std::unique_ptr<velt::RenderPipeline> pipeline;
    std::vector<Readback> readbacks;
    size_t queued = 0;
};

} // namespace Lumira
