/*
 * Copies color framebuffers rendered on the GPU back into console RDRAM. collect merges the
 * workload's framebuffer pairs into one Readback per color buffer, with the rows drawn. For each
 * readback, queue records a compute pass that packs the target's pixels into 32-bit words, then a
 * copy of those words into a host readback buffer. Once those commands have run, write maps each
 * buffer and stores its words through writeConsoleWords. Entries and buffers in readbacks survive
 * between frames; queued counts the live ones and write resets it.
 */
#include "lumira/frame/rdram_transfer.h"

#include <algorithm>
#include <cstring>

namespace Lumira {

namespace {

const uint32_t ReadColorShader[] =
#include "fb_read_color.comp.inc"
    ;

// Threads per compute group; record dispatches words / 64 groups, rounded up.
constexpr uint32_t GroupSize = 64;

// Stores the low 16 bits of value; the XOR with 2 puts a halfword for address 0 in bytes 2–3 of
// its word and one for address 2 in bytes 0–1.
void putHalf(uint8_t *rdram, uint32_t address, uint32_t value) {
    const auto half = uint16_t(value);
    std::memcpy(rdram + (address ^ 2), &half, sizeof(half));
}

// A 32-bit pixel (siz 3) takes one word each, 16-bit pixels go two per word rounded up, so 5
// pixels need 3 words.
uint32_t wordCount(uint64_t pixels, uint8_t siz) {
    return uint32_t(siz == 3 ? pixels : (pixels + 1) / 2);
}

} // namespace

// Returns the bytes written. Any siz but 2 or 3, or a start past rdramSize, writes nothing; a run
// that reaches the end of RDRAM is cut there.
size_t writeConsoleWords(const uint32_t *words, size_t pixels, uint8_t siz, uint8_t *rdram, uint32_t rdramSize,
                         uint32_t address) {
    if (siz != 2 && siz != 3) {
        return 0;
    }
    const uint32_t pixelBytes = siz == 3 ? 4 : 2;
    // Console pixels are naturally aligned: a start that is not loses its partial bytes
    // rather than writing across a neighbour.
    address &= ~(pixelBytes - 1);
    if (address >= rdramSize) {
        return 0;
    }
    // Example: 16-bit pixels at 0x7FFFFC with rdramSize 0x800000 leave room for 2 pixels, however
    // many are asked for.
    const size_t count = std::min<size_t>(pixels, (rdramSize - address) / pixelBytes);
    if (siz == 3 || (address & 2) == 0) {
        // Whole words as they are; a 16-bit pixel left over is the high half of its word.
        const size_t bytes = count * pixelBytes;
        // With 3 16-bit pixels bytes is 6: 4 bytes are copied here and the third pixel is written
        // below.
        std::memcpy(rdram + address, words, bytes & ~size_t(3));
        if ((bytes & 3) != 0) {
            putHalf(rdram, address + uint32_t(bytes) - 2, words[bytes / 4] >> 16);
        }
        return bytes;
    }
    // 16-bit pixels starting halfway into a word: one at a time.
    for (size_t i = 0; i < count; i++) {
        // Pixel i comes from word i / 2, the high half for even i and the low half for odd i.
        const uint32_t word = words[i / 2];
        putHalf(rdram, address + uint32_t(i) * 2, (i & 1) != 0 ? word : word >> 16);
    }
    return count * 2;
}

RDRAMTransfer::RDRAMTransfer(velt::RenderDevice *device) : device(device) {
    setLayout.begin();
    setLayout.addTexture(0);
    setLayout.addReadWriteStructuredBuffer(1);
    setLayout.end();
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addPushConstant(0, 0, sizeof(FbCommonCB), velt::RenderShaderStageFlag::COMPUTE);
    layoutBuilder.addDescriptorSet(setLayout);
    layout = device->createPipelineLayout(layoutBuilder.end());
    shader = device->createShader(ReadColorShader, sizeof(ReadColorShader), "main", velt::RenderShaderFormat::SPIRV);
    // If either is missing, pipeline stays null and queue drops every readback.
    if (layout != nullptr && shader != nullptr) {
        pipeline = device->createComputePipeline({layout.get(), shader.get(), nullptr, 0});
    }
}

void RDRAMTransfer::collect(const Workload &workload, RenderTargetManager &targets) {
    queued = 0;
    for (uint32_t i = 0; i < workload.fbPairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        if (pair.drawColorRect.isEmpty() || (pair.colorPixelSize != 2 && pair.colorPixelSize != 3)) {
            continue;
        }
        const RenderTarget *target = targets.find({pair.colorAddress, pair.colorWidth, pair.colorPixelSize});
        if (target == nullptr || target->isEmpty() || target->width < pair.colorWidth) {
            continue;
        }
        // The two values are used as a half-open range; rows 200..300 on a 240-row target clamp to
        // 200..240.
        const uint32_t rowStart = uint32_t(std::clamp(pair.drawColorRect.top(false), 0, int32_t(target->height)));
        const uint32_t rowEnd = uint32_t(std::clamp(pair.drawColorRect.bottom(true), 0, int32_t(target->height)));
        if (rowStart >= rowEnd || pair.colorWidth == 0) {
            continue;
        }
        // A framebuffer drawn by several pairs is read once, after its last pair, over the
        // rows all of them drew.
        const auto end = readbacks.begin() + ptrdiff_t(queued);
        const auto earlier = std::find_if(readbacks.begin(), end, [&](const Readback &r) {
            return r.address == pair.colorAddress && r.width == pair.colorWidth && r.siz == pair.colorPixelSize;
        });
        uint32_t start = rowStart, stop = rowEnd;
        if (earlier != end) {
            // The merged range spans from the lowest to the highest row, so rows neither pair drew
            // are read too.
            start = std::min(start, earlier->rowStart);
            stop = std::max(stop, earlier->rowEnd);
            // Moving the earlier entry to the end of the queued range and dropping it puts the
            // merged entry after anything queued since: pairs A rows 0..10, B, A rows 20..30 give
            // [B, A rows 0..30].
            std::rotate(earlier, earlier + 1, end);
            queued--;
        }
        // Entries past queued keep their buffers for reuse; the vector only grows.
        if (queued == readbacks.size()) {
            readbacks.emplace_back();
        }
        Readback &readback = readbacks[queued++];
        readback.address = pair.colorAddress;
        readback.width = pair.colorWidth;
        readback.siz = pair.colorPixelSize;
        readback.rowStart = start;
        readback.rowEnd = stop;
    }
}

bool RDRAMTransfer::reserve(Readback &readback, uint64_t bytes) {
    if (readback.capacity >= bytes && readback.set != nullptr) {
        return true;
    }
    // Zeroed first so that a failed creation below makes the next call retry instead of trusting
    // the old capacity.
    readback.capacity = 0;
    readback.words = device->createBuffer(velt::RenderBufferDesc::DefaultBuffer(
        bytes, velt::RenderBufferFlag::STORAGE | velt::RenderBufferFlag::UNORDERED_ACCESS));
    readback.buffer = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(bytes));
    readback.set = device->createDescriptorSet(setLayout.getDesc());
    if (readback.words == nullptr || readback.buffer == nullptr || readback.set == nullptr) {
        return false;
    }
    readback.capacity = bytes;
    return true;
}

