// Texture memory from outside input: a load record, a tile and emulated memory taken from
// the input are loaded, decoded and hashed. No read or write may leave TMEM, the memory or
// the output, whatever the fields say.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lumira/tmem/decode.h"
#include "lumira/tmem/hash.h"
#include "lumira/tmem/loads.h"

namespace {

using namespace Lumira;

template <typename T>
T take(const uint8_t *&data, size_t &size) {
    T value{};
    const size_t n = std::min(sizeof(T), size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LoadOperation load;
    load.kind = LoadKind(take<uint8_t>(data, size) % 3);
    load.tile = take<TileDescriptor>(data, size);
    load.textureImage = take<TextureImage>(data, size);
    load.textureImage.address &= 0xFFFF;
    load.tile.siz &= 3;
    load.textureImage.siz &= 3;
    TileDescriptor sampled = take<TileDescriptor>(data, size);
    sampled.siz &= 3;
    const uint16_t width = take<uint16_t>(data, size) % 1025;
    const uint16_t height = take<uint16_t>(data, size) % 1025;
    const uint32_t tlut = take<uint32_t>(data, size);
    const uint32_t version = take<uint8_t>(data, size) % 6;

    // What remains is emulated memory, in 32-bit words.
    std::vector<uint8_t> rdram(data, data + (size & ~size_t(3)));
    TMEM tmem{};
    applyLoad(load, {rdram.data(), uint32_t(rdram.size())}, tmem);
    (void)loadFootprint(load);
    std::vector<uint32_t> pixels;
    decodeTMEMTile(tmem, sampled, width, height, tlut, pixels);
    (void)hashTMEM(tmem, sampled, width, std::max<uint16_t>(height, 1), tlut, version);
    return 0;
}
