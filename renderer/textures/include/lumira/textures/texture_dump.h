// Texture dumps for pack makers: while a dump folder is set, every texture met is written
// there once, named by its hash as packs name their images ("%016llx.v5" and a suffix): the
// whole TMEM (".tmem"), the decoded texture (".png"), the emulated-memory bytes and records
// of the loads that filled TMEM (".rice.rdram", ".rice.json", and for palettes
// ".rice.palette.rdram", ".rice.palette.json") and the sampling tile (".tile.json").
// Display-list thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lumira/tmem/loads.h"
#include "lumira/tmem/tile.h"

namespace Lumira {

// What one texture was drawn from.
struct TextureDumpSource {
    const TMEM *tmem = nullptr;
    TileDescriptor drawTile;
    uint16_t width = 0;
    uint16_t height = 0;
    // Other-mode TLUT field, unshifted.
    uint32_t tlut = 0;
    // The last load per TMEM word.
    const LoadOperation *tmemLoads = nullptr;
    // The host block of the emulated memory: 32-bit words in host order, dumped as they are.
    const uint8_t *rdram = nullptr;
    uint32_t rdramSize = 0;
};

class TextureDumper {
public:
    // Dumping is on while the folder is not empty; a new folder dumps every texture again.
    void setDirectory(const std::filesystem::path &folder);
    const std::filesystem::path &directory() const { return folder; }
    // Writes the dump files of a hash not dumped into this folder yet. Files that cannot be
    // opened are skipped; the hash still counts as dumped.
    void dumpTexture(uint64_t hash, const TextureDumpSource &source, bool writePNG = true);

private:
    std::filesystem::path folder;
    std::set<uint64_t> dumpedHashes;
    std::vector<uint32_t> decodeBuffer;
};

// The dump files' base name of a hash: 16 lower-case hexadecimal digits, ".v5".
std::string textureDumpName(uint64_t hash);

} // namespace Lumira
