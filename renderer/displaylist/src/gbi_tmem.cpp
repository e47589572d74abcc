/*
 * Decodes the three texture-memory load commands, which share one field layout, and passes the
 * fields unchanged to the matching RDP load. setupLoads places each handler at its command byte
 * minus the offset, so with the raw offset 0xC0 the block load 0xF3 lands in slot 0x33.
 */
#include "gbi_rdp_parts.h"

#include "lumira/displaylist/state.h"

namespace Lumira::GBI_RDP {

namespace {

using DL = DisplayList;

struct LoadFields {
    uint8_t tile;
    uint16_t uls, ult, lrs, fourth;
};

// The fourth value is lrt, or the line step for block loads.
LoadFields loadFields(const DL &c) {
    // The same five fields serve all three loads; the RDP method decides whether the last one
    // means lrt or a line step.
    return {uint8_t(c.p1(24, 3)), uint16_t(c.p0(12, 12)), uint16_t(c.p0(0, 12)), uint16_t(c.p1(12, 12)),
            uint16_t(c.p1(0, 12))};
}

void loadTLUT(State *state, DL **cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadTLUT(f.tile, f.uls, f.ult, f.lrs, f.fourth);
}

void loadBlock(State *state, DL **cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadBlock(f.tile, f.uls, f.ult, f.lrs, f.fourth);
}

void loadTile(State *state, DL **cursor) {
    const LoadFields f = loadFields(**cursor);
    state->rdp.loadTile(f.tile, f.uls, f.ult, f.lrs, f.fourth);
}

} // namespace

void setupLoads(GBI &gbi, uint32_t offset) {
    gbi.handlers[0xF0 - offset] = loadTLUT;
    gbi.handlers[0xF3 - offset] = loadBlock;
    gbi.handlers[0xF4 - offset] = loadTile;
}

} // namespace Lumira::GBI_RDP
