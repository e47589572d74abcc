// The theme store: the palette of colours and the typography presets that styles refer to by index.
#pragma once

#include <cstdint>
#include <optional>

namespace tivraui {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

struct Typography {
    float font_size;      // dp
    float line_height;    // dp
    float letter_spacing; // dp
    int32_t font_weight;
    int32_t font_style; // 0 normal, 1 italic
};

namespace theme {

constexpr uint32_t kPaletteSize = 93;
constexpr uint32_t kTypographyCount = 8;

// Indices come from mods too, so both look-ups are range-checked: nullopt outside the tables.
std::optional<Color> get_color(uint32_t index);
std::optional<Typography> get_typography(uint32_t index);
void set_color(uint32_t index, Color color);
// The colour's name ("Background1", "Text", "PrimaryL", ...), empty outside the palette.
const char* get_color_name(uint32_t index);
void set_typography(uint32_t index, const Typography& typography);
// A preset from its size and letter-spacing factor: the line height is the size, the spacing size x factor.
void set_typography(uint32_t index, float font_size, float letter_spacing_factor, int32_t font_weight, bool italic);

} // namespace theme

namespace theme {
// Theme metrics in dp; the game glue sets the radii at start-up.
inline float border_radius_small = 8.f;
inline float border_radius_medium = 12.f;
inline float border_radius_large = 16.f;
inline float border_width = 1.1f;

inline void set_border_radius_small(float radius) { border_radius_small = radius; }
inline void set_border_radius_medium(float radius) { border_radius_medium = radius; }
inline void set_border_radius_large(float radius) { border_radius_large = radius; }
inline void set_border_width(float width) { border_width = width; }
} // namespace theme

// A palette colour with its alpha replaced, unless alpha is -1.
std::optional<Color> get_theme_color_rgba(uint32_t index, int32_t alpha);

} // namespace tivraui
