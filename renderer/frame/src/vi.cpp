/*
 * Builds a VI snapshot from the first fourteen register pointers, masking origin to 24 bits, width
 * to 12 bits and the line and vSync fields to 10 bits.
 */
#include "lumira/frame/vi.h"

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

} // namespace Lumira
