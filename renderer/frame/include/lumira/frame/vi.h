// The video-interface registers latched for one screen update.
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
    uint32_t hStart = 0;
    uint32_t vStart = 0;
    uint32_t vBurst = 0;
    uint32_t xScale = 0;
    uint32_t yScale = 0;

    static constexpr uint32_t RegisterCount = 14;

    // Reads the registers in hardware order, keeping the bits each register holds.
    static VI decode(const uint32_t *const (&registers)[RegisterCount]);

    bool operator==(const VI &) const = default;
};

} // namespace Lumira
