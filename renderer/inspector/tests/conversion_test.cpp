// Colour and depth words, combiner text, texture-state JSON and the workload byte store:
// pure functions checked against values worked out by hand.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "lumira/inspector/byte_stream_writer.h"
#include "lumira/inspector/color_conversion.h"
#include "lumira/inspector/combiner_text.h"
#include "lumira/inspector/texture_state_json.h"

namespace Lumira {
namespace {

using nlohmann::json;

// Each channel sits in five bits (red 15-11, green 10-6, blue 5-1) with alpha in bit 0, e.g.
// 0x0842 has 00001 in all three colour fields, which expands to 8.
TEST(ColorConversion, SixteenBitWordsUnpackByBitReplication) {
    struct Case {
        uint16_t word;
        float4 expected;
    };
    const Case cases[] = {
        {0xFFFF, {1, 1, 1, 1}},
        {0xFFFE, {1, 1, 1, 0}},
        {0x0842, {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 0}}, // every channel 1: 00001 -> 00001000
        {0x8000, {132 / 255.0f, 0, 0, 0}},                  // red 16: 10000 -> 10000100
        {0x07C1, {0, 1, 0, 1}},                             // green 31, alpha bit
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rgba5551ToFloat4(c.word), c.expected) << std::hex << c.word;
    }
    // In the coverage form, a word with only the alpha bit set still gives alpha 7 over 255 or
    // over 65535 depending on the flag, and 0xFFFE gives zero alpha.
    EXPECT_EQ(rgba5551ToFloat4Coverage(0x0001, false), (float4{0, 0, 0, 7 / 255.0f}));
    EXPECT_EQ(rgba5551ToFloat4Coverage(0x0001, true), (float4{0, 0, 0, 7 / 65535.0f}));
    EXPECT_EQ(rgba5551ToFloat4Coverage(0xFFFE, true), (float4{1, 1, 1, 0}));
    // In the 8-bit word, red is the top byte and alpha the bottom one.
    EXPECT_EQ(rgba8ToFloat4(0xFF8000FF), (float4{1, 128 / 255.0f, 0, 1}));
}

TEST(ColorConversion, PackingRoundsHalfUpAndClamps) {
    struct Case {
        float4 color;
        uint32_t rgba8;
        uint16_t rgba5551;
    };
    // The last case packs NaN to 0 and infinity to full, so only green survives: 31 << 6 = 0x07C0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // 0.5 x 255 = 127.5 rounds up to 128; 128 >> 3 = 16 for the 5-bit red.
        {{1, 0.5f, 0, 1}, 0xFF8000FF, 0xFC01},
        {{0.5f, 0, 0, 1}, 0x800000FF, 0x8001},
        // 0.49999 x 255 = 127.497 rounds down.
        {{0.49999f, 0, 0, 0}, 0x7F000000, 0x7800},
        // 63.75 -> 64, 0.255 -> 0, 0.51 -> 1.
        {{0.25f, 0.001f, 0.002f, 0}, 0x40000100, 0x4000},
        {{2, -1, 0, 0}, 0xFF000000, 0xF800},
        {{1, 1, 1, 0}, 0xFFFFFF00, 0xFFFE},
        // Alpha that packs to a nonzero byte sets the bit; 0.001 packs to 0.
        {{1, 1, 1, 0.002f}, 0xFFFFFF01, 0xFFFF},
        {{1, 1, 1, 0.001f}, 0xFFFFFF00, 0xFFFE},
        {{nan, std::numeric_limits<float>::infinity(), 0, nan}, 0x00FF0000, 0x07C0},
    };
    // Each colour is checked against both packings so the two rounding paths agree.
    for (const Case &c : cases) {
        EXPECT_EQ(float4ToRgba8(c.color), c.rgba8) << c.color[0] << " " << c.color[1];
        EXPECT_EQ(float4ToRgba5551(c.color), c.rgba5551) << c.color[0] << " " << c.color[1];
    }
}

