/*
 * Holds the rasteriser state fed by the command handlers. Each setter converts its fields, writes
 * the top entry of a fixed-depth stack where the value has one, and marks the matching attribute
 * changed on State. Push copies the top entry up and pop drops it, both bounded by StackSize and a
 * floor of depth 1. Colour and depth image changes only set flags; checkImageChanges later flushes
 * attributes and opens a new framebuffer pair. The constructor precomputes commandLengths for the
 * raw walker.
 */
#include "lumira/displaylist/rdp.h"

#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// The top byte is red and the bottom byte alpha, so 0xFF000080 gives (1, 0, 0, about 0.502).
std::array<float, 4> colorFloats(uint32_t rgba) {
    return {float(rgba >> 24) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f,
            float(rgba & 0xFF) / 255.0f};
}

// If low exceeds high, the result is high.
int32_t clamp(int32_t value, int32_t low, int32_t high) {
    return value > high ? high : (value < low ? low : value);
}

// Copies the top entry one place up; a push at capacity does nothing.
template <typename T>
void push(T &stack, int32_t &depth) {
    // Requires depth of at least 1, which reset guarantees. At capacity nothing is copied and
    // depth stays put.
    if (depth < RDP::StackSize) {
        stack[depth] = stack[depth - 1];
        depth++;
    }
}

// True when an entry was popped; a pop at depth 1 does nothing.
bool pop(int32_t &depth) {
    // Popping only lowers depth, so the entry below becomes the top again and the bottom entry is
    // never removed.
    if (depth < 2) {
        return false;
    }
    depth--;
    return true;
}

} // namespace

RDP::RDP(State *state) : state(state) {
    scissorStack.fill(FixedRect());
    for (uint32_t i = 0; i < commandLengths.size(); i++) {
        commandLengths[i] = commandLength(i);
    }
}

void RDP::setGBI(const GBI *rdpGBI) {
    rdpCommandTable = rdpGBI;
}

void RDP::reset() {
    // Every depth returns to 1, making index 0 the top. Only those bottom entries are reset;
    // higher entries keep stale values until a push overwrites them.
    combineDepth = envDepth = primDepth = primDepthDepth = blendDepth = fogDepth = fillDepth = scissorDepth = 1;
    envColorStack[0] = {};
    primColorStack[0] = {};
    primLodStack[0] = {};
    primDepthValue = {};
    blendColorStack[0] = {};
    fogColorStack[0] = {};
    fillColorStack[0] = 0;
    otherMode = {};
    combineStack[0] = 0;
    convert = {};
    keyCenter = {};
    keyScale = {};
    // The default scissor spans 8192 by 8192 so it clips nothing in practice.
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    // Dropping the partial command means a raw list cut off before reset is not resumed.
    partialCommand.filled = 0;
    partialCommand.missing = 0;
    resetExtended();
}

void RDP::resetExtended() {
    scissorLeftOrigins[0] = NoOrigin;
    scissorRightOrigins[0] = NoOrigin;
    extendedFlags = 0;
    rectAlignment = RectAlignment();
    scissorAlignment = RectAlignment();
    rectExtendMode = 0;
    scissorExtendMode = 0;
}

uint8_t RDP::commandLength(uint32_t id) {
    const uint32_t number = id & 0x3F;
    // Raw texture rectangles take two records.
    if (number == 0x24 || number == 0x25) {
        return 2;
    }
    if (number >= 0x08 && number <= 0x0F) {
        // Triangles take 4 base records, plus 8 with shade (bit 2), 8 with texture (bit 1) and 2
        // with depth (bit 0). So 0x08 is 4 records (32 bytes) and 0x0F is 22 records (176 bytes),
        // matching what triangleRaw reads.
        return uint8_t(4 + ((number & 4) ? 8 : 0) + ((number & 2) ? 8 : 0) + ((number & 1) ? 2 : 0));
    }
    return 1;
}

uint32_t RDP::maskAddress(uint32_t address) const {
    // With extended addressing and the top bit set, 31 bits are kept; otherwise 24. For example,
    // 0x80123456 without extended addressing becomes 0x123456.
    if ((address & 0x80000000u) != 0 && state->extendedAddressing) {
        return address & 0x7FFFFFFFu;
    }
    return address & 0xFFFFFFu;
}

int32_t RDP::applyOrigin(int32_t coordinate, uint16_t origin) const {
    // Values of NoOrigin and above mean no origin. Otherwise the origin is a fraction of the
    // colour image width in 256ths, so origin 128 with width 320 adds 160.
    if (origin >= NoOrigin) {
        return coordinate;
    }
    return coordinate + int32_t((uint32_t(origin) * colorImage.width) >> 8);
}

