/*
 * Decodes a snapshot of video interface registers into a VI value. From it the code derives the
 * framebuffer start address, the scale factors and the output size. VIHistory keeps the last three
 * VI states and the last three frame durations in ring buffers, and reports a frame rate only when
 * the durations are steady.
 */
#include "lumira/workload/vi.h"

#include <cmath>

namespace Lumira {

VI VI::decode(const uint32_t *const (&r)[RegisterCount]) {
    VI vi;
    vi.status = *r[0];
    vi.origin = *r[1] & 0xFFFFFF;
    vi.width = *r[2] & 0xFFF;
    vi.interruptLine = *r[3] & 0x3FF;
    vi.currentLine = *r[4] & 0x3FF;
    vi.burst = *r[5];
    vi.vSync = *r[6] & 0x3FF;
    vi.hSync = *r[7];
    vi.leap = *r[8];
    vi.hStart = *r[9];
    vi.vStart = *r[10];
    vi.vBurst = *r[11];
    vi.xScale = *r[12];
    vi.yScale = *r[13];
    return vi;
}

uint32_t VI::pixelSize() const {
    const uint32_t type = status & 0x3;
    // Types 0 and 1 both read as 0.
    return type < 2 ? 0 : type;
}

uint32_t VI::framebufferAddress() const {
    const uint32_t size = pixelSize();
    if (size < 2) {
        return origin;
    }
    // lineBytes is width << (size - 1): width*2 for size 2 and width*4 for size 3. When bit 6 of
    // status is set on an odd current line, the address steps back two lines, otherwise one, and
    // it never goes below zero.
    const uint32_t lineBytes = width << (size - 1);
    const bool oddField = (status & 0x40) != 0 && (currentLine & 1) != 0;
    const uint32_t back = lineBytes * (oddField ? 2 : 1);
    return origin < back ? origin : origin - back;
}

float VI::xScaleFactor() const {
    // The low 12 bits use 1024 as 1.0, and a zero field gives infinity.
    return 1024.0f / float(xScale & 0xFFF);
}

float VI::yScaleFactor() const {
    return 1024.0f / float(yScale & 0xFFF);
}

VI::Size VI::outputSize() const {
    int32_t outputWidth = int32_t(width);
    if ((status & 0x40) != 0) {
        const int32_t h = int32_t(hStart & 0x3FF) - int32_t((hStart >> 16) & 0x3FF);
        // For example, with width 640 and scale factor 2 over a horizontal span of 640, 640/1.875
        // ≈ 341 is greater than 320, so the output width becomes 320.
        if (float(width) / 1.875f > float(h) / xScaleFactor()) {
            outputWidth = int32_t(width >> 1);
        }
    }
    const int32_t v = int32_t(vStart & 0x3FF) - int32_t((vStart >> 16) & 0x3FF);
    int32_t height = 0;
    if (width != 0 && (yScale & 0xFFF) != 0) {
        height = int32_t(std::lroundf(float(v) / ((float(outputWidth) / float(width)) * 2.0f * yScaleFactor())));
    }
    if (outputWidth == 0 || height == 0) {
        return {};
    }
    // Rounds height + 2 to the nearest multiple of 4; for example, 237 gives lround(59.75) = 60,
    // which becomes 240.
    return {outputWidth, 4 * int32_t(std::lroundf(float(height + 2) * 0.25f))};
}

void VIHistory::push(const VI &vi, uint32_t outputWidth) {
    // The index advances before the write, so currentEntry always names the newest entry.
    currentEntry = (currentEntry + 1) % 3;
    entries[currentEntry] = {vi, outputWidth};
}

void VIHistory::pushFrameDuration(uint32_t updates) {
    currentDuration = (currentDuration + 1) % 3;
    durations[currentDuration] = updates;
}

uint32_t VIHistory::frameRate() const {
    if (durations[0] == 0 || durations[0] != durations[1] || durations[1] != durations[2]) {
        return 0;
    }
    // For example, three durations of 2 give a rate of 30.
    return 60 / durations[0];
}

} // namespace Lumira
