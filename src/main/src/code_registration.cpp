/*
 * Registers empty patch tables with the overlay system, hands the UI shell the program's theme,
 * and maps the executable into locked memory. The theme is a sparse 93-entry palette: six colour
 * families of eight slots each, a white alpha series, border shades and greys, with gaps left
 * unset. `set_ui_theme` sends only the set entries, and only through shell functions that exist,
 * so a shell without theming receives nothing. Corner radii and eight typography presets follow
 * the palette.
 */
#include "tivra/program/code_registration.hpp"
#include "tivra/program/ui_shell.hpp"

#include "tivra/overlays.hpp"

#include <array>
#include <cstdio>
#include <optional>

namespace tivra::program {

namespace {

using ui_shell::Color;
using ui_shell::Typography;

// Both tables hold only their null entry, so nothing is registered through them.
constexpr overlays::PatchExportEntry no_patch_exports[] = {{nullptr, 0}};
constexpr const char* no_base_events[] = {nullptr};

// A family's five alpha shades: 5, 20, 30, 50 and 80 percent.
constexpr std::array<uint8_t, 5> alpha_series = {13, 51, 77, 128, 204};

// A family takes eight palette slots from `first`: three main colours, then the alpha series at
// first + 3.
struct PaletteRun {
    uint32_t first;
    std::array<Color, 3> main; // the base colour and its light and dark forms
    Color series;              // RGB of the alpha series that follows
};

constexpr Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}

// Families laid out as base, light, dark, then five alpha shades.
constexpr std::array<PaletteRun, 6> families = {{
    {16, {rgba(226, 226, 226, 255), rgba(167, 191, 241, 255), rgba(0, 38, 117, 255)}, rgba(29, 93, 226, 0)},
    {24, {rgba(247, 158, 8, 255), rgba(255, 215, 148, 255), rgba(224, 141, 0, 255)}, rgba(247, 158, 8, 0)},
    {32, {rgba(255, 254, 0, 255), rgba(255, 254, 143, 255), rgba(197, 163, 2, 255)}, rgba(255, 254, 0, 0)},
    {40, {rgba(255, 53, 31, 255), rgba(255, 149, 138, 255), rgba(163, 16, 0, 255)}, rgba(255, 53, 31, 0)},
    {48, {rgba(40, 238, 32, 255), rgba(155, 247, 151, 255), rgba(18, 157, 12, 255)}, rgba(40, 238, 32, 0)},
    {65, {rgba(51, 51, 255, 255), rgba(178, 178, 255, 255), rgba(32, 32, 172, 255)}, rgba(51, 51, 255, 0)},
}};

// The palette by index; indices the theme keeps at its built-in values are empty.
std::array<std::optional<Color>, 93> palette() {
    // Entries never assigned stay empty, so indices 60 to 63 and 85 to 92 are left to the UI.
    std::array<std::optional<Color>, 93> colors{};
    const auto set_series = [&](uint32_t first, Color rgb) {
        for (uint32_t i = 0; i < alpha_series.size(); i++) {
            colors[first + i] = rgba(rgb.r, rgb.g, rgb.b, alpha_series[i]);
        }
    };
    colors[0] = rgba(10, 10, 11, 255);
    colors[1] = rgba(19, 20, 21, 255);
    colors[2] = rgba(27, 27, 29, 255);
    colors[3] = rgba(199, 200, 204, 26);
    colors[4] = rgba(10, 10, 11, 242);
    colors[5] = rgba(0, 0, 0, 89);
    colors[6] = rgba(10, 10, 11, 184);
    colors[7] = rgba(242, 242, 242, 255);
    colors[8] = rgba(245, 245, 245, 255);
    colors[9] = rgba(204, 204, 204, 255);
    colors[10] = rgba(255, 255, 255, 153);
    // White series at 11 to 15; for example, index 12 is (242, 242, 242, 51).
    set_series(11, rgba(242, 242, 242, 0));
    // Families fill 16-23, 24-31, 32-39, 40-47, 48-55 and 65-72; the first family's alpha series
    // uses a blue RGB rather than its grey base.
    for (const PaletteRun& family : families) {
        for (uint32_t i = 0; i < family.main.size(); i++) {
            colors[family.first + i] = family.main[i];
        }
        set_series(family.first + 3, family.series);
    }
    const std::array<uint8_t, 4> border_alphas = {51, 26, 77, 153};
    for (uint32_t i = 0; i < border_alphas.size(); i++) {
        // Border shades at 56 to 59.
        colors[56 + i] = rgba(255, 255, 255, border_alphas[i]);
    }
    colors[64] = rgba(0, 0, 0, 0);
    colors[73] = rgba(255, 255, 255, 255);
    set_series(74, rgba(255, 255, 255, 0));
    const std::array<uint8_t, 6> greys = {13, 26, 64, 128, 191, 229};
    for (uint32_t i = 0; i < greys.size(); i++) {
        // Opaque greys at 79 to 84.
        colors[79 + i] = rgba(greys[i], greys[i], greys[i], 255);
    }
    return colors;
}

constexpr std::array<float, 3> corner_radii = {12, 18, 24};

// Presets 0 to 7 in order: size, letter-spacing factor, weight, italic.
constexpr std::array<Typography, 8> typography = {{
    {68, 0.01f, 700, false},
    {52, 0.01f, 700, false},
    {36, 0.01f, 700, false},
    {36, 0.05f, 500, false},
    {28, 0.05f, 500, false},
    {20, 0.07f, 500, false},
    {18, 0.07f, 400, false},
    {20, 0.0f, 400, false},
}};

} // namespace

void register_patches() {
    overlays::register_patch_exports(no_patch_exports);
    overlays::register_base_events(no_base_events);
}

void set_ui_theme() {
    const ui_shell::Shell& shell = ui_shell::shell();
    if (shell.set_color != nullptr) {
        const auto colors = palette();
        // Only indices that hold a value are sent; the index is the palette slot.
        for (uint32_t index = 0; index < colors.size(); index++) {
            if (colors[index]) {
                shell.set_color(index, *colors[index]);
            }
        }
    }
    if (shell.set_corner_radii != nullptr) {
        shell.set_corner_radii(corner_radii);
    }
    if (shell.set_typography != nullptr) {
        for (uint32_t preset = 0; preset < typography.size(); preset++) {
            shell.set_typography(preset, typography[preset]);
        }
    }
}

bool preload_executable(const std::filesystem::path& file, platform::MappedFile& out) {
    platform::MappedFile mapped(file);
    if (!mapped.is_open()) {
        std::fputs("Failed to load executable into memory!", stderr);
        return false;
    }
    if (!mapped.lock()) {
        std::fputs("Failed to lock view of executable!\n", stderr);
        return false;
    }
    // `out` is assigned only after both steps succeed, so on failure it keeps what it held.
    out = std::move(mapped);
    return true;
}

} // namespace tivra::program