uint32_t RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    const uint32_t masked = maskAddress(address);
    // Only a real change sets the flag, so repeating the same image does not open a new
    // framebuffer pair.
    if (colorImage.fmt != fmt || colorImage.siz != siz || colorImage.width != width || colorImage.address != masked) {
        colorImage = {masked, fmt, siz, width};
        colorImageChanged = true;
    }
    return masked;
}

uint32_t RDP::setDepthImage(uint32_t address) {
    const uint32_t masked = maskAddress(address);
    if (masked != depthImageAddress) {
        depthImageAddress = masked;
        depthImageChanged = true;
    }
    return masked;
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    textureImage = {maskAddress(address), fmt, siz, width};
    state->markAttributeChanged(DrawAttribute::Texture);
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmemAddress, uint8_t palette,
                  uint8_t cmt, uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    // Masking with 7 keeps the index inside the eight descriptors.
    TileDescriptor &descriptor = tiles[tile & 7];
    descriptor.fmt = fmt;
    descriptor.siz = siz;
    descriptor.line = line;
    descriptor.tmem = tmemAddress;
    descriptor.palette = palette;
    descriptor.cmt = cmt;
    descriptor.cms = cms;
    descriptor.maskt = maskt;
    descriptor.masks = masks;
    descriptor.shiftt = shiftt;
    descriptor.shifts = shifts;
    state->markAttributeChanged(DrawAttribute::Texture);
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor &descriptor = tiles[tile & 7];
    descriptor.uls = uls;
    descriptor.ult = ult;
    descriptor.lrs = lrs;
    descriptor.lrt = lrt;
    state->markAttributeChanged(DrawAttribute::Texture);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    // High is cut to 24 bits before the comparison, so the command byte never counts as a change.
    high &= 0xFFFFFF;
    if (otherMode.high != high || otherMode.low != low) {
        otherMode = {low, high};
        state->markAttributeChanged(DrawAttribute::OtherMode);
    }
}

void RDP::setCombine(uint64_t value) {
    // Unlike the colour setters, which mark a change on every call, combine only marks one when
    // the value differs.
    if (combineStack[combineDepth - 1] != value) {
        combineStack[combineDepth - 1] = value;
        state->markAttributeChanged(DrawAttribute::Combine);
    }
}

void RDP::setEnvColor(uint32_t color) {
    envColorStack[envDepth - 1] = colorFloats(color);
    state->markAttributeChanged(DrawAttribute::EnvColor);
}

void RDP::setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t color) {
    primColorStack[primDepth - 1] = colorFloats(color);
    std::array<float, 4> &lod = primLodStack[primDepth - 1];
    lod[0] = float(lodFraction) / 256.0f;
    // The minimum level keeps 5 bits, so 31 maps to 31/32.
    lod[1] = float(minLevel & 0x1F) / 32.0f;
    state->markAttributeChanged(DrawAttribute::PrimColor);
}

void RDP::setBlendColor(uint32_t color) {
    blendColorStack[blendDepth - 1] = colorFloats(color);
    state->markAttributeChanged(DrawAttribute::BlendColor);
}

void RDP::setFogColor(uint32_t color) {
    fogColorStack[fogDepth - 1] = colorFloats(color);
    state->markAttributeChanged(DrawAttribute::FogColor);
}

void RDP::setFillColor(uint32_t color) {
    fillColorStack[fillDepth - 1] = color;
    state->markAttributeChanged(DrawAttribute::FillColor);
}

void RDP::setPrimDepth(uint16_t z, uint16_t deltaZ) {
    // Depth keeps 15 bits, scaled to 0..1 by 32767; the delta uses the full 16 bits over 65535.
    primDepthValue[0] = float(z & 0x7FFF) / 32767.0f;
    primDepthValue[1] = float(deltaZ) / 65535.0f;
    state->markAttributeChanged(DrawAttribute::PrimDepth);
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    convert = {k0, k1, k2, k3, k4, k5};
    state->markAttributeChanged(DrawAttribute::Convert);
}

// The width argument is ignored; only centre and scale are kept, as 0..1 floats.
void RDP::setKeyR(uint32_t center, uint32_t scale, uint32_t) {
    keyCenter[0] = float(center) / 255.0f;
    keyScale[0] = float(scale) / 255.0f;
    state->markAttributeChanged(DrawAttribute::Key);
}

