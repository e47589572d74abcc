// Two-dimensional object state: the render mode word and the object texture loads, which a
// status word per slot suppresses when the texture is already loaded.
#include "lumira/displaylist/console_memory.h"
#include "lumira/displaylist/rsp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// Object texture record: console offsets of its fields.
constexpr uint32_t KindOffset = 0;
constexpr uint32_t ImageOffset = 4;
constexpr uint32_t TMEMOffset = 8;
constexpr uint32_t SizeOffset = 10;
constexpr uint32_t LineOffset = 12;
constexpr uint32_t StatusIdOffset = 14;
constexpr uint32_t StatusValueOffset = 16;
constexpr uint32_t StatusMaskOffset = 20;

enum ObjectLoad : uint32_t { LoadTLUT = 0x30, LoadBlock = 0x33, LoadTile = 0x34 };

} // namespace

void RSP::setObjectRenderMode(uint32_t mode) {
    objectRenderMode = mode;
    state->markAttributeChanged(DrawAttribute::ObjectRenderMode);
}

void RSP::resetObjects() {
    objectRenderMode = 0;
    objectBuffer.fill(0);
    objectStatus.fill(0);
}

void RSP::objectLoadTexture(uint32_t w0, uint32_t w1) {
    // Example: w0 23 copies 24 bytes, while w0 255 wraps to a length of 0.
    const uint32_t length = (w0 + 1) & 0xFF;
    // The source is aligned down to 8 bytes.
    const uint32_t source = fromSegmentedMasked(w1) & 0xFFFFF8;
    const uint8_t *bytes = state->rdramPointer(source, length);
    if (bytes == nullptr) {
        return;
    }
    std::copy(bytes, bytes + length, objectBuffer.begin());
    const uint8_t *record = objectBuffer.data();
    const auto half = [&](uint32_t offset) { return uint16_t(consoleHalf(record, offset)); };
    const uint32_t kind = consoleWord(record, KindOffset);
    const uint32_t size = half(SizeOffset);
    const uint32_t line = half(LineOffset);
    const uint32_t value = consoleWord(record, StatusValueOffset);
    const uint32_t mask = consoleWord(record, StatusMaskOffset);

    // Status ids beyond the four status words name no slot: such a load is ignored.
    const uint32_t slot = (half(StatusIdOffset) >> 2) & 0x3F;
    if (slot >= objectStatus.size()) {
        return;
    }
    uint32_t &status = objectStatus[slot];
    // When the masked status bits already equal value, the texture counts as loaded and nothing is
    // issued.
    if ((status & mask) == value) {
        return;
    }
    // Only the masked bits change: status 0xF0, mask 0x0F and value 0x03 give 0xF3.
    status = (value & mask) | (status & ~mask);

    RDP &rdp = state->rdp;
    rdp.setTextureImage(0, 2, uint16_t(size + 1), fromSegmented(consoleWord(record, ImageOffset)));
    const uint32_t tile = half(TMEMOffset) | ((kind << 8) & 0xFF0000) |
                          (uint32_t(int32_t(int8_t(kind >> 16)) & int32_t(size + 1)) << 7);
    // Tile 7 receives the fields of the packed word and is the tile every load below uses.
    rdp.setTile(7, uint8_t((tile >> 21) & 7), uint8_t((tile >> 19) & 3), uint16_t((tile >> 9) & 0x1FF),
                uint16_t(tile & 0x1FF), 0, 0, 0, 0, 0, 0, 0);
    const uint32_t load = ((size << 14) & 0xFFC000) | line;
    const uint16_t lrs = uint16_t((load >> 12) & 0xFFF);
    const uint16_t fourth = uint16_t(load & 0xFFF);
    switch (kind & 0x3F) {
    case LoadTLUT: rdp.loadTLUT(7, 0, 0, lrs, 0); break;
    case LoadBlock: rdp.loadBlock(7, 0, 0, lrs, fourth); break;
    case LoadTile: rdp.loadTile(7, 0, 0, lrs, fourth); break;
    default: break;
    }
}

} // namespace Lumira
