/*
 * Tests the texture dumper against a fixture that fills TMEM and emulated memory with byte
 * patterns derived from position, so every dumped byte can be traced back to its source. The
 * fixture describes a draw of a 4x2 16-bit tile, plus the load records that filled TMEM, indexed
 * by TMEM word. Each test points the dumper at a temporary folder and dumps under a chosen hash.
 * It then compares the folder's files, byte for byte or as text, with values recomputed from the
 * fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lumira/textures/replacement_image.h"
#include "lumira/textures/texture_dump.h"
#include "pack_fixture.h"

namespace Lumira {
namespace {

using test::readFile;
using test::TempFolder;

// Turns a file's raw bytes into a string, so the JSON dumps can be compared as text.
std::string readText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Lists the names of everything directly in folder, sorted so that comparisons do not depend on
// the order the directory iterator yields them.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An RGBA16 4x2 tile at TMEM word 0, filled by a tile load of rows 3-4 of a 16-texel-wide
// image; a palette load record at word 256.
class TextureDumpTest : public testing::Test {
protected:
    // TMEM holds i*11+3 and the 0x2000 bytes of emulated memory hold i*5+1, both truncated to a
    // byte, so neighbouring bytes differ and a slice shows where it came from; e.g. TMEM byte 12
    // holds 135.
    TextureDumpTest() : rdram(0x2000) {
        for (size_t i = 0; i < tmem.size(); i++) {
            tmem[i] = uint8_t(i * 11 + 3);
        }
        for (size_t i = 0; i < rdram.size(); i++) {
            rdram[i] = uint8_t(i * 5 + 1);
        }
        source.tmem = &tmem;
        source.drawTile.siz = 2;
        source.drawTile.line = 1;
        source.drawTile.cms = 2;
        // Tile coordinates are 10.2 fixed point: 3 << 2 is texel 3, so the draw tile spans texels
        // 0-3 by 0-1, matching width 4 and height 2.
        source.drawTile.lrs = 3 << 2;
        source.drawTile.lrt = 1 << 2;
        source.width = 4;
        source.height = 2;
        source.tmemLoads = loads.data();
        source.rdram = rdram.data();
        source.rdramSize = uint32_t(rdram.size());

        // loads is indexed by TMEM word, so this is the load that filled word 0: texels 4-7 of
        // rows 3-4 of a 16-bit image 16 texels wide at 0x400.
        LoadOperation& load = loads[0];
        load.kind = LoadKind::Tile;
        load.textureImage = {0x400, 0, 2, 16};
        load.tile.siz = 2;
        load.tile.line = 1;
        load.tile.uls = 4 << 2;
        load.tile.ult = 3 << 2;
        load.tile.lrs = 7 << 2;
        load.tile.lrt = 4 << 2;
        // The palette record sits at word 256, the start of TMEM's high half; lrs 15 means entries
        // 0 to 15.
        LoadOperation& palette = loads[256];
        palette.kind = LoadKind::TLUT;
        palette.textureImage = {0x1000, 0, 2, 1};
        palette.tile.tmem = 256;
        palette.tile.lrs = 15 << 2;
    }

    TMEM tmem{};
    std::array<LoadOperation, 512> loads{};
    std::vector<uint8_t> rdram;
    TextureDumpSource source;
    TempFolder folder;
};

// A dumper with no directory writes nothing; once a directory is set, one dump writes five files
// named by the hash as 16 hex digits plus .v5.
TEST_F(TextureDumpTest, WritesTheExactFilesOnceAFolder) {
    TextureDumper dumper;
    dumper.dumpTexture(0xAB, source);
    EXPECT_TRUE(filesIn(folder.path()).empty()) << "no folder, no dump";

    dumper.setDirectory(folder.path());
    dumper.dumpTexture(0x0123456789abcdefull, source);
    const std::string base = "0123456789abcdef.v5";
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{base + ".png", base + ".rice.json",
                                                                  base + ".rice.rdram", base + ".tile.json",
                                                                  base + ".tmem"}));
    const auto path = [&](const char* suffix) { return folder.path() / (base + suffix); };
    // The .tmem file is all 4096 bytes of TMEM, not only the tile's words.
    EXPECT_EQ(readFile(path(".tmem")), std::vector<uint8_t>(tmem.begin(), tmem.end()));

    // Rows of 16 texels of 2 bytes from row 3 on, texel 4: stride 32; the load's two rows.
    const uint32_t start = 0x400 + 8 + 32 * 3;
    // The expected bytes are a plain slice of the memory vector, so the dump must keep them as
    // stored, without the XOR-3 byte order of RDRAMView::consoleByte.
    EXPECT_EQ(readFile(path(".rice.rdram")), std::vector<uint8_t>(rdram.begin() + start, rdram.begin() + start + 64));

    // The texels as the console reads them: 5-5-5-1, odd rows with their word halves swapped.
    const std::optional<ReplacementImage> png = decodePng(readFile(path(".png")));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 4u);
    ASSERT_EQ(png->height, 2u);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            const uint32_t at = (y * 8 + x * 2) ^ (y & 1 ? 4 : 0);
            const uint32_t v = uint32_t(tmem[at]) << 8 | tmem[at + 1];
            const auto widen = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
            const uint8_t* got = &png->data[(y * 4 + x) * 4];
            EXPECT_EQ(std::vector<uint8_t>(got, got + 4),
                      (std::vector<uint8_t>{widen(v >> 11), widen((v >> 6) & 31), widen((v >> 1) & 31),
                                            uint8_t(v & 1 ? 255 : 0)}))
                << x << "," << y;
        }
    }

    const std::string tileObject = R"({
        "cms": 2,
        "cmt": 0,
        "fmt": 0,
        "line": 1,
        "lrs": LRS,
        "lrt": LRT,
        "masks": 0,
        "maskt": 0,
        "palette": 0,
        "shifts": 0,
        "shiftt": 0,
        "siz": 2,
        "tmem": 0,
        "uls": ULS,
        "ult": ULT
    })";
    // Fills the placeholders of tileObject. Each key is three characters, hence the replaced
    // length of 3. The cms entry is rewritten because the load's tile has cms 0 while the draw
    // tile has 2.
    const auto tileWith = [&](int uls, int ult, int lrs, int lrt, uint32_t cms) {
        std::string text = tileObject;
        for (const auto& [key, value] : {std::pair{"ULS", uls}, {"ULT", ult}, {"LRS", lrs}, {"LRT", lrt}}) {
            text.replace(text.find(key), 3, std::to_string(value));
        }
        text.replace(text.find("\"cms\": 2"), 8, "\"cms\": " + std::to_string(cms));
        return text;
    };
    // The draw tile as the fixture set it (lrs 12 and lrt 4 are texels 3 and 1), with tlut "None"
    // since source.tlut is 0; keys come out in sorted order.
    EXPECT_EQ(readText(path(".tile.json")), "{\n    \"height\": 2,\n    \"tile\": " + tileWith(0, 0, 12, 4, 2) +
                                                ",\n    \"tlut\": \"None\",\n    \"width\": 4\n}\n");
    // The load record: 1024 is the image address 0x400, and the tile carries the load's 10.2
    // coordinates 16, 12, 28 and 16.
    EXPECT_EQ(readText(path(".rice.json")),
              "{\n    \"texture\": {\n        \"address\": 1024,\n        \"fmt\": 0,\n        \"siz\": 2,\n"
              "        \"width\": 16\n    },\n    \"tile\": " +
                  tileWith(16, 12, 28, 16, 0) + ",\n    \"type\": \"Tile\"\n}\n");

    // Once per folder: removed files stay removed until dumping starts again.
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    // Same hash, same folder: no files are expected even though the earlier ones were removed, and
    // only a new setDirectory makes the next dump write all five again.
    dumper.dumpTexture(0x0123456789abcdefull, source);
    EXPECT_TRUE(filesIn(folder.path()).empty());
    dumper.setDirectory(folder.path());
    dumper.dumpTexture(0x0123456789abcdefull, source);
    EXPECT_EQ(filesIn(folder.path()).size(), 5u);
}

TEST_F(TextureDumpTest, PalettesAndRangesPastTheEndOfMemory) {
    TextureDumper dumper;
    dumper.setDirectory(folder.path());
    // The palette type bit without the enable bit: palette files, yet "None" for the tile.
    source.tlut = 0x4000;
    // The load reads from near the end of memory: the dump stops there.
    loads[0].textureImage.address = uint32_t(rdram.size()) - 40;
    // With uls and ult at 0 the read starts exactly at the image address, so only the end of
    // memory shortens it.
    loads[0].tile.uls = 0;
    loads[0].tile.ult = 0;
    dumper.dumpTexture(7, source);
    const std::string base = "0000000000000007.v5";
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{base + ".png", base + ".rice.json", base + ".rice.palette.json",
                                        base + ".rice.palette.rdram", base + ".rice.rdram", base + ".tile.json",
                                        base + ".tmem"}));
    // Only the 40 bytes inside memory are dumped; nothing stands in for the part of the load past
    // the end.
    EXPECT_EQ(readFile(folder.path() / (base + ".rice.rdram")),
              std::vector<uint8_t>(rdram.end() - 40, rdram.end()));
    // 16 entries of 2 bytes: 8 x (15 - 0) + 8 bytes from the palette's address.
    EXPECT_EQ(readFile(folder.path() / (base + ".rice.palette.rdram")),
              std::vector<uint8_t>(rdram.begin() + 0x1000, rdram.begin() + 0x1000 + 128));
    // The palette load is dumped with its own kind, while the tile file still reports no palette.
    EXPECT_NE(readText(folder.path() / (base + ".rice.palette.json")).find("\"type\": \"TLUT\""), std::string::npos);
    EXPECT_NE(readText(folder.path() / (base + ".tile.json")).find("\"tlut\": \"None\""), std::string::npos);
}

} // namespace
} // namespace Lumira
