// Texture-memory load commands: the command stores its coordinates in the tile, the load
// is checked, tracked and recorded in the workload; the copy into TMEM waits for the end of
// the frame's lists, where the State replays the records in order.
#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

void RDP::recordLoad(LoadKind kind, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor &descriptor = tiles[tile & 7];
    descriptor.uls = uls;
    descriptor.ult = ult;
    descriptor.lrs = lrs;
    descriptor.lrt = lrt;
    if (!isValidLoad(kind, uls, lrs)) {
        return;
    }
    LoadOperation load;
    load.kind = kind;
    load.tile = descriptor;
    load.textureImage = textureImage;
    load.tileIndex = uint8_t(tile & 7);
    load.uls = uls;
    load.ult = ult;
    load.lrs = lrs;
    load.lrt = lrt;
    // Whatever was loaded from a framebuffer into these words is gone.
    const LoadFootprint footprint = loadFootprint(load);
    tmemRanges.discard(footprint.tmemWord, footprint.tmemWords, footprint.tmemMask);
    state->workload().loadOperations.push_back(load);
    state->markAttributeChanged(DrawAttribute::Texture);
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    recordLoad(LoadKind::Tile, tile, uls, ult, lrs, lrt);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    recordLoad(LoadKind::Block, tile, uls, ult, lrs, dxt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    recordLoad(LoadKind::TLUT, tile, uls, ult, lrs, lrt);
}

void RDP::replayLoads(const std::vector<LoadOperation> &loads) {
    const RDRAMView rdram{state->rdram, state->rdramSize};
    for (const LoadOperation &load : loads) {
        tmemLoads[load.tile.tmem & 511] = load;
        applyLoad(load, rdram, tmem);
    }
}

} // namespace Lumira