// Every one of the 65536 16-bit words must pack back to itself after unpacking.
TEST(ColorConversion, EveryWordSurvivesUnpackAndPack) {
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
        ASSERT_EQ(float4ToRgba5551(rgba5551ToFloat4(uint16_t(word))), word);
    }
    for (uint32_t byte = 0; byte <= 0xFF; ++byte) {
        // Distinct values per channel catch swapped bytes: byte 1 gives 0x01FE015B.
        const uint32_t word = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        ASSERT_EQ(float4ToRgba8(rgba8ToFloat4(word)), word);
    }
}

// The top three bits are the exponent and bits 2-12 an 11-bit mantissa. Exponents 1, 6 and 7 start
// at 0x20000, 0x3F000 and 0x3F800, and the mantissa is shifted left by 6 minus the exponent, down
// to 0 at exponent 7.
TEST(DepthConversion, ExponentAndMantissaGiveEighteenBitDepth) {
    struct Case {
        uint16_t word;
        uint32_t depth18;
    };
    const Case cases[] = {
        {0x0000, 0},
        {0x0003, 0},                      // bits 0-1 are ignored
        {0x1FFC, 0x7FF << 6},             // e 0, m 0x7FF
        {0x2000, 0x20000},                // e 1, m 0
        {0x2004, (1 << 5) + 0x20000},     // e 1, m 1
        {0xC000, 0x3F000},                // e 6, m 0
        {0xE000, 0x3F800},                // e 7, m 0: shift 0
        {0xFFFC, 0x7FF + 0x3F800},        // the farthest depth, 262143
    };
    for (const Case &c : cases) {
        // Exact float equality: the result must be the 18-bit depth divided by 2^18 - 1.
        EXPECT_EQ(depth16ToFloat(c.word), float(c.depth18) / 262143.0f) << std::hex << c.word;
    }
    EXPECT_EQ(depth16ToFloat(0xFFFC), 1.0f);
    // Depth never decreases as the word grows.
    float previous = 0.0f;
    // Steps of 4 skip the two ignored low bits.
    for (uint32_t word = 0; word <= 0xFFFF; word += 4) {
        const float depth = depth16ToFloat(uint16_t(word));
        ASSERT_GE(depth, previous) << std::hex << word;
        previous = depth;
    }
}