void RDP::setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t, uint32_t centerB, uint32_t scaleB) {
    keyCenter[1] = float(centerG) / 255.0f;
    keyScale[1] = float(scaleG) / 255.0f;
    keyCenter[2] = float(centerB) / 255.0f;
    keyScale[2] = float(scaleB) / 255.0f;
    state->markAttributeChanged(DrawAttribute::Key);
}

void RDP::setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    setScissorAligned(mode, ulx, uly, lrx, lry, scissorAlignment);
}

void RDP::setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                            const RectAlignment &alignment) {
    const RectAlignment &a = alignment;
    // Offsets are added first, origins shift only the x edges, and all four edges are then clamped
    // to the alignment bounds.
    const int32_t x0 = clamp(applyOrigin(ulx + a.ulxOffset, a.leftOrigin), a.minX, a.maxX);
    const int32_t y0 = clamp(uly + a.ulyOffset, a.minY, a.maxY);
    const int32_t x1 = clamp(applyOrigin(lrx + a.lrxOffset, a.rightOrigin), a.minX, a.maxX);
    const int32_t y1 = clamp(lry + a.lryOffset, a.minY, a.maxY);
    // Mode and origins are stored beside the rectangle at the same stack level, so a later push
    // copies all of them together.
    const int32_t top = scissorDepth - 1;
    scissorStack[top] = FixedRect(x0, y0, x1, y1);
    scissorModeStack[top] = mode;
    scissorLeftOrigins[top] = a.leftOrigin;
    scissorRightOrigins[top] = a.rightOrigin;
    state->markAttributeChanged(DrawAttribute::Scissor);
}

void RDP::pushCombine() {
    push(combineStack, combineDepth);
}

void RDP::popCombine() {
    if (pop(combineDepth)) {
        state->markAttributeChanged(DrawAttribute::Combine);
    }
}

void RDP::pushEnvColor() {
    push(envColorStack, envDepth);
}

void RDP::popEnvColor() {
    if (pop(envDepth)) {
        state->markAttributeChanged(DrawAttribute::EnvColor);
    }
}

void RDP::pushPrimColor() {
    // push copies only primColorStack, so the LOD entry is copied here under the same capacity
    // test to keep both stacks aligned.
    if (primDepth < StackSize) {
        primLodStack[primDepth] = primLodStack[primDepth - 1];
    }
    push(primColorStack, primDepth);
}

void RDP::popPrimColor() {
    if (pop(primDepth)) {
        state->markAttributeChanged(DrawAttribute::PrimColor);
    }
}

void RDP::pushBlendColor() {
    push(blendColorStack, blendDepth);
}

void RDP::popBlendColor() {
    if (pop(blendDepth)) {
        state->markAttributeChanged(DrawAttribute::BlendColor);
    }
}

void RDP::pushFogColor() {
    push(fogColorStack, fogDepth);
}

void RDP::popFogColor() {
    if (pop(fogDepth)) {
        state->markAttributeChanged(DrawAttribute::FogColor);
    }
}

void RDP::pushFillColor() {
    push(fillColorStack, fillDepth);
}

void RDP::popFillColor() {
    if (pop(fillDepth)) {
        state->markAttributeChanged(DrawAttribute::FillColor);
    }
}

void RDP::pushScissor() {
    // Mode and origins are copied first under push's own capacity test; push then copies the
    // rectangle and raises the depth.
    if (scissorDepth < StackSize) {
        scissorModeStack[scissorDepth] = scissorModeStack[scissorDepth - 1];
        scissorLeftOrigins[scissorDepth] = scissorLeftOrigins[scissorDepth - 1];
        scissorRightOrigins[scissorDepth] = scissorRightOrigins[scissorDepth - 1];
    }
    push(scissorStack, scissorDepth);
}

void RDP::popScissor() {
    if (pop(scissorDepth)) {
        state->markAttributeChanged(DrawAttribute::Scissor);
    }
}

void RDP::checkImageChanges() {
    // Without a pending flag nothing is flushed or opened.
    if (!colorImageChanged && !depthImageChanged) {
        return;
    }
    // Draws recorded so far are flushed before the pair closes, so they stay with the old images.
    state->flushAttributes();
    state->closeFramebufferPair(colorImageChanged ? 3 : 4);
    Workload &workload = state->workload();
    workload.addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                depthImageAddress);
    // Pending operations move onto the newly added pair, after which both flags clear and the pair
    // change is marked.
    state->movePendingOperations(workload.currentFramebufferPair());
    colorImageChanged = false;
    depthImageChanged = false;
    state->markAttributeChanged(DrawAttribute::FramebufferPair);
}

} // namespace Lumira