// Example: 320 pixels by 10 rows at siz 2 make 1600 words, 25 groups and a 6400-byte copy.
void RDRAMTransfer::record(velt::RenderCommandList &list, Readback &readback, RenderTarget &target) {
    const uint32_t rows = readback.rowEnd - readback.rowStart;
    const uint32_t words = wordCount(uint64_t(readback.width) * rows, readback.siz);
    const velt::RenderBufferStructuredView view = {4, 0};
    readback.set->setTexture(0, target.texture.get(), velt::RenderTextureLayout::SHADER_READ);
    readback.set->setBuffer(1, readback.words.get(), readback.capacity, &view);
    // A multisampled target is resolved first so the texture the shader reads holds what was
    // drawn.
    target.resolve(list);
    const velt::RenderTextureBarrier toRead = {target.texture.get(), velt::RenderTextureLayout::SHADER_READ};
    velt::RenderBufferBarrier toWrite = {readback.words.get(), velt::RenderBufferAccess::WRITE};
    list.barriers(velt::RenderBarrierStage::COMPUTE, &toWrite, 1, &toRead, 1);
    const FbCommonCB constants = {{0, readback.rowStart}, {readback.width, rows}, 0, readback.siz, 0, 0, 0};
    list.setPipeline(pipeline.get());
    list.setComputePipelineLayout(layout.get());
    list.setComputePushConstants(0, &constants);
    list.setComputeDescriptorSet(readback.set.get(), 0);
    list.dispatch((words + GroupSize - 1) / GroupSize, 1, 1);
    velt::RenderBufferBarrier toCopy = {readback.words.get(), velt::RenderBufferAccess::READ};
    // The shader's writes must be finished before the copy reads them.
    list.barriers(velt::RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
    list.copyBufferRegion({readback.buffer.get(), 0}, {readback.words.get(), 0}, uint64_t(words) * 4);
}

// The readback buffers hold data only after the worker's command list has run and completed, so
// write must come after that.
void RDRAMTransfer::queue(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets) {
    collect(workload, targets);
    for (size_t i = 0; i < queued; i++) {
        Readback &readback = readbacks[i];
        RenderTarget *target = targets.find({readback.address, readback.width, readback.siz});
        const uint64_t pixels = uint64_t(readback.width) * (readback.rowEnd - readback.rowStart);
        if (pipeline == nullptr || target == nullptr || !reserve(readback, uint64_t(wordCount(pixels, readback.siz)) * 4)) {
            // An empty row range makes write skip this readback.
            readback.rowEnd = readback.rowStart;
            continue;
        }
        record(*worker->commandList, readback, *target);
    }
}

size_t RDRAMTransfer::write(uint8_t *rdram, uint32_t rdramSize) {
    size_t written = 0;
    for (size_t i = 0; i < queued; i++) {
        Readback &readback = readbacks[i];
        const size_t pixels = size_t(readback.width) * (readback.rowEnd - readback.rowStart);
        const uint64_t rowAddress =
            uint64_t(readback.address) + uint64_t(readback.rowStart) * Framebuffer::rowBytes(readback.width, readback.siz);
        if (pixels == 0 || rowAddress >= rdramSize) {
            continue;
        }
        const auto *words = static_cast<const uint32_t *>(readback.buffer->map());
        written += writeConsoleWords(words, pixels, readback.siz, rdram, rdramSize, uint32_t(rowAddress));
        readback.buffer->unmap();
    }
    // Clearing queued makes a second call write nothing until queue runs again.
    queued = 0;
    return written;
}

} // namespace Lumira
