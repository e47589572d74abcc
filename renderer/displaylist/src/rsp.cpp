/*
 * Holds the segment table and copies, from the GBI, the flag constants that matrix and geometry
 * commands test. fromSegmented maps segmented addresses to physical ones.
 */
#include "lumira/displaylist/rsp.h"

#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

void RSP::reset() {
    segments.fill(0);
}

void RSP::setGBI(GBI *gbi) {
    noN = gbi->ucodeFlags.noN != 0;
    projectionMatrixBit = gbi->constant(GBIConstant::MatrixProjection);
    loadMatrixBit = gbi->constant(GBIConstant::MatrixLoad);
    pushMatrixBit = gbi->constant(GBIConstant::MatrixPush);
    shadingSmoothBit = gbi->constant(GBIConstant::ShadingSmooth);
    cullFrontBit = gbi->constant(GBIConstant::CullFront);
    cullBothBits = gbi->constant(GBIConstant::CullBoth);
}

void RSP::setSegment(uint32_t segment, uint32_t address) {
    // Segment numbers wrap modulo SegmentCount, and bases keep only 24 bits.
    segments[segment % SegmentCount] = address & 0xFFFFFF;
}

uint32_t RSP::fromSegmented(uint32_t address) const {
    if ((address & 0x80000000u) != 0 && state->extendedAddressing) {
        return address & 0x7FFFFFFFu;
    }
    // Example: with segment 6 at 0x100000, address 0x06000200 maps to 0x100200. The sum wraps
    // within 24 bits.
    return (segments[(address >> 24) & 0xF] + (address & 0xFFFFFF)) & 0xFFFFFF;
}

} // namespace Lumira
