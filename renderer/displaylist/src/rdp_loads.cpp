// Texture-memory load commands: the command stores its coordinates in the tile, the load
// is checked, tracked and recorded in the workload; the copy into TMEM waits for the end of
// the frame's lists, where the State replays the records in order.
#include <cstdio>
#include <string>

#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

template <typename... Args>
void warnLoad(Workload &workload, const char *format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof(text), format, args...);
    const uint32_t index = uint32_t(workload.loadOperations.size());
    workload.warnings.push_back({0, text, index});
}

// Pixel sizes the console loads in a way that only works for matching images and tiles.
void warnAboutSizes(Workload &workload, LoadKind kind, uint8_t tile, const TileDescriptor &descriptor,
                    const TextureImage &image) {
    const uint32_t index = uint32_t(workload.loadOperations.size());
    if (kind == LoadKind::TLUT) {
        if (image.siz != 2) {
            warnLoad(workload,
                     "Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. Loading TLUTs "
                     "that don't use 16-bit formats might not work correctly.",
                     index, uint32_t(image.siz));
        }
        if (descriptor.siz != 0) {
            warnLoad(workload,
                     "Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with siz %u. "
                     "Loading TLUTs that don't use 4-bit formats as their tile size might not work correctly.",
                     index, uint32_t(tile), uint32_t(descriptor.siz));
        }
        return;
    }
    if (descriptor.siz != image.siz) {
        warnLoad(workload,
                 "Load Operation #%u: %s called with texture image siz %u and tile descriptor #%u with siz %u. "
                 "Pixel size mismatch might not work correctly.",
                 index, kind == LoadKind::Tile ? "RDP::loadTile" : "RDP::loadBlock", uint32_t(image.siz),
                 uint32_t(tile), uint32_t(descriptor.siz));
    }
}

} // namespace

void RDP::recordLoad(LoadKind kind, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor &descriptor = tiles[tile & 7];
    descriptor.uls = uls;
    descriptor.ult = ult;
    descriptor.lrs = lrs;
    descriptor.lrt = lrt;
    if (!isValidLoad(kind, uls, lrs)) {
        return;
    }
    Workload &workload = state->workload();
    if (state->options.developerMode) {
        warnAboutSizes(workload, kind, tile & 7, descriptor, textureImage);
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
    workload.loadOperations.push_back(load);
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