TEST(CombinerText, FieldsAreNamedWithTheirRawValues) {
    struct Case {
        uint32_t word0;
        uint32_t word1;
        uint8_t cycle;
        bool alpha;
        const char *expected;
    };
    // Bit positions the cases use: colour cycle 0 has A at word0 bit 20, C at word0 bit 15, B at
    // word1 bit 28 and D at word1 bit 15. Cycle 1 has A at word0 bit 5, C at word0 bit 0, B at
    // word1 bit 24 and D at word1 bit 6.
    const Case cases[] = {
        // Colour A 1, B 15, C 4, D 7 of cycle 0.
        {1u << 20 | 4u << 15, 15u << 28 | 7u << 15, 0, false, "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"},
        {0, 0, 0, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)"},
        {0, 0, 1, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)"},
        {0, 0, 0, true, "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)"},
        {0, 0, 1, true, "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)"},
        // Cycle 1 colour, selected by a flag of 2: A 6, B 6, C 15, D 6.
        {6u << 5 | 15u, 6u << 24 | 6u << 6, 2, false, "(C_ONE(6) - C_KEY_CENTER(6)) * C_K5(15) + C_ONE(6)"},
        // Cycle 0 colour: A 7, B 7, C 16, D 5.
        {7u << 20 | 16u << 15, 7u << 28 | 5u << 15, 0, false,
         "(C_NOISE(7) - C_K4(7)) * C_ZERO(16) + C_ENVIRONMENT(5)"},
        // Colour C 6 and 14 map into the middle of the names.
        {6u << 15, 0, 0, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_KEY_SCALE(6) + C_COMBINED(0)"},
        {14u, 0, 1, false, "(C_COMBINED(0) - C_COMBINED(0)) * C_PRIM_LOD_FRAC(14) + C_COMBINED(0)"},
        // Alpha cycle 0: A 3 (word 0), B 4, C 6 (word 0), D 5.
        {3u << 12 | 6u << 9, 4u << 12 | 5u << 9, 0, true,
         "(A_PRIMITIVE(3) - A_SHADE(4)) * A_PRIM_LOD_FRAC(6) + A_ENVIRONMENT(5)"},
        // Alpha cycle 1, all in word 1: A 6, B 7, C 1, D 2.
        {0, 6u << 21 | 7u << 3 | 1u << 18 | 2u, 1, true, "(A_ONE(6) - A_ZERO(7)) * A_TEXEL0(1) + A_TEXEL1(2)"},
    };
    for (const Case &c : cases) {
        // With all-zero words, the alpha text names input C 0 as A_LOD_FRACTION where colour text
        // says C_COMBINED.
        const std::string text = c.alpha ? alphaCombinerText(c.word0, c.word1, c.cycle)
                                         : colorCombinerText(c.word0, c.word1, c.cycle);
        EXPECT_EQ(text, c.expected);
    }
    // Index 18 is named C_K5; an index past the name table, such as 21, gives an empty string.
    EXPECT_STREQ(colorCombinerInputName(18), "C_K5");
    EXPECT_STREQ(colorCombinerInputName(21), "");
}

// Field by field: the record has padding that a byte comparison would read.
auto tileFields(const RDP::TileDescriptor &t) {
    // The tuple compares fields in this order, so any single differing field fails the check.
    return std::tuple(t.fmt, t.siz, t.line, t.tmem, t.palette, t.cms, t.cmt, t.masks, t.maskt, t.shifts, t.shiftt,
                      t.uls, t.ult, t.lrs, t.lrt);
}

// nlohmann::json keeps object keys in sorted order by default, so the dump is alphabetical
// regardless of write order.
TEST(TextureStateJson, WritesUnsignedKeysInSortedOrder) {
    RDP::TileDescriptor tile;
    tile.fmt = 2;
    tile.siz = 1;
    tile.line = 0x1FF;
    tile.tmem = 0x100;
    tile.palette = 15;
    tile.cms = 3;
    tile.cmt = 1;
    tile.masks = 5;
    tile.maskt = 6;
    tile.shifts = 10;
    tile.shiftt = 11;
    tile.uls = 0xFFFF;
    tile.ult = 4;
    tile.lrs = 124;
    tile.lrt = 0x8000;
    // A null value becomes an object on the first key written into it.
    json written = nullptr;
    toJson(written, tile);
    EXPECT_EQ(written.dump(), R"({"cms":3,"cmt":1,"fmt":2,"line":511,"lrs":124,"lrt":32768,"masks":5,"maskt":6,)"
                              R"("palette":15,"shifts":10,"shiftt":11,"siz":1,"tmem":256,"uls":65535,"ult":4})");
    RDP::TileDescriptor read;
    fromJson(written, read);
    EXPECT_EQ(tileFields(read), tileFields(tile));

    RDP::TextureImage image{0x80000000, 4, 2, 320};
    // toJson adds to an existing object, so the unrelated "extra" key survives and fromJson later
    // ignores it.
    json imageJson = {{"extra", 1}};
    toJson(imageJson, image);
    EXPECT_EQ(imageJson.dump(), R"({"address":2147483648,"extra":1,"fmt":4,"siz":2,"width":320})");
    RDP::TextureImage readImage;
    fromJson(imageJson, readImage);
    EXPECT_EQ(readImage.address, 0x80000000u);
    EXPECT_EQ(readImage.width, 320);
}

TEST(TextureStateJson, ReadingNarrowsToTheFieldWidth) {
    RDP::TileDescriptor tile;
    tile.line = 7;
    fromJson(json::parse(R"({"line": 70000, "fmt": 257, "uls": -1, "tmem": 3.9, "cms": true})"), tile);
    EXPECT_EQ(tile.line, 4464);
    EXPECT_EQ(tile.fmt, 1);
    EXPECT_EQ(tile.uls, 0xFFFF);
    EXPECT_EQ(tile.tmem, 3);
    EXPECT_EQ(tile.cms, 1);
    EXPECT_EQ(tile.siz, 0);

    // An empty object resets every field to its default.
    fromJson(json::object(), tile);
    EXPECT_EQ(tileFields(tile), tileFields(RDP::TileDescriptor{}));

    // A non-object and a string where a number is expected both throw json::type_error.
    EXPECT_THROW(fromJson(json::array(), tile), json::type_error);
    EXPECT_THROW(fromJson(json{{"fmt", "2"}}, tile), json::type_error);
}

// find returns the newest entry at that address whose kind does not exceed the query. Kind 1
// matches nothing, 4 finds the kind-2 entry, and 5 or more finds the kind-5 entry stored at offset
// 4.
TEST(ByteStreamWriter, FindsTheNewestRunOfEarlierPairs) {
    ByteStreamWriter store;
    EXPECT_EQ(store.find(0, 0), nullptr);

    const uint8_t first[4] = {1, 2, 3, 4};
    const uint8_t second[6] = {9, 8, 7, 6, 5, 4};
    store.append(2, 0x80100000, first, sizeof(first));
    store.append(5, 0x80100000, second, sizeof(second));
    store.append(3, 0x80200000, first, sizeof(first));

    EXPECT_EQ(store.find(1, 0x80100000), nullptr);
    const ByteStreamWriter::Entry *atFour = store.find(4, 0x80100000);
    ASSERT_NE(atFour, nullptr);
    EXPECT_EQ(atFour->length, 4u);
    EXPECT_EQ(std::memcmp(store.getData(*atFour), first, 4), 0);
    for (uint32_t kind : {5u, 6u, 0xFFFFFFFFu}) {
        const ByteStreamWriter::Entry *entry = store.find(kind, 0x80100000);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->offset, 4u);
        EXPECT_EQ(std::memcmp(store.getData(*entry), second, 6), 0);
    }
}

