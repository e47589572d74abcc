// The microcodes this renderer recognises: text and data segment hashes of each known
// build and the command table that serves it.
#include "lumira/displaylist/gbi.h"

namespace Lumira {

namespace {

const GBIInfo F3DGameBuild{"F3D 2.0D, the game's own build", GBIId::F3D, {}, 0};
const GBIInfo L3DGameBuild{"L3D 2.0D, the game's own build", GBIId::L3D, {}, 0};
const GBIInfo F3D20D{"F3D 2.0D, SDK 2.0E", GBIId::F3D, {}, 0};
const GBIInfo F3D20G{"F3D 2.0G", GBIId::F3D, {}, 0};
const GBIInfo F3D20H{"F3D 2.0H", GBIId::F3D, {}, 0};
const GBIInfo S2D20H{"S2D 2.0H", GBIId::Unsupported, {}, 0};
const GBIInfo S2D20HFifo{"S2D 2.0H .fifo", GBIId::Unsupported, {}, 0};

const GBIInfo StandInF3DEX2{"F3D, the stand-in cartridge's build", GBIId::F3D, {}, 0};

// The stand-in cartridge's microcode: its segments' sizes and hashes as the cartridge build
// reports them (they depend only on its microcode source).
void addStandInCartridgeRows(GBIDatabase &database) {
    database.text.push_back({0x1390, 0xDA77BC2E11ACB8DDull, {&StandInF3DEX2}});
    database.data.push_back({0x420, 0x3509AAA0AE86D0F5ull, {&StandInF3DEX2}});
}

GBIDatabase makeBuiltIn() {
    GBIDatabase database;
    database.text = {
        {0x1418, 0x4039FC02BC24A2F3ull, {&F3DGameBuild}},
        {0xFA8, 0xCD640EC520D9F1E0ull, {&L3DGameBuild}},
        {0x1400, 0x34EAA6E921BCF1B2ull, {&F3D20D, &F3D20G, &F3D20H}},
    };
    database.data = {
        {0x800, 0xD17ED94BB63DC244ull, {&F3DGameBuild}},
        {0x800, 0x4B2D1A8C46895B0Dull, {&L3DGameBuild}},
        {0xFC0, 0xDC8A6B7535C3EC67ull, {&S2D20H, &S2D20HFifo}},
    };
    addStandInCartridgeRows(database);
    return database;
}

} // namespace

const GBIDatabase &GBIDatabase::builtIn() {
    static const GBIDatabase database = makeBuiltIn();
    return database;
}

} // namespace Lumira
