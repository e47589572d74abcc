/*
 * Renders one cycle of the set-combine command as text. Fixed field tables say where each of A, B,
 * C and D lies in the two words for each cycle. Colour fields pass through a per-slot mapping onto
 * one shared name table, because each slot's raw values mean different inputs. Alpha fields index
 * their names directly, with a separate table for the C slot.
 */
#include "lumira/inspector/combiner_text.h"

#include <array>

namespace Lumira {

namespace {

// Shared by all four colour slots; the slot functions below turn raw field values into indices
// here.
constexpr std::array<const char *, 21> ColorInputNames = {
    "C_COMBINED",     "C_TEXEL0",          "C_TEXEL1",       "C_PRIMITIVE",     "C_SHADE",
    "C_ENVIRONMENT",  "C_KEY_CENTER",      "C_KEY_SCALE",    "C_COMBINED_ALPHA", "C_TEXEL0_ALPHA",
    "C_TEXEL1_ALPHA", "C_PRIMITIVE_ALPHA", "C_SHADE_ALPHA",  "C_ENV_ALPHA",     "C_LOD_FRACTION",
    "C_PRIM_LOD_FRAC", "C_NOISE",          "C_K4",           "C_K5",            "C_ONE",
    "C_ZERO",
};

// One and Zero are indices into ColorInputNames (C_ONE and C_ZERO).
constexpr uint32_t One = 19;
constexpr uint32_t Zero = 20;

constexpr std::array<const char *, 8> AlphaInputNames = {
    "A_COMBINED", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_ONE", "A_ZERO",
};

// Names for the alpha C slot, whose values 0 and 6 mean LOD fractions rather than combined alpha
// and one.
constexpr std::array<const char *, 8> AlphaMultiplierNames = {
    "A_LOD_FRACTION", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_PRIM_LOD_FRAC", "A_ZERO",
};

// Where a field lies: which word, its lowest bit, its width.
struct Field {
    uint8_t word;
    uint8_t shift;
    uint8_t bits;

    // bits is at most 5, so the mask never needs a 32-bit shift.
    uint32_t extract(uint32_t word0, uint32_t word1) const {
        return ((word == 0 ? word0 : word1) >> shift) & ((1u << bits) - 1);
    }
};

// A, B, C, D of one cycle.
using Fields = std::array<Field, 4>;

// Row 0 is cycle 0, row 1 cycle 1. Cycle 0 colour A, for instance, is bits 20-23 of word 0, so
// word0 0x00100000 gives A = 1, shown as C_TEXEL0(1).
constexpr std::array<Fields, 2> ColorFields = {{
    {{{0, 20, 4}, {1, 28, 4}, {0, 15, 5}, {1, 15, 3}}},
    {{{0, 5, 4}, {1, 24, 4}, {0, 0, 5}, {1, 6, 3}}},
}};

constexpr std::array<Fields, 2> AlphaFields = {{
    {{{0, 12, 3}, {1, 12, 3}, {0, 9, 3}, {1, 9, 3}}},
    {{{1, 21, 3}, {1, 3, 3}, {1, 18, 3}, {1, 0, 3}}},
}};

// Raw 0-5 name themselves, 6 is C_ONE, 7 is C_NOISE, and 8-15 are C_ZERO.
uint32_t colorA(uint32_t value) {
    return value <= 5 ? value : value == 6 ? One : value == 7 ? 16 : Zero;
}

// Raw 0-6 name themselves, 7 is C_K4, and 8-15 are C_ZERO, so B = 15 shows as C_ZERO(15).
uint32_t colorB(uint32_t value) {
    return value <= 6 ? value : value == 7 ? 17 : Zero;
}

// Raw 6-15 map through Upper, so 6 is C_KEY_SCALE and 15 is C_K5; raw 16-31 are C_ZERO.
uint32_t colorC(uint32_t value) {
    constexpr std::array<uint32_t, 10> Upper = {7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
    return value <= 5 ? value : value <= 15 ? Upper[value - 6] : Zero;
}

// The 3-bit D slot: 6 is C_ONE and 7 is C_ZERO.
uint32_t colorD(uint32_t value) {
    return value <= 5 ? value : value == 6 ? One : Zero;
}

std::string input(const char *name, uint32_t value) {
    return std::string(name) + "(" + std::to_string(value) + ")";
}

std::string formula(const std::array<std::string, 4> &inputs) {
    return "(" + inputs[0] + " - " + inputs[1] + ") * " + inputs[2] + " + " + inputs[3];
}

} // namespace

const char *colorCombinerInputName(uint32_t index) {
    return index < ColorInputNames.size() ? ColorInputNames[index] : "";
}

std::string colorCombinerText(uint32_t word0, uint32_t word1, uint8_t cycle) {
    // Any nonzero cycle picks row 1. Each input prints its name with the raw value, not the mapped
    // index.
    const Fields &fields = ColorFields[cycle != 0];
    const uint32_t a = fields[0].extract(word0, word1);
    const uint32_t b = fields[1].extract(word0, word1);
    const uint32_t c = fields[2].extract(word0, word1);
    const uint32_t d = fields[3].extract(word0, word1);
    return formula({input(ColorInputNames[colorA(a)], a), input(ColorInputNames[colorB(b)], b),
                    input(ColorInputNames[colorC(c)], c), input(ColorInputNames[colorD(d)], d)});
}

std::string alphaCombinerText(uint32_t word0, uint32_t word1, uint8_t cycle) {
    const Fields &fields = AlphaFields[cycle != 0];
    const uint32_t a = fields[0].extract(word0, word1);
    const uint32_t b = fields[1].extract(word0, word1);
    const uint32_t c = fields[2].extract(word0, word1);
    const uint32_t d = fields[3].extract(word0, word1);
    // All alpha fields are 3 bits, so their values 0-7 index the 8-entry tables without mapping.
    return formula({input(AlphaInputNames[a], a), input(AlphaInputNames[b], b), input(AlphaMultiplierNames[c], c),
                    input(AlphaInputNames[d], d)});
}

} // namespace Lumira
