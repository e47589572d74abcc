// The combine test module (modules/combine.comp): a compute program whose branches and
// switch cases hang on the five raster specialisation constants, and states of those
// constants that take every branch and case between them.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "lumira/shaders/spirv_specialiser.h"

namespace Lumira::test {

inline const std::vector<uint32_t> combineModule =
#include "combine.comp.inc"
    ;

struct RasterWords {
    uint32_t omL, omH, ccL, ccH, flags;
};

inline std::ostream &operator<<(std::ostream &out, const RasterWords &w) {
    return out << std::hex << w.omL << " " << w.omH << " " << w.ccL << " " << w.ccH << " " << w.flags << std::dec;
}

// SpecIds 0 to 4 as the raster programs number them.
inline std::vector<SpirvSpecConstant> rasterConstants(const RasterWords &w) {
    return {{0, {w.omL}}, {1, {w.omH}}, {2, {w.ccL}}, {3, {w.ccH}}, {4, {w.flags}}};
}

inline const RasterWords CombineStates[] = {
    {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x00000010, 0x00100000, 0x12345678, 0x00000001, 0x00000008},
    {0x00550010, 0x00200000, 0x00000003, 0x80000000, 0x00000000},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x00000000, 0x00300000, 0x00000007, 0x7FFFFFFF, 0x20000008},
};

} // namespace Lumira::test
