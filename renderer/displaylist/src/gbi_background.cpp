// The S2DEX pair's scaled background (one-cycle form): the visible part of a wrapping,
// optionally mirrored image is drawn in horizontal strips, each loaded into TMEM and drawn
// as a scaled texture rectangle, with the loads, tiles and rectangles the microcode makes, so
// TMEM holds (and hashes) what it would on the console.
#include <algorithm>

#include "gbi_rdp_parts.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

int32_t clampedToZero(int32_t value) {
    return std::max(value, 0);
}

// Division rounding towards minus infinity.
int32_t floorDivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return int32_t((a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q);
}

// Where the strips read the image and how they fill TMEM.
struct StripSource {
    uint32_t base = 0;     // the image's first row
    uint32_t rowStart = 0; // base plus the first texel's byte offset within a row
    uint32_t address = 0;  // the next row to load
    int32_t rowsLeft = 0;  // rows from that row to the image's bottom
    uint32_t rowBytes = 0;
    uint32_t xBytes = 0;
    int32_t imageRows = 0;
    uint16_t line = 0;
    uint8_t loadSiz = 2;
    int32_t extra = 0;
    bool wraps = false; // a row runs past the image's right edge
};

// Loads rows of the image into TMEM at a word through tile 7, loadLine words of each.
void loadRowsAt(RDP &rdp, const StripSource &src, uint32_t address, int32_t rows, uint16_t tileLine,
                uint16_t tmemWord, int32_t loadLine) {
    rdp.setTile(7, 0, src.loadSiz, tileLine, tmemWord, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTextureImage(0, src.loadSiz, uint16_t(src.rowBytes / 2), address);
    const uint16_t lrt = src.loadSiz == 3 ? 0 : uint16_t(rows * 4 - 1);
    rdp.loadTile(7, 0, 0, uint16_t(loadLine * 16 - 16), lrt);
}

// One strip's rows: up to the image's bottom at TMEM word 0, the rows past it from the
// image's top, and the part of a horizontally wrapping row past the right edge.
void loadStrip(RDP &rdp, StripSource &src, int32_t rows) {
    const int32_t wrapRows = src.rowsLeft - int32_t(src.wraps);
    if (wrapRows >= rows + src.extra) {
        loadRowsAt(rdp, src, src.address, rows + src.extra, src.line, 0, src.line);
        src.address += uint32_t(rows) * src.rowBytes;
        src.rowsLeft -= rows;
        return;
    }
    const int32_t below = rows + src.extra - src.rowsLeft;
    if (below > 0) {
        const int32_t even = src.rowsLeft & ~1;
        const bool odd = (src.rowsLeft & 1) != 0;
        const uint32_t top = odd ? (src.base & 0xFF000000u) | ((src.rowStart - src.rowBytes) & 0x00FFFFFFu) : src.rowStart;
        loadRowsAt(rdp, src, top, below + int32_t(odd), src.line, uint16_t(src.line * even), src.line);
    }
    if (src.wraps) {
        const int32_t even = wrapRows & ~1;
        const int32_t count = (wrapRows & 1) != 0 ? 2 : 1;
        const uint32_t back = (wrapRows & 1) != 0 ? src.rowBytes : 0;
        const int32_t rightWords = int32_t((src.rowBytes - src.xBytes) >> 3);
        loadRowsAt(rdp, src, src.base - back, count, src.line,
                   uint16_t(rightWords + src.line * even), src.line - rightWords);
        loadRowsAt(rdp, src, src.address + uint32_t(wrapRows) * src.rowBytes - back, count, src.line,
                   uint16_t(src.line * even), rightWords);
    }
    if (wrapRows > 0) {
        loadRowsAt(rdp, src, src.address, wrapRows, src.line, 0, src.line);
    } else {
        rdp.setTile(7, 0, src.loadSiz, src.line, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    const int32_t oldRowsLeft = src.rowsLeft;
    src.rowsLeft -= rows;
    if (src.rowsLeft <= 0) {
        src.rowsLeft = src.imageRows + oldRowsLeft - rows;
        src.address = src.rowStart + src.rowBytes * uint32_t(rows - oldRowsLeft);
    } else {
        src.address += uint32_t(rows) * src.rowBytes;
    }
}

// Skips a strip that covers no screen row.
void skipRows(StripSource &src, int32_t rows, uint32_t next) {
    src.rowsLeft -= rows;
    if (src.rowsLeft < 1) {
        src.address = src.rowStart - uint32_t(src.rowsLeft) * src.rowBytes;
        src.rowsLeft += src.imageRows;
    } else {
        src.address = next;
    }
}

} // namespace

void GBI_RDP::background1Cycle(State *state, DisplayList **cursor) {
    const uint8_t *record = state->rdramPointer(state->rsp.fromSegmentedMasked((*cursor)->w1), BackgroundRecord::Size);
    if (record == nullptr) {
        return;
    }
    const BackgroundRecord bg(record);
    RDP &rdp = state->rdp;
    const bool flip = (bg.flip & 1) != 0;
    const int32_t sx = bg.scaleX != 0 ? bg.scaleX : 1;
    const int32_t sy = bg.scaleY != 0 ? bg.scaleY : 1;
    const int32_t imageWidth = bg.imageWidth, imageHeight = bg.imageHeight;
    const int32_t frameWidth = bg.frameWidth, frameHeight = bg.frameHeight;
    const int32_t coveredW = ((imageWidth * 1024) / sx - 1) & ~3;
    const int32_t coveredH = ((imageHeight * 1024) / sy - 1) & ~3;

    // The visible window of the frame against the scissor.
    const FixedRect &scissor = rdp.scissor();
    const int32_t excess = clampedToZero(frameWidth - coveredW);
    const int32_t x0 = bg.frameX + (flip ? excess : 0);
    const int32_t rightClip = clampedToZero((frameWidth - excess) + x0 - scissor.lrx);
    const int32_t leftClip = clampedToZero(scissor.ulx - x0);
    const int32_t visibleW = frameWidth - excess - leftClip - rightClip;
    if (visibleW < 1) {
        return;
    }
    const int32_t visibleRows = std::min(frameHeight, coveredH);
    const int32_t topClip = clampedToZero(scissor.uly - bg.frameY);
    const int32_t bottomClip = clampedToZero(bg.frameY + visibleRows - scissor.lry);
    const int32_t visibleH = visibleRows - topClip - bottomClip;
    if (visibleH < 1) {
        return;
    }

    // The first texel, wrapped into the image.
    int32_t ix = bg.imageX + ((sx * (flip ? rightClip : leftClip)) >> 7);
    int32_t iy = bg.imageY + ((topClip * sy) >> 7);
    int32_t origin = bg.imageYOrigin;
    if (imageWidth > 0 && imageHeight > 0) {
        while (ix >= imageWidth * 8) {
            ix -= imageWidth * 8;
            iy += 32;
            origin += 32;
        }
        while (iy >= imageHeight * 8) {
            iy -= imageHeight * 8;
            origin -= imageHeight * 8;
        }
    }
    const int32_t left = x0 + leftClip;
    const int32_t right = left + visibleW;
    const int32_t top = bg.frameY + topClip;

    // How much of a row a strip needs and how many rows TMEM holds.
    const int32_t texels = int32_t((uint32_t(sx * visibleW) << 9) >> 16);
    const bool filters = (rdp.otherMode.high & 0x3000u) == 0x2000u;
    const int32_t extra =
        (state->rsp.objectRenderMode & 8u) != 0 && (filters || !state->options.fixBilerpMismatch) ? 1 : 0;
    const bool wraps = ix + texels + 32 * extra >= imageWidth * 8;
    const int32_t n = 512 >> bg.siz;
    int32_t need = 10240, capacity = 480;
    if (bg.siz != 3) {
        need = std::min(frameWidth * sx / 128 + 32 * extra, imageWidth * 8);
        capacity = bg.fmt == 2 ? 256 : 512;
    }
    const int32_t line = (need + n - 1) / n + 1;
    const int32_t rowsPerLoad = int16_t(capacity / line - extra);
    if (rowsPerLoad < 1) {
        return;
    }

    // The strip the first visible row falls in, and the phase within it.
    const int32_t d = floorDivide(int64_t(iy - origin) * 32, sy) * 1024;
    const int32_t stepPerLoad = int32_t((int64_t(rowsPerLoad) << 20) / sy);
    if (stepPerLoad < 1) {
        return;
    }
    const int32_t k = floorDivide(d, stepPerLoad);
    const int32_t phase = d - ((stepPerLoad * k) & ~0x3FF);
    const int16_t tStart = int16_t((((phase >> 10) * sy) >> 5) & 31);
    const int32_t imageRows = imageHeight / 4;
    int32_t firstRow = rowsPerLoad * k + int32_t(uint32_t(origin) >> 5) + (((phase >> 10) * sy) >> 10);
    if (imageRows > 0) {
        if (firstRow < 0) {
            firstRow += imageRows;
        } else if (firstRow >= imageRows) {
            firstRow -= imageRows;
        }
    }

    StripSource src;
    src.base = state->rsp.fromSegmented(bg.imageAddress);
    src.rowBytes = uint32_t((imageWidth * 8) / n) * 8;
    src.xBytes = uint32_t(ix / n) * 8;
    src.rowStart = src.base + src.xBytes;
    src.address = uint32_t(firstRow) * src.rowBytes + src.rowStart;
    src.rowsLeft = imageRows - firstRow;
    src.imageRows = imageRows;
    src.line = uint16_t(line);
    src.loadSiz = bg.siz == 3 ? 3 : 2;
    src.extra = extra;
    src.wraps = wraps;
    const int16_t sStart = int16_t(flip ? -((ix & (n - 1)) + texels) : (ix & (n - 1)));

    rdp.setTile(7, 0, src.loadSiz, src.line, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.fmt, bg.siz, src.line, 0, bg.palette, 1, 1, 15, 15, 0, 0);
    rdp.setTileSize(0, 0, 0, 0, 0);
    if (visibleH <= 3) {
        return;
    }
    const auto drawStrip = [&](int32_t y, int32_t height, int16_t t) {
        rdp.texRect(left, y * 4, right, (y + height) * 4, 0, sStart, t, int16_t(sx), int16_t(sy), false);
    };
    const int32_t loadBase = (stepPerLoad * k) & 0x3FF;
    int32_t acc = loadBase + stepPerLoad - phase;
    int32_t rows0 = rowsPerLoad - (((phase >> 10) * sy) >> 10);
    int32_t remaining = visibleH >> 2;
    int32_t y = top >> 2;
    int32_t rest = remaining;
    int32_t height = int16_t(acc >> 10);
    if (height > 0) {
        rest = remaining - height;
        if (rest < 0) {
            rows0 = std::min(rowsPerLoad, rows0 + ((rest * sy) >> 10) + 1);
            height = remaining;
        }
        loadStrip(rdp, src, rows0);
        drawStrip(y, height, tStart);
        if (rest < 1) {
            return;
        }
        y += height;
        remaining = rest;
        acc = (loadBase + stepPerLoad) & 0x3FF;
    } else {
        skipRows(src, rows0, src.address + uint32_t(rows0) * src.rowBytes);
    }
    // A bound on the strips: each one that draws covers at least a row.
    for (int32_t strips = 0; rest >= 1 && strips < 4 * 1024; strips++) {
        acc += stepPerLoad;
        height = int16_t(acc >> 10);
        if (height > 0) {
            rest = remaining - height;
            int32_t rows = rowsPerLoad;
            if (rest < 0) {
                rows = std::min(rowsPerLoad, ((rest * sy) >> 10) + rowsPerLoad + 1);
                height = remaining;
            }
            loadStrip(rdp, src, rows);
            drawStrip(y, height, 0);
            acc &= 0x3FF;
            y += height;
            remaining = rest;
        } else {
            rest = remaining;
            skipRows(src, rowsPerLoad, src.address + uint32_t(rowsPerLoad) * src.rowBytes);
        }
    }
}

} // namespace Lumira