// The first 10-byte append on an empty store grows the buffer to 15 (10 * 1.5), and the next 5
// bytes fill it exactly. reset drops the entries but keeps the 15 bytes, so the next append starts
// at offset 0.
TEST(ByteStreamWriter, GrowsByHalfAndKeepsStorageAcrossResets) {
    ByteStreamWriter store;
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    store.append(0, 1, data, 10);
    EXPECT_EQ(store.size, 10u);
    EXPECT_EQ(store.bytes.size(), 15u);
    store.append(0, 2, data, 5); // fits the spare bytes
    EXPECT_EQ(store.bytes.size(), 15u);

    store.reset();
    EXPECT_EQ(store.find(0xFFFFFFFF, 1), nullptr);
    EXPECT_EQ(store.find(0xFFFFFFFF, 2), nullptr);
    store.append(0, 3, data + 2, 8);
    EXPECT_EQ(store.entries.back().offset, 0u);
    EXPECT_EQ(store.bytes.size(), 15u);
    EXPECT_EQ(store.getData(store.entries.back())[0], 3);
}

// Ordering is lexicographic over the three indices as unsigned values; the duplicate {0, 2, 0}
// collapses, leaving five, and 0xFFFFFFFF sorts last.
TEST(CallIndices, OrderByPairThenProjectionThenCall) {
    const std::set<CallIndices> calls = {
        {1, 0, 0}, {0, 2, 1}, {0, 2, 0}, {0, 0, 0xFFFFFFFF}, {0xFFFFFFFF, 0, 0}, {0, 2, 0},
    };
    const std::vector<CallIndices> expected = {
        {0, 0, 0xFFFFFFFF}, {0, 2, 0}, {0, 2, 1}, {1, 0, 0}, {0xFFFFFFFF, 0, 0},
    };
    EXPECT_EQ(std::vector<CallIndices>(calls.begin(), calls.end()), expected);
}

} // namespace
} // namespace Lumira
