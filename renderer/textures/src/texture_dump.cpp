/*
 * Writes, once per hash, what a draw's texture was built from into a folder. The outputs are the
 * raw TMEM bytes, an optional decoded PNG, and the emulated-memory bytes and JSON record of the
 * load that filled the draw tile's TMEM words. When a TLUT is in use, the palette load's bytes and
 * record are written too, and a JSON of the draw tile closes each dump. All outputs share the base
 * name from textureDumpName with a suffix appended. Nothing is written until setDirectory gives a
 * non-empty folder, and each new non-empty folder clears the set of dumped hashes.
 */
#include "lumira/textures/texture_dump.h"

#include <png.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "lumira/tmem/decode.h"

namespace Lumira {

namespace {

// unique_ptr calls this only for a non-null handle, so a failed fopen yields an empty File that
// closes nothing.
struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForWriting(const std::filesystem::path &path) {
    return File(std::fopen(path.c_str(), "wb"));
}

// A file that cannot be opened is skipped without any report to the caller.
void writeBytes(const std::filesystem::path &path, const uint8_t *bytes, size_t size) {
    if (File file = openForWriting(path)) {
        std::fwrite(bytes, 1, size, file.get());
    }
}

void writeJson(const std::filesystem::path &path, const nlohmann::json &json) {
    const std::string text = json.dump(4) + "\n";
    writeBytes(path, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

nlohmann::json tileJson(const TileDescriptor &t) {
    return {{"fmt", t.fmt},       {"siz", t.siz},       {"line", t.line},     {"tmem", t.tmem},
            {"palette", t.palette}, {"cms", t.cms},     {"cmt", t.cmt},       {"masks", t.masks},
            {"maskt", t.maskt},   {"shifts", t.shifts}, {"shiftt", t.shiftt}, {"uls", t.uls},
            {"ult", t.ult},       {"lrs", t.lrs},       {"lrt", t.lrt}};
}

const char *loadTypeText(LoadKind kind) {
    switch (kind) {
    case LoadKind::Block: return "Block";
    case LoadKind::TLUT: return "TLUT";
    default: return "Tile";
    }
}

const char *tlutText(uint32_t tlut) {
    switch (tlut) {
    case TLUTIA16: return "IA16";
    case TLUTRGBA16: return "RGBA16";
    default: return "None";
    }
}

nlohmann::json loadJson(const LoadOperation &op) {
    const TextureImage &img = op.textureImage;
    return {{"tile", tileJson(op.tile)},
            {"type", loadTypeText(op.kind)},
            {"texture", {{"address", img.address}, {"fmt", img.fmt}, {"siz", img.siz}, {"width", img.width}}}};
}

// Bytes of the emulated memory from start, cut at its end; nothing for an empty range.
void writeRange(const std::filesystem::path &path, const TextureDumpSource &source, int64_t start, int64_t length) {
    if (length <= 0 || start < 0 || start >= int64_t(source.rdramSize) || source.rdram == nullptr) {
        return;
    }
    // Cut at the end of memory: with rdramSize 0x800000, start 0x7FFF00 and length 0x200, only
    // 0x100 bytes are written.
    const int64_t size = std::min(length, int64_t(source.rdramSize) - start);
    writeBytes(path, source.rdram + start, size_t(size));
}

} // namespace

// Sixteen zero-padded lower-case hex digits and a fixed suffix: hash 0xabc gives
// "0000000000000abc.v5".
std::string textureDumpName(uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof(name), "%016" PRIx64 ".v%u", hash, 5u);
    return name;
}

void TextureDumper::setDirectory(const std::filesystem::path &directory) {
    folder = directory;
    if (!folder.empty()) {
        dumpedHashes.clear();
    }
}

void TextureDumper::dumpTexture(uint64_t hash, const TextureDumpSource &source, bool writePNG) {
    // insert fails for a hash already in the set, so each hash is dumped once per folder. The hash
    // is recorded before any write, so a failed write is not retried. The earlier checks
    // short-circuit, so a skipped source does not mark its hash.
    if (folder.empty() || source.tmem == nullptr || source.tmemLoads == nullptr || !dumpedHashes.insert(hash).second) {
        return;
    }
    const std::filesystem::path base = folder / textureDumpName(hash);
    // Suffixes are appended to the whole name rather than set as extensions, because the base
    // already ends in ".v5" and replace_extension would replace it.
    const auto file = [&](const char *suffix) { return std::filesystem::path(base.string() + suffix); };
    const TileDescriptor &drawTile = source.drawTile;

    writeBytes(file(".tmem"), source.tmem->data(), source.tmem->size());

    if (writePNG && source.width != 0 && source.height != 0) {
        if (File png = openForWriting(file(".png"))) {
            // decodeBuffer is kept between calls; the PNG rows are width * 4 bytes of RGBA.
            decodeTMEMTile(*source.tmem, drawTile, source.width, source.height, source.tlut, decodeBuffer);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = source.width;
            image.height = source.height;
            image.format = PNG_FORMAT_RGBA;
            png_image_write_to_stdio(&image, png.get(), 0, decodeBuffer.data(), int32_t(source.width) * 4, nullptr);
            png_image_free(&image);
        }
    }

    // The load that filled the tile's TMEM words, as emulated-memory bytes and its record.
    const LoadOperation &op = source.tmemLoads[drawTile.tmem & 511];
    const TileDescriptor &t = op.tile;
    const uint32_t shift = op.textureImage.siz;
    // Bytes per row of the loaded image: siz 2 and width 320 give (320 << 2) >> 1 = 640.
    int64_t stride = (int64_t(op.textureImage.width) << shift) >> 1;
    const int64_t left = int64_t(op.textureImage.address) + ((int64_t(t.uls >> 2) << shift) >> 1);
    int64_t start = op.textureImage.address;
    int64_t loadBytes = 0;
    if (op.kind == LoadKind::Tile) {
        start = left + stride * (t.ult >> 2);
        // Rows ult >> 2 through lrt >> 2 inclusive: ult 0 and lrt 124 cover 32 rows, so 32 * 640 =
        // 20480 bytes.
        loadBytes = stride * (int64_t(t.lrt >> 2) - int64_t(t.ult >> 2) + 1);
    } else if (op.kind == LoadKind::Block) {
        start = left + stride * t.ult;
        // A block load counts its span from uls to lrs in 8-byte units: siz 2 with lrs - uls =
        // 1023 gives (1023 >> 2) * 8 + 8 = 2048 bytes. The stride then grows to at least the draw
        // tile's line * 8.
        loadBytes = ((int64_t(t.lrs) - int64_t(t.uls)) >> (4 - std::min<uint32_t>(t.siz, 3))) * 8 + 8;
        stride = std::max<int64_t>(stride, 8 * int64_t(drawTile.line));
    }
    const int64_t drawRow = (int64_t(source.width) << drawTile.siz) >> 1;
    // Covers both the load and height rows of the draw; a TLUT-kind load has no loadBytes, so a
    // zero height leaves nothing to write.
    const int64_t length = std::max(loadBytes, std::max(stride, drawRow) * source.height);
    if (length > 0) {
        writeRange(file(".rice.rdram"), source, start, length);
        writeJson(file(".rice.json"), loadJson(op));
    }

    if (source.tlut != 0) {
        // The palette load is found at TMEM word 256, offset by 16 words per palette number when
        // siz is 0: palette 3 gives 304.
        const uint32_t paletteWord = drawTile.siz == 0 ? 256 + 16 * (drawTile.palette & 15) : 256;
        const LoadOperation &palette = source.tmemLoads[paletteWord & 511];
        const TileDescriptor &p = palette.tile;
        const uint32_t paletteShift = palette.textureImage.siz;
        const int64_t paletteStride = (int64_t(palette.textureImage.width) << paletteShift) >> 1;
        // Full rows from ult to lrt, plus 8 bytes per column step from uls to lrs, plus one more
        // 8-byte unit.
        const int64_t paletteBytes = paletteStride * (int64_t(p.lrt >> 2) - int64_t(p.ult >> 2)) +
                                     8 * (int64_t(p.lrs >> 2) - int64_t(p.uls >> 2)) + 8;
        const int64_t paletteStart = int64_t(palette.textureImage.address) +
                                     ((int64_t(p.uls >> 2) << paletteShift) >> 1) + paletteStride * (p.ult >> 2);
        writeRange(file(".rice.palette.rdram"), source, paletteStart, paletteBytes);
        writeJson(file(".rice.palette.json"), loadJson(palette));
    }

    // Written on every dump, whether or not the PNG or memory ranges were.
    writeJson(file(".tile.json"), {{"tile", tileJson(drawTile)},
                                   {"width", source.width},
                                   {"height", source.height},
                                   {"tlut", tlutText(source.tlut)}});
}

} // namespace Lumira
