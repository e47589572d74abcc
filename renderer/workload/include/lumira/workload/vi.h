// The video-interface registers latched for one screen update, and what the renderer
// derives from them: the shown framebuffer, its pixel size, the shown area and the gamma.
#pragma once

#include <cstdint>

namespace Lumira {

struct VI {
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t interruptLine = 0;
    uint32_t currentLine = 0;
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0; // horizontal region: end in bits 0-9, start in bits 16-25
    uint32_t vStart = 0; // vertical region, the same layout
    uint32_t vBurst = 0;
    uint32_t xScale = 0; // scale in bits 0-11 and offset in bits 16-27, both 2.10
    uint32_t yScale = 0;

    static constexpr uint32_t RegisterCount = 14;

    struct Size {
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Size &) const = default;
    };

    // Reads the registers in hardware order, keeping the bits each register holds.
    static VI decode(const uint32_t *const (&registers)[RegisterCount]);

    // The console's pixel size code: 2 for 16-bit, 3 for 32-bit, 0 for blank and reserved.
    uint32_t pixelSize() const;
    // Where the shown framebuffer starts: the origin register points one line (two lines
    // in the odd field of an interlaced picture) into it.
    uint32_t framebufferAddress() const;
    // The shown area in framebuffer pixels; {0, 0} when nothing is shown.
    Size outputSize() const;
    float yScaleFactor() const;
    float xScaleFactor() const;
    float gamma() const { return (status & 0x8) != 0 ? 0.45454544f : 1.0f; }
    bool visible() const { return (status & 0x3) != 0 && ((hStart >> 16) & 0x3FF) != 0; }

    bool operator==(const VI &) const = default;
};

// The last three distinct VI states and how many VI updates each of the last three game
// frames lasted, from which the game's frame rate follows.
class VIHistory {
public:
    struct Entry {
        VI vi;
        uint32_t outputWidth = 0;
    };

    void push(const VI &vi, uint32_t outputWidth);
    void pushFrameDuration(uint32_t updates);
    // 60 / n when the last three frames lasted n updates each; 0 when unknown.
    uint32_t frameRate() const;
    const Entry &current() const { return entries[currentEntry]; }

private:
    Entry entries[3];
    uint32_t durations[3] = {};
    int32_t currentEntry = 0;
    int32_t currentDuration = 0;
};

} // namespace Lumira
