#include "lumira/frame/rdram_transfer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Lumira {

namespace {

// Nearest 5-bit level of each 8-bit channel value.
constexpr std::array<uint8_t, 256> Levels5 = [] {
    std::array<uint8_t, 256> levels{};
    for (uint32_t c = 0; c < 256; c++) {
        levels[c] = uint8_t((c * 31 + 127) / 255);
    }
    return levels;
}();

uint32_t toRGBA16(uint32_t p) {
    return uint32_t(Levels5[p & 0xFF]) << 11 | uint32_t(Levels5[(p >> 8) & 0xFF]) << 6 |
           uint32_t(Levels5[(p >> 16) & 0xFF]) << 1 | p >> 31;
}

void putHalf(uint8_t *rdram, uint32_t address, uint32_t value) {
    const auto half = uint16_t(value);
    std::memcpy(rdram + (address ^ 2), &half, sizeof(half));
}

} // namespace

size_t writeColorRows(const uint32_t *pixels, uint32_t rowWidth, uint32_t rows, uint8_t siz, uint8_t *rdram,
                      uint32_t rdramSize, uint32_t address) {
    if (siz != 2 && siz != 3) {
        return 0;
    }
    const uint32_t pixelBytes = siz == 3 ? 4 : 2;
    // Console pixels are naturally aligned; a framebuffer start that is not drops the
    // partial bytes rather than writing across a neighbour.
    address &= ~(pixelBytes - 1);
    if (address >= rdramSize) {
        return 0;
    }
    const uint64_t total = uint64_t(rowWidth) * rows;
    const uint64_t fit = (uint64_t(rdramSize) - address) / pixelBytes;
    const size_t count = size_t(std::min(total, fit));
    if (siz == 3) {
        // A console word is a host word: R in the top byte.
        auto *out = reinterpret_cast<uint32_t *>(rdram + address);
        for (size_t i = 0; i < count; i++) {
            const uint32_t p = pixels[i];
            out[i] = (p << 24) | ((p & 0xFF00u) << 8) | ((p >> 8) & 0xFF00u) | (p >> 24);
        }
        return count * 4;
    }
    // A console halfword at a lies in host order at a ^ 2; two of them at a word make the
    // host word (first << 16) | second.
    size_t i = 0;
    if ((address & 2) != 0 && count > 0) {
        putHalf(rdram, address, toRGBA16(pixels[0]));
        i = 1;
    }
    auto *words = reinterpret_cast<uint32_t *>(rdram + address + i * 2);
    for (; i + 1 < count; i += 2) {
        *words++ = toRGBA16(pixels[i]) << 16 | toRGBA16(pixels[i + 1]);
    }
    if (i < count) {
        putHalf(rdram, address + uint32_t(i) * 2, toRGBA16(pixels[i]));
    }
    return count * 2;
}

void RDRAMTransfer::queue(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets) {
    queued = 0;
    const uint32_t pairCount = workload.fbPairCount;
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        if (pair.drawColorRect.isEmpty() || (pair.colorPixelSize != 2 && pair.colorPixelSize != 3)) {
            continue;
        }
        RenderTarget *target = targets.find({pair.colorAddress, pair.colorWidth, pair.colorPixelSize});
        // Read-backs convert 8-bit channels; other target formats are not read back.
        if (target == nullptr || target->isEmpty() || target->format != velt::RenderFormat::R8G8B8A8_UNORM) {
            continue;
        }
        const uint32_t width = std::min<uint32_t>(pair.colorWidth, target->width);
        const uint32_t rowStart = uint32_t(std::clamp(pair.drawColorRect.top(false), 0, int32_t(target->height)));
        const uint32_t rowEnd = uint32_t(std::clamp(pair.drawColorRect.bottom(true), 0, int32_t(target->height)));
        if (rowStart >= rowEnd || width == 0) {
            continue;
        }
        // A framebuffer drawn by several pairs is read once, after its last pair, over the
        // rows all of them drew.
        auto earlier = std::find_if(readbacks.begin(), readbacks.begin() + ptrdiff_t(queued), [&](const Readback &r) {
            return r.address == pair.colorAddress && r.width == width && r.siz == pair.colorPixelSize;
        });
        uint32_t start = rowStart, end = rowEnd;
        if (earlier != readbacks.begin() + ptrdiff_t(queued)) {
            start = std::min(start, earlier->rowStart);
            end = std::max(end, earlier->rowEnd);
            std::rotate(earlier, earlier + 1, readbacks.begin() + ptrdiff_t(queued));
            queued--;
        }
        if (queued == readbacks.size()) {
            readbacks.emplace_back();
        }
        Readback &readback = readbacks[queued++];
        readback.address = pair.colorAddress;
        readback.width = width;
        readback.siz = pair.colorPixelSize;
        readback.rowStart = start;
        readback.rowEnd = end;
        const uint64_t bytes = uint64_t(width) * (end - start) * 4;
        if (readback.capacity < bytes) {
            readback.buffer = worker->device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(bytes));
            readback.capacity = readback.buffer == nullptr ? 0 : bytes;
        }
    }
    velt::RenderCommandList &list = *worker->commandList;
    for (size_t i = 0; i < queued; i++) {
        Readback &readback = readbacks[i];
        RenderTarget *target = targets.find({readback.address, readback.width, readback.siz});
        if (readback.buffer == nullptr || target == nullptr) {
            readback.rowEnd = readback.rowStart;
            continue;
        }
        target->resolve(list);
        const velt::RenderTextureBarrier barrier = {target->texture.get(), velt::RenderTextureLayout::COPY_SOURCE};
        list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        const uint32_t rows = readback.rowEnd - readback.rowStart;
        const velt::RenderBox box = {0, readback.rowStart, 0, readback.width, readback.rowEnd, 1};
        list.copyTextureRegion(velt::RenderTextureCopyLocation::PlacedFootprint(readback.buffer.get(), target->format,
                                                                                readback.width, rows, 1, readback.width),
                               velt::RenderTextureCopyLocation::Subresource(target->texture.get()), 0, 0, 0, &box);
    }
}

size_t RDRAMTransfer::write(uint8_t *rdram, uint32_t rdramSize) {
    size_t written = 0;
    for (size_t i = 0; i < queued; i++) {
        Readback &readback = readbacks[i];
        const uint32_t rows = readback.rowEnd - readback.rowStart;
        if (rows == 0) {
            continue;
        }
        const auto *pixels = static_cast<const uint32_t *>(readback.buffer->map());
        const uint64_t rowAddress =
            uint64_t(readback.address) + uint64_t(readback.rowStart) * Framebuffer::rowBytes(readback.width, readback.siz);
        if (rowAddress < rdramSize) {
            written += writeColorRows(pixels, readback.width, rows, readback.siz, rdram, rdramSize, uint32_t(rowAddress));
        }
        readback.buffer->unmap();
    }
    queued = 0;
    return written;
}

} // namespace Lumira
