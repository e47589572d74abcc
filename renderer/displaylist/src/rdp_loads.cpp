// Texture-memory load commands: the command stores its coordinates in the tile, the load
// is checked, tracked and recorded in the workload; the copy into TMEM waits until a draw
// samples TMEM or the frame's lists end. Draws record their tiles with the hash of what
// TMEM holds for them at that point.
#include <algorithm>
#include <cstdio>
#include <string>

#include "lumira/tmem/hash.h"
#include "lumira/tmem/upload.h"

#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// A shift field as the factor it applies to texture coordinates: 1-10 shift right, 11-15
// shift left by 16 - shift.
float shiftFactor(uint8_t shift) {
    // Example: shift 3 gives 1/8, shift 14 gives 4, and shift 0 gives 1, which leaves coordinates
    // unscaled.
    return shift <= 10 ? 1.0f / float(1u << shift) : float(1u << (16 - shift));
}

// Converts a descriptor into the form the draw data stores. Coordinates keep the descriptor's
// fixed-point units, only turned into floats.
RDPTile rdpTileOf(const TileDescriptor &tile) {
    RDPTile out;
    out.fmt = tile.fmt;
    out.siz = tile.siz;
    out.stride = uint32_t(tile.line) * 8;
    out.address = uint32_t(tile.tmem) * 8;
    out.palette = tile.palette;
    // Masks become wrap sizes: mask 5 gives 32 texels, masks above 10 are capped at 1024, and 0
    // stays 0.
    out.masks = tile.masks != 0 ? 1u << std::min<uint32_t>(tile.masks, 10) : 0;
    out.maskt = tile.maskt != 0 ? 1u << std::min<uint32_t>(tile.maskt, 10) : 0;
    out.shifts = shiftFactor(tile.shifts);
    out.shiftt = shiftFactor(tile.shiftt);
    out.uls = float(tile.uls);
    out.ult = float(tile.ult);
    out.lrs = float(tile.lrs);
    out.lrt = float(tile.lrt);
    out.cms = tile.cms;
    out.cmt = tile.cmt;
    return out;
}

template <typename... Args>
void warnLoad(Workload &workload, const char *format, Args... args) {
    char text[256];
    // snprintf truncates messages longer than the 255 characters the buffer holds.
    std::snprintf(text, sizeof(text), format, args...);
    // This is read before the load is appended, so it is the index the pending load will get.
    const uint32_t index = uint32_t(workload.loadOperations.size());
    workload.warnings.push_back({0, text, index});
}

// Pixel sizes the console loads in a way that only works for matching images and tiles.
void warnAboutSizes(Workload &workload, LoadKind kind, uint8_t tile, const TileDescriptor &descriptor,
                    const TextureImage &image) {
    const uint32_t index = uint32_t(workload.loadOperations.size());
    // TLUT loads expect a siz-2 image and a siz-0 tile. They return before the general check,
    // which would flag that pair as a mismatch.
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
    // The tile number wraps into the eight descriptors. The coordinates are stored even when the
    // load is then rejected.
    TileDescriptor &descriptor = tiles[tile & 7];
    descriptor.uls = uls;
    descriptor.ult = ult;
    descriptor.lrs = lrs;
    descriptor.lrt = lrt;
    // A rejected load changes only the descriptor's coordinates: nothing is warned about, tracked
    // or recorded.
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
    // Discarding before tracking and appending keeps framebuffer copies from being matched to
    // words this load overwrites.
    tmemRanges.discard(footprint.tmemWord, footprint.tmemWords, footprint.tmemMask);
    state->trackTextureLoad(kind, footprint);
    workload.loadOperations.push_back(load);
    // Marking the texture attribute makes the next draw flush attributes, so its tiles are
    // recorded again against the new load.
    state->markAttributeChanged(DrawAttribute::Texture);
}

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    recordLoad(LoadKind::Tile, tile, uls, ult, lrs, lrt);
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    // dxt travels in the lrt slot, so recordLoad writes it into the descriptor's lrt field.
    recordLoad(LoadKind::Block, tile, uls, ult, lrs, dxt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    recordLoad(LoadKind::TLUT, tile, uls, ult, lrs, lrt);
}

// Loads are copied into TMEM lazily. appliedLoads counts those already applied, so each call
// applies only the newer ones, in recording order, because later loads overwrite earlier ones.
void RDP::applyPendingLoads() {
    const std::vector<LoadOperation> &loads = state->workload().loadOperations;
    const RDRAMView rdram{state->rdram, state->rdramSize};
    for (; appliedLoads < loads.size(); appliedLoads++) {
        const LoadOperation &load = loads[appliedLoads];
        // Each load is remembered by its TMEM start word, masked to 512 entries, so a later load
        // at the same word replaces it.
        tmemLoads[load.tile.tmem & 511] = load;
        applyLoad(load, rdram, tmem);
    }
}

uint64_t RDP::framebufferCopyOf(const TileDescriptor &tile, uint16_t height) const {
    const bool rgba32 = tile.isRGBA32();
    const uint32_t lineTexels = uint32_t(tile.line) << (4 - std::min<uint32_t>(tile.siz, 3) + (rgba32 ? 1 : 0));
    const uint32_t words = std::min<uint32_t>(uint32_t(tile.line) * height, rgba32 ? 256 : 512);
    const TMEMTileSource source =
        tmemRanges.findTileCopy(tile.tmem, tile.tmem + words, lineTexels, tile.siz, tile.fmt, false, tile.palette);
    // Copies that would need reinterpreting in another format are not drawn from.
    return source.reinterpret ? 0 : source.copyId;
}

void RDP::startWorkload() {
    // A new workload starts its load list from zero. Its uploads must also be recorded afresh,
    // even for hashes seen before.
    appliedLoads = 0;
    uploadedHashes.clear();
}

void RDP::recordDrawTiles(DrawCall &call) {
    DrawData &data = state->workload().drawData;
    call.tileIndex = uint32_t(data.rdpTiles.size());
    call.tileCount = 0;
    // tileIndex is set before this early return, so calls without tiles still point at the current
    // end of rdpTiles, with a count of 0.
    if (!call.tiles.active || call.tiles.count == 0) {
        return;
    }
    // Pending loads are applied first, so the hash reflects TMEM as it stands at this draw.
    applyPendingLoads();
    const uint32_t tlut = otherMode.high & 0xC000u;
    for (uint32_t i = 0; i < call.tiles.count; i++) {
        const uint32_t index = (call.tiles.first + i) & 7;
        const TileDescriptor &tile = tiles[index];
        const uint16_t width = tileExtent(tile.uls, tile.lrs, tile.masks);
        const uint16_t height = tileExtent(tile.ult, tile.lrt, tile.maskt);
        const uint64_t hash = hashTMEM(tmem, tile, width, height, tlut);
        tileHashes[index] = hash;
        data.rdpTiles.push_back(rdpTileOf(tile));
        data.textureTiles.push_back({hash, framebufferCopyOf(tile, height)});
        // insert reports true only for the first sighting in this workload, so each distinct hash
        // is uploaded once.
        if (uploadedHashes.insert(hash).second) {
            state->workload().textureUploads.push_back({hash, tmem, tile, width, height, tlut});
        }
        // Textures are dumped only when a dump directory is configured.
        if (!textureDumper.directory().empty()) {
            textureDumper.dumpTexture(hash, {&tmem, tile, width, height, tlut, tmemLoads.data(), state->rdram,
                                             state->rdramSize});
        }
        call.tileCount++;
    }
}

} // namespace Lumira
