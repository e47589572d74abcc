// The part of the geometry processor's state that display-list flow needs: the segment
// table that turns segmented addresses into physical ones, and the microcode flags taken
// over from the current command table. Vertices, matrices and lights join it with the
// geometry pipeline. Runs on the graphics thread only.
#pragma once

#include <array>
#include <cstdint>

namespace Lumira {

class State;
struct GBI;

class RSP {
public:
    static constexpr uint32_t SegmentCount = 16;

    explicit RSP(State *state) : state(state) {}

    void reset();
    // Takes over the microcode's flags and flag constants when its table becomes current.
    void setGBI(GBI *gbi);
    void setSegment(uint32_t segment, uint32_t address);
    // Segment base plus offset (24 bits), or the physical address itself when extended
    // addressing is on and bit 31 is set.
    uint32_t fromSegmented(uint32_t address) const;
    // The same, rounded down to 8 bytes: the address of a display-list command.
    uint32_t fromSegmentedMasked(uint32_t address) const { return fromSegmented(address) & ~7u; }

    State *state;
    std::array<uint32_t, SegmentCount> segments{};
    bool noN = false;
    // The microcode's encoding of the matrix parameter and geometry-mode bits.
    uint32_t projectionMatrixBit = 0;
    uint32_t loadMatrixBit = 0;
    uint32_t pushMatrixBit = 0;
    uint32_t shadingSmoothBit = 0;
    uint32_t cullFrontBit = 0;
    uint32_t cullBothBits = 0;
};

} // namespace Lumira
