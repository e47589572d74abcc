/*
 * Keeps the palette and typography tables that the rest of the library reads by index, with a
 * matching table of color names. Both tables are mutable globals: set_color and set_typography
 * change what later lookups return, and the code takes no lock around them. Lookups past the end
 * give nullopt, and writes past the end are ignored, so an out-of-range index never touches memory
 * outside a table. get_theme_color_rgba lays an optional alpha over a palette color.
 */
#include "tivraui/theme.h"

#include <array>

namespace tivraui {

namespace {

// The position in this array is the color id used across the library, as in
// set_background_color(64u); reordering entries changes every such color.
std::array<Color, theme::kPaletteSize> g_palette = {{
    {10, 10, 11, 255}, {19, 20, 21, 255}, {27, 27, 29, 255}, {199, 200, 204, 26}, {10, 10, 11, 242},
    {0, 0, 0, 89}, {10, 10, 11, 184}, {242, 242, 242, 255}, {245, 245, 245, 255}, {204, 204, 204, 255},
    {255, 255, 255, 153}, {242, 242, 242, 13}, {242, 242, 242, 51}, {242, 242, 242, 77}, {242, 242, 242, 128},
    {242, 242, 242, 204}, {226, 226, 226, 255}, {167, 191, 241, 255}, {0, 38, 117, 255}, {29, 93, 226, 13},
    {29, 93, 226, 51}, {29, 93, 226, 77}, {29, 93, 226, 128}, {29, 93, 226, 204}, {247, 158, 8, 255},
    {255, 215, 148, 255}, {224, 141, 0, 255}, {247, 158, 8, 13}, {247, 158, 8, 51}, {247, 158, 8, 77},
    {247, 158, 8, 128}, {247, 158, 8, 204}, {255, 254, 0, 255}, {255, 254, 143, 255}, {197, 163, 2, 255},
    {255, 254, 0, 13}, {255, 254, 0, 51}, {255, 254, 0, 77}, {255, 254, 0, 128}, {255, 254, 0, 204},
    {255, 53, 31, 255}, {255, 149, 138, 255}, {163, 16, 0, 255}, {255, 53, 31, 13}, {255, 53, 31, 51},
    {255, 53, 31, 77}, {255, 53, 31, 128}, {255, 53, 31, 204}, {40, 238, 32, 255}, {155, 247, 151, 255},
    {18, 157, 12, 255}, {40, 238, 32, 13}, {40, 238, 32, 51}, {40, 238, 32, 77}, {40, 238, 32, 128},
    {40, 238, 32, 204}, {255, 255, 255, 51}, {255, 255, 255, 26}, {255, 255, 255, 77}, {255, 255, 255, 153},
    {182, 194, 221, 26}, {182, 194, 221, 13}, {182, 194, 221, 204}, {182, 194, 221, 255}, {0, 0, 0, 0},
    {51, 51, 255, 255}, {178, 178, 255, 255}, {32, 32, 172, 255}, {51, 51, 255, 13}, {51, 51, 255, 51},
    {51, 51, 255, 77}, {51, 51, 255, 128}, {51, 51, 255, 204}, {255, 255, 255, 255}, {255, 255, 255, 13},
    {255, 255, 255, 51}, {255, 255, 255, 77}, {255, 255, 255, 128}, {255, 255, 255, 204}, {13, 13, 13, 255},
    {26, 26, 26, 255}, {64, 64, 64, 255}, {128, 128, 128, 255}, {191, 191, 191, 255}, {229, 229, 229, 255},
    {0, 185, 253, 255}, {253, 76, 0, 255}, {253, 194, 0, 255}, {147, 253, 0, 255}, {0, 253, 164, 255},
    {253, 0, 189, 255}, {140, 74, 255, 255}, {255, 186, 118, 255},
}};

// Each entry's third value is derived from its size, for example 36 * 0.05 = 1.8; entry 7 is read
// by get_base_rcss for the body text.
std::array<Typography, theme::kTypographyCount> g_typography = {{
    {68, 68, 68 * 0.01f, 700, 0},
    {52, 52, 52 * 0.01f, 700, 0},
    {36, 36, 36 * 0.01f, 700, 0},
    {36, 36, 36 * 0.05f, 500, 0},
    {28, 28, 28 * 0.05f, 500, 0},
    {20, 20, 20 * 0.07f, 500, 0},
    {18, 18, 18 * 0.07f, 400, 0},
    {20, 20, 0, 400, 0},
}};

// Must keep the same order as g_palette: name i describes color i, and kPaletteSize bounds both,
// so a new color needs a name at the same position.
constexpr const char* kColorNames[theme::kPaletteSize] = {
    "Background1", "Background2", "Background3", "BGOverlay", "ModalOverlay", "BGShadow", "BGShadow2", "Text", "TextActive",
    "TextDim", "TextInactive", "TextA5", "TextA20", "TextA30", "TextA50", "TextA80", "Primary", "PrimaryL", "PrimaryD",
    "PrimaryA5", "PrimaryA20", "PrimaryA30", "PrimaryA50", "PrimaryA80", "Secondary", "SecondaryL", "SecondaryD",
    "SecondaryA5", "SecondaryA20", "SecondaryA30", "SecondaryA50", "SecondaryA80", "Warning", "WarningL", "WarningD",
    "WarningA5", "WarningA20", "WarningA30", "WarningA50", "WarningA80", "Danger", "DangerL", "DangerD", "DangerA5",
    "DangerA20", "DangerA30", "DangerA50", "DangerA80", "Success", "SuccessL", "SuccessD", "SuccessA5", "SuccessA20",
    "SuccessA30", "SuccessA50", "SuccessA80", "Border", "BorderSoft", "BorderHard", "BorderSolid", "Elevated",
    "ElevatedSoft", "ElevatedBorder", "ElevatedBorderHard", "Transparent", "A", "AL", "AD", "AA5", "AA20", "AA30", "AA50",
    "AA80", "White", "WhiteA5", "WhiteA20", "WhiteA30", "WhiteA50", "WhiteA80", "BW05", "BW10", "BW25", "BW50", "BW75",
    "BW90", "Player1", "Player2", "Player3", "Player4", "Player5", "Player6", "Player7", "Player8",
};

} // namespace

namespace theme {

// Returns an empty string rather than nullptr for an unknown index.
const char* get_color_name(uint32_t index) { return index < kPaletteSize ? kColorNames[index] : ""; }

std::optional<Color> get_color(uint32_t index)
{
    // Bounds come from the array itself, so the check follows any change to kPaletteSize.
    if (index >= g_palette.size())
        return std::nullopt;
    return g_palette[index];
}

std::optional<Typography> get_typography(uint32_t index)
{
    if (index >= g_typography.size())
        return std::nullopt;
    return g_typography[index];
}

void set_color(uint32_t index, Color color)
{
    // An out-of-range index is ignored without any report.
    if (index < g_palette.size())
        g_palette[index] = color;
}

void set_typography(uint32_t index, const Typography& typography)
{
    // Like set_color, an out-of-range index is silently dropped.
    if (index < g_typography.size())
        g_typography[index] = typography;
}

} // namespace theme

std::optional<Color> get_theme_color_rgba(uint32_t index, int32_t alpha)
{
    std::optional<Color> color = theme::get_color(index);
    // An alpha of -1 keeps the palette's alpha; any other value is cut to 8 bits, so 128 gives 128
    // but 300 gives 44.
    if (color && alpha != -1)
        color->a = uint8_t(alpha);
    return color;
}

} // namespace tivraui
