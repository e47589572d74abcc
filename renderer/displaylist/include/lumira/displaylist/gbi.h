// Command tables of the microcode families and the detector that picks one for a graphics
// task by hashing the microcode's text and data segments in emulated memory and looking
// both up in a database of known microcodes. The database is handed in, so detection can
// be tested with made-up microcode.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lumira/displaylist/display_list.h"

namespace Lumira {

class State;

// Command-table ids: which family's table serves a microcode.
enum class GBIId : uint32_t {
    Unsupported = 0,
    RDP = 1,
    F3D = 2,
    F3DVariantA = 3,
    F3DVariantB = 4,
    F3DVariantC = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
    L3D = 12,
};

constexpr uint32_t GBICount = 13;

struct UCodeFlags {
    uint8_t lxVariant = 0;
    uint8_t noN = 0;
    uint8_t rejVariant = 0;
    uint8_t hVariant = 0;
};

// Keys of a table's flag constants: where its microcode keeps these bits.
enum class GBIConstant : uint32_t {
    MatrixProjection = 1,
    MatrixLoad = 3,
    MatrixPush = 5,
    ShadingSmooth = 7,
    CullFront = 8,
    CullBoth = 10,
};

struct GBI {
    uint32_t id = 0; // 0 until the record is filled
    GBIResetFunction resetFromTask = nullptr;
    GBIResetFunction resetFromLoad = nullptr;
    std::array<GBIFunction, 256> handlers{};
    std::unordered_map<uint32_t, uint32_t> constants;
    UCodeFlags ucodeFlags;
    uint8_t pointLighting = 0;

    // A key never filled reads as 0 (and is entered so).
    uint32_t constant(GBIConstant key) { return constants[uint32_t(key)]; }
};

struct GBIInfo {
    const char *name;
    GBIId id;
    UCodeFlags ucodeFlags;
    uint8_t pointLighting;
};

struct GBIDatabaseEntry {
    uint32_t size; // bytes of the segment the hash covers
    uint64_t hash; // XXH3-64 of those bytes as they lie in emulated memory; all ones: probe
    std::vector<const GBIInfo *> infos;
};

struct GBIDatabase {
    std::vector<GBIDatabaseEntry> text;
    std::vector<GBIDatabaseEntry> data;

    // The microcodes this renderer knows.
    static const GBIDatabase &builtIn();
    static constexpr uint64_t ProbeHash = 0xFFFFFFFFFFFFFFFFull;
};

class GBIManager {
public:
    // The descriptions the entries point to must outlive the manager; the tables are
    // sorted by size here.
    explicit GBIManager(GBIDatabase database = GBIDatabase::builtIn());

    // The table for the microcode at these (masked) addresses, filled on first use, or null
    // when the microcode is unknown. Segments reaching past rdramSize are never hashed.
    GBI *getGBIForRDRAM(const uint8_t *rdram, uint32_t rdramSize, uint32_t textAddress, uint32_t dataAddress);
    // The table of raw rasteriser command lists.
    GBI *getRDPGBI();
    // Prints what the data segment says about an unrecognised microcode.
    static void reportUnknownMicrocode(const uint8_t *rdram, uint32_t rdramSize, uint32_t dataAddress);

private:
    // Index of the last entry matching the segment, or -1.
    static int32_t matchSegment(const std::vector<GBIDatabaseEntry> &entries, const uint8_t *segment,
                                uint32_t available);

    GBIDatabase database;
    std::array<GBI, GBICount> gbis;
};

// Table fillers, one per family; a derived family runs its base filler first.
namespace GBI_RDP {
void setup(GBI &gbi, bool displayListForm);
}
namespace GBI_F3D {
void setup(GBI &gbi);
}
namespace GBI_F3DEX {
void setup(GBI &gbi);
}
namespace GBI_F3DEX2 {
void setup(GBI &gbi);
}
namespace GBI_S2DEX {
void setup(GBI &gbi);
}
namespace GBI_S2DEX2 {
void setup(GBI &gbi);
}

// The renderer-control command (placed by the families) and the extended command set the
// interpreter dispatches to while it is on.
namespace GBI_EXTENDED {
// Low 24 bits of a renderer-control command; the port's patch code writes the same value.
constexpr uint32_t RendererControlTag = 0x4C554D;
constexpr uint32_t CommandCount = 53;
void rendererControl(State *state, DisplayList **cursor);
// Runs the extended command the low 24 bits of w0 select; later indices do nothing.
void dispatch(State *state, DisplayList **cursor);
// Puts the renderer-control command at this command byte.
void place(GBI &gbi, uint8_t command);
} // namespace GBI_EXTENDED

} // namespace Lumira
