// Work a framebuffer pair asks of the GPU before its draws: copy a rectangle of a drawn
// framebuffer into a tile-copy texture that later draws sample in place of TMEM.
#pragma once

#include <cstdint>

#include "lumira/tmem/ranges.h"

namespace Lumira {

enum class FramebufferOperationKind : uint32_t { UploadRAM = 1, TileCopy = 2 };

struct FramebufferOperation {
    FramebufferOperationKind kind = FramebufferOperationKind::TileCopy;
    uint32_t address = 0; // the framebuffer's first byte
    uint32_t framebufferWidth = 0;
    uint64_t copyId = 0;
    FramebufferTile tile;
};

// Why a framebuffer pair was closed.
enum class PairEndReason : uint32_t {
    None = 0,
    SamplesColor = 1,
    SamplesDepth = 2,
    ColorChanged = 3,
    DepthChanged = 4,
    FrameSubmitted = 5,
};

const char *pairEndReasonText(uint32_t reason);

} // namespace Lumira
