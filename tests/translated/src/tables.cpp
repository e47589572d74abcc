// The section tables the build would generate for the stand-in game: functions by offset
// in their section, the natives that take the place of game routines (size 0), and the
// unlisted functions (0x802D7A00 is reached only by direct calls).
#include "stand_in.hpp"
#include "tivra/overlays.hpp"

#include <array>

namespace {

namespace ov = tivra::overlays;

constexpr uint32_t boot_vram = 0x80220000;
constexpr uint32_t main_vram = 0x80290000;

std::array<ov::FuncEntry, 14> boot_functions{{
    {func_boot_80220F60, 0x80220F60 - boot_vram, 16},
    {func_boot_80220F70, 0x80220F70 - boot_vram, 12},
    {func_boot_80220F80, 0x80220F80 - boot_vram, 16},
    {func_boot_80221030, 0x80221030 - boot_vram, 16},
    {func_boot_80222290, 0x80222290 - boot_vram, 64},
    {func_boot_802226A0, 0x802226A0 - boot_vram, 88},
    {func_boot_80222700, 0x80222700 - boot_vram, 32},
    {func_boot_80222720, 0x80222720 - boot_vram, 28},
    {patch_80801000, 0x80222800 - boot_vram, 24}, // the patch takes the game function's place
    {empty_native, 0x80230000 - boot_vram, 0},
    {func_boot_8024A348, 0x8024A348 - boot_vram, 1508},
    {func_boot_8024B188, 0x8024B188 - boot_vram, 656},
    {func_boot_8024B7AC, 0x8024B7AC - boot_vram, 328},
    {func_boot_8024C404, 0x8024C404 - boot_vram, 16},
}};

std::array<ov::FuncEntry, 7> main_functions{{
    {func_main_802917B0, 0x802917B0 - main_vram, 1832},
    {func_main_802D7954, 0x802D7954 - main_vram, 40},
    {func_main_802E0480, 0x802E0480 - main_vram, 288},
    {func_main_802E0500, 0x802E0500 - main_vram, 8},
    {func_main_802E0520, 0x802E0520 - main_vram, 8},
    {func_main_802E13F0, 0x802E13F0 - main_vram, 40},
    {func_main_802E1418, 0x802E1418 - main_vram, 236},
}};

std::array<ov::SectionTableEntry, 2> sections{{
    {0x71000, main_vram, 0x60000, main_functions.data(), main_functions.size(), nullptr, 0, 1},
    {0x1000, boot_vram, 0x30000, boot_functions.data(), boot_functions.size(), nullptr, 0, 0},
}};

const std::array<uint32_t, 1> overlay_ids{{ov::NoSection}};

std::array<ov::FuncEntry, 1> patch_functions{{{patch_80801000, 0, 12}}};
std::array<ov::SectionTableEntry, 1> patch_sections{{
    {0x0, 0x80801000, 0x10, patch_functions.data(), patch_functions.size(), nullptr, 0, 0},
}};
// lui v0, 0; jr ra; addiu v0, zero, 700; nop
const std::array<uint8_t, 16> patch_image{{0x3C, 0x02, 0x00, 0x00, 0x03, 0xE0, 0x00, 0x08, 0x24, 0x02,
                                           0x02, 0xBC, 0x00, 0x00, 0x00, 0x00}};

} // namespace

void register_stand_in_sections() {
    ov::register_base_sections({sections.data(), sections.size(), sections.size()},
                               {overlay_ids.data(), overlay_ids.size()});
    ov::register_patch_sections(patch_image.data(), patch_image.size(), patch_sections.data(),
                                patch_sections.size());
}
