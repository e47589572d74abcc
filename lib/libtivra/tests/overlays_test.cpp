// Code sections, loading and unloading, the lookup and the queries of mod loading, on
// small section tables of natives that leave a mark in v0.
#include "tivra_test/death_output.hpp"
#include "tivra.h"
#include "tivra/overlays.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Each marker native only stores its value in r2, so the value call returns shows which function a
// lookup reached.
#define MARKER(name, value)                                                                    \
    TIVRA_FUNC void name(uint8_t*, tivra_context* ctx) {                                       \
        ctx->r2 = value;                                                                       \
    }
// Values are distinct: 0xA to 0xE for game functions, 0x1A to 0x1C for patch functions, and 0x2A
// and 0x3A for the two extra natives.
MARKER(game_a, 0xA)
MARKER(game_b, 0xB)
MARKER(game_c, 0xC)
MARKER(game_d, 0xD)
MARKER(game_e, 0xE)
MARKER(patch_a, 0x1A)
MARKER(patch_b, 0x1B)
MARKER(patch_c, 0x1C)
MARKER(mod_function, 0x2A)
MARKER(import_native, 0x3A)
#undef MARKER

namespace {

namespace ov = tivra::overlays;

// Looks the address up with get_function, runs the result with no RAM and a zeroed context, and
// returns r2. Because of the cast, addresses such as 0x80801000 are passed as negative int32_t
// values.
uint64_t call(uint32_t address) {
    tivra_context ctx{};
    get_function(static_cast<int32_t>(address))(nullptr, &ctx);
    return ctx.r2;
}

// A lookup for an address with no function ends the process with exit code 1. The child run by
// EXPECT_EXIT must print exactly this message, with the address as eight uppercase hex digits.
void expect_miss(uint32_t address) {
    char message[64];
    std::snprintf(message, sizeof(message), "Failed to find function at 0x%08X\n", address);
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            get_function(static_cast<int32_t>(address));
        },
        ::testing::ExitedWithCode(1), tivra_test::exactly(message));
}

class Overlays : public ::testing::Test {
protected:
    // Rows once sorted by ROM offset: 0 at 0x1000, 1 at 0x2000, 2 at 0x2080. Sections 1 and
    // 2 are overlays linked at the same address. Game function b is replaced by patch b.
    std::array<ov::FuncEntry, 2> s0_functions{{{game_a, 0, 0x40}, {patch_b, 0x40, 0x40}}};
    std::array<ov::FuncEntry, 1> s1_functions{{{game_c, 0, 0x80}}};
    std::array<ov::FuncEntry, 2> s2_functions{{{game_d, 0, 0x20}, {game_e, 0x20, 0x20}}};
    // Row 0's second relocation targets SectionAbsolute with 0x8F000084, the address the
    // ManualPatchSymbols test later gives to mod_function.
    std::array<ov::RelocEntry, 2> s0_relocs{{{0x10, 0x40, 0, 4}, {0x14, 0x8F000084, ov::SectionAbsolute, 4}}};
    // The base table is listed out of ROM order, so init_overlays has to sort it in place. The
    // last field of each row equals the row it lands in after sorting.
    std::array<ov::SectionTableEntry, 3> base{{
        {0x2080, 0x80400000, 0x40, s2_functions.data(), 2, nullptr, 0, 2},
        {0x1000, 0x80100000, 0x100, s0_functions.data(), 2, s0_relocs.data(), 2, 0},
        {0x2000, 0x80400000, 0x80, s1_functions.data(), 1, nullptr, 0, 1},
    }};
    // Overlay number 0 names row 2, and number 1 names no section.
    std::array<uint32_t, 2> overlay_ids{{2, ov::NoSection}};

    // Patch section 0 is linked at 0x80801000, with patch_a at +0 and patch_b at +0x10. Patch
    // section 1 sits at ROM 0x40 and address 0x80801040.
    std::array<ov::FuncEntry, 2> p0_functions{{{patch_a, 0, 0x10}, {patch_b, 0x10, 0x30}}};
    std::array<ov::FuncEntry, 1> p1_functions{{{patch_c, 0, 0x20}}};
    std::array<ov::RelocEntry, 1> p1_relocs{{{0x4, 0x10, 0, 4}}};
    std::array<ov::SectionTableEntry, 2> patches{{
        {0x0, 0x80801000, 0x40, p0_functions.data(), 2, nullptr, 0, 0},
        {0x40, 0x80801040, 0x20, p1_functions.data(), 1, p1_relocs.data(), 1, 1},
    }};
    std::vector<uint8_t> patch_image = std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

    // Both tables are registered before init_overlays, which sorts the base table and builds the
    // lookup from them.
    void SetUp() override {
        ov::register_base_sections({base.data(), base.size(), 4}, {overlay_ids.data(), overlay_ids.size()});
        ov::register_patch_sections(patch_image.data(), patch_image.size(), patches.data(), patches.size());
        ov::init_overlays();
    }
};

// After init, section_addresses holds each sorted row's link address followed by a zero fourth
// slot, and ov::section_addresses is that same array. Patch functions are found at section address
// plus function offset, so patch_b is at 0x80801000 + 0x10.
TEST_F(Overlays, InitSortsTheBaseTableAndEntersThePatchFunctions) {
    EXPECT_EQ(base[0].rom_offset, 0x1000u);
    EXPECT_EQ(base[2].rom_offset, 0x2080u);
    const std::array<int32_t, 4> expected{static_cast<int32_t>(0x80100000), static_cast<int32_t>(0x80400000),
                                          static_cast<int32_t>(0x80400000), 0};
    EXPECT_EQ(std::vector<int32_t>(section_addresses, section_addresses + 4),
              std::vector<int32_t>(expected.begin(), expected.end()));
    EXPECT_EQ(ov::section_addresses, section_addresses);

    // The ROM map keys each base section's ROM offset to its sorted row, so 0x2000 maps to row 1.
    const ov::SectionRomMap& rom_map = ov::get_base_section_rom_map();
    EXPECT_EQ(rom_map.size(), 3u);
    EXPECT_EQ(rom_map.at(0x2000), 1);
    EXPECT_EQ(ov::get_section_vram(2), 0x80400000u);

    EXPECT_EQ(call(0x80801000), 0x1Au);
    EXPECT_EQ(call(0x80801010), 0x1Bu);
    EXPECT_EQ(call(0x80801040), 0x1Cu);
}

// A section loads only when its whole ROM span lies inside [rom, rom + size), and its address
// becomes load_address plus its offset from rom. For example, 0x1000 with size 0x10C0 ends at
// 0x20C0, exactly row 2's end, so row 2 lands at 0x80600000 + 0x1080 = 0x80601080. The last case
// ends where row 0 begins, so nothing loads.
TEST_F(Overlays, LoadingEntersOnlySectionsWhollyInsideTheRange) {
    struct Case {
        uint32_t rom, size;
        std::array<bool, 3> loaded;
    };
    const Case cases[] = {
        {0x1000, 0x100, {true, false, false}},
        {0x1000, 0x10C0, {true, true, true}},
        {0x1010, 0x50, {false, false, false}},  // holds no whole section
        {0x1004, 0x10, {false, false, false}},  // strictly inside one section
        {0x2000, 0xA0, {false, true, false}},   // section 2 starts inside but ends past
        {0x2040, 0x80, {false, false, true}},
        {0x0, 0x1000, {false, false, false}},
    };
    constexpr uint32_t load_address = 0x80600000;
    for (const Case& c : cases) {
        // Each case starts from init_overlays, which resets any addresses set by the previous case
        // to link addresses.
        ov::init_overlays();
        ov::load_overlays(c.rom, load_address, c.size);
        for (std::size_t row = 0; row < 3; ++row) {
            const uint32_t expected =
                c.loaded[row] ? load_address + (base[row].rom_offset - c.rom) : base[row].link_address;
            EXPECT_EQ(static_cast<uint32_t>(section_addresses[row]), expected)
                << "rom 0x" << std::hex << c.rom << " size 0x" << c.size << " row " << row;
        }
    }
    ov::init_overlays();
    // Loading row 0 at its link address makes its entries callable. 0x80100040 reaches patch_b,
    // which row 0 lists where game function b would be.
    ov::load_overlays(0x1000, 0x80100000, 0x100);
    EXPECT_EQ(call(0x80100000), 0xAu);
    EXPECT_EQ(call(0x80100040), 0x1Bu);
}

// Unload ranges that only touch a loaded section's edges leave it in place. A range covering the
// section fully returns its address to the link address and removes its functions from the lookup,
// while other loaded sections stay.
TEST_F(Overlays, UnloadingKeepsNeighboursAndForgetsWholeSections) {
    ov::load_overlays(0x2000, 0x80600000, 0x80); // section 1 at 0x80600000..0x80600080
    ov::load_overlays(0x2080, 0x80700000, 0x40); // section 2 at 0x80700000..0x80700040
    ov::unload_overlays(0x80600080, 0x100);      // starts exactly at section 1's end
    ov::unload_overlays(0x805FFF00, 0x100);      // ends exactly at its start
    EXPECT_EQ(call(0x80600000), 0xCu);
    EXPECT_EQ(static_cast<uint32_t>(section_addresses[1]), 0x80600000u);

    ov::unload_overlays(0x80600000, 0x80);
    EXPECT_EQ(static_cast<uint32_t>(section_addresses[1]), 0x80400000u);
    expect_miss(0x80600000);
    EXPECT_EQ(call(0x80700020), 0xEu);
}

// One ROM section may be loaded at two addresses at once, and unloading one copy removes only that
// copy's addresses.
TEST_F(Overlays, ASectionLoadedTwiceResolvesAtBothAddresses) {
    ov::load_overlays(0x2000, 0x80600000, 0x80);
    ov::load_overlays(0x2000, 0x80680000, 0x80);
    EXPECT_EQ(call(0x80600000), 0xCu);
    EXPECT_EQ(call(0x80680000), 0xCu);
    ov::unload_overlays(0x80600000, 0x80);
    EXPECT_EQ(call(0x80680000), 0xCu);
    expect_miss(0x80600000);
}

// add_loaded_function can override an existing address, here patch_a's at 0x80801000, and can add
// one that no section covers.
TEST_F(Overlays, AddedFunctionsReplaceExistingEntries) {
    ov::add_loaded_function(0x80801000, mod_function);
    EXPECT_EQ(call(0x80801000), 0x2Au);
    ov::add_loaded_function(0x81000000, mod_function);
    EXPECT_EQ(call(0x81000000), 0x2Au);
    // A new game start rebuilds the lookup without the additions.
    ov::init_overlays();
    EXPECT_EQ(call(0x80801000), 0x1Au);
    expect_miss(0x81000000);
}

using OverlaysDeathTest = Overlays;

// Unloading a range that overlaps only part of a loaded section is fatal. Here
// 0x80600040..0x80600140 covers the second half of section 1 at 0x80600000..0x80600080, and the
// message names the section's ROM, size and load address and the requested range.
TEST_F(OverlaysDeathTest, PartialUnloadEndsTheProgramNamingSectionAndRange) {
    ov::load_overlays(0x2000, 0x80600000, 0x80);
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            ov::unload_overlays(0x80600040, 0x100);
        },
        ::testing::ExitedWithCode(1),
        tivra_test::exactly("Cannot partially unload section\n  rom: 0x00002000 size: 0x00000080 loaded_addr: "
                            "0x80600000\n  unloaded_ram: 0x80600040 unloaded_size : 0x00000100\n"));
}

// load_overlay_by_id looks the number up in overlay_ids and loads that row. Number 0 is row 2, so
// game_e at offset 0x20 answers at 0x80600020.
TEST_F(Overlays, OverlayNumbersNameRowsOfTheBaseTable) {
    ov::load_overlay_by_id(0, 0x80600000); // entry 0 names row 2
    EXPECT_EQ(call(0x80600020), 0xEu);
    EXPECT_EQ(static_cast<uint32_t>(section_addresses[2]), 0x80600000u);
    ov::unload_overlay_by_id(0);
    EXPECT_EQ(static_cast<uint32_t>(section_addresses[2]), 0x80400000u);
    expect_miss(0x80600020);
    // Numbers that name no row change nothing.
    ov::load_overlay_by_id(1, 0x80600000);
    ov::load_overlay_by_id(7, 0x80600000);
    ov::unload_overlay_by_id(1);
    EXPECT_EQ(static_cast<uint32_t>(section_addresses[2]), 0x80400000u);
}

// find_section_function matches only an exact function start inside the row. Offset 0x40 is
// patch_b, while 0x100 equals the row's size and 0x44 falls inside patch_b.
TEST_F(Overlays, SectionQueriesForModLoading) {
    ov::FuncEntry entry{};
    EXPECT_TRUE(ov::find_section_function(0, 0x40, entry));
    EXPECT_EQ(entry.native, patch_b);
    EXPECT_EQ(entry.code_size, 0x40u);
    EXPECT_FALSE(ov::find_section_function(0, 0x100, entry)); // offset == code size
    EXPECT_FALSE(ov::find_section_function(0, 0x44, entry));  // inside, not a function start
    EXPECT_FALSE(ov::find_section_function(3, 0, entry));     // row past the end

    // get_func_by_section_rom finds a function by section ROM offset and its address at the link
    // address. 0x80400020 is game_e's start in row 2, 0x80400024 is not a start, and 0x3000 is no
    // section.
    EXPECT_EQ(ov::get_func_by_section_offset(2, 0x20), game_e);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x90000000), nullptr);
    EXPECT_EQ(ov::get_func_by_section_rom(0x2080, 0x80400020), game_e);
    EXPECT_EQ(ov::get_func_by_section_rom(0x2080, 0x80400024), nullptr);
    EXPECT_EQ(ov::get_func_by_section_rom(0x3000, 0x80400020), nullptr);

    // Relocations come back as a span over the registered array. A row with none gives an empty
    // span, and a row past the end gives a null, empty span.
    const std::span<const ov::RelocEntry> relocs = ov::get_section_relocs(0);
    ASSERT_EQ(relocs.size(), 2u);
    EXPECT_EQ(relocs[1].target_section, ov::SectionAbsolute);
    EXPECT_TRUE(ov::get_section_relocs(1).empty());
    EXPECT_EQ(ov::get_section_relocs(3).data(), nullptr);
    EXPECT_EQ(ov::get_section_relocs(3).size(), 0u);
}

// Patch sections are queried by index, and an index past the two sections gives -1 for addresses
// and null for functions and relocations.
TEST_F(Overlays, PatchSectionQueries) {
    EXPECT_EQ(ov::get_patch_section_map().at(0x40), 1);
    EXPECT_EQ(ov::get_patch_section_vram(1), 0x80801040);
    EXPECT_EQ(ov::get_patch_section_rom(1), 0x40);
    EXPECT_EQ(ov::get_patch_section_vram(2), -1);
    EXPECT_EQ(ov::get_patch_section_rom(2), -1);
    // get_patch_section_function takes a section index and then a function index, so (0, 1) is
    // patch_b and (0, 2) is past section 0's two functions.
    ASSERT_NE(ov::get_patch_section_function(0, 1), nullptr);
    EXPECT_EQ(ov::get_patch_section_function(0, 1)->native, patch_b);
    EXPECT_EQ(ov::get_patch_section_function(0, 2), nullptr);
    EXPECT_EQ(ov::get_patch_section_function(2, 0), nullptr);
    ov::FuncEntry entry{};
    // find_patch_section_function takes an offset instead: 0 is patch_c, and 0x20 equals section
    // 1's size.
    EXPECT_TRUE(ov::find_patch_section_function(1, 0, entry));
    EXPECT_EQ(entry.native, patch_c);
    EXPECT_FALSE(ov::find_patch_section_function(1, 0x20, entry));
    EXPECT_EQ(ov::get_patch_section_relocs(1).size(), 1u);
    EXPECT_EQ(ov::get_patch_section_relocs(2).data(), nullptr);

    // The registered image is a copy.
    patch_image[0] = 0xFF;
    const std::span<const uint8_t> binary = ov::get_patch_binary();
    ASSERT_EQ(binary.size(), 6u);
    EXPECT_EQ(binary[0], 0x01);

    // Game function b (row 0, function 1) is patch section 0's function 1.
    const ov::PatchedFunctionMap patched = ov::get_patched_functions();
    // patch_a and patch_c appear only in the patch table, so the map holds a single entry.
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(patched.at(patch_b), (std::pair<uint64_t, uint64_t>{0, 1}));
}

// The RAM buffer covers byte offset 0x801000, where the image for address 0x80801000 is written.
// The six bytes read back as 0x01020304 and 0x05060000: each four image bytes form one native word
// with the first byte most significant, and the short tail is zero-padded.
TEST_F(Overlays, PatchImageIsWrittenInTheWordLayout) {
    std::vector<uint32_t> ram((0x801000 + 16) / 4, 0);
    ov::load_patch_image(reinterpret_cast<uint8_t*>(ram.data()), 0x80801000);
    EXPECT_EQ(ram[0x801000 / 4], 0x01020304u);
    EXPECT_EQ(ram[0x801000 / 4 + 1], 0x05060000u);
}

// Registrations are global to the test process, hence the distinct names. A later registration
// under the same name, even with nullptr, leaves the first in place, and an unknown name gives
// nullptr.
TEST(OverlayExports, FirstRegistrationOfANameWins) {
    int first = 0;
    int second = 0;
    ov::register_base_export("tivra_test_export", &first);
    ov::register_base_export("tivra_test_export", &second);
    EXPECT_EQ(ov::get_base_export("tivra_test_export"), &first);
    EXPECT_EQ(ov::get_base_export("tivra_unknown"), nullptr);

    const ov::ModAwareExport aware = [](uint8_t*, tivra_context* ctx, std::size_t mod) { ctx->r2 = mod; };
    ov::register_mod_aware_export("tivra_test_aware", aware);
    ov::register_mod_aware_export("tivra_test_aware", nullptr);
    EXPECT_EQ(ov::get_mod_aware_export("tivra_test_aware"), aware);
    EXPECT_EQ(ov::get_mod_aware_export("tivra_unknown"), nullptr);
}

// A patch export resolves to the patch function that starts at its address, and the export list
// ends with a null name. 0x80801010 is patch_b's start in this section, while 0x80801004 lies
// inside patch_a and exports nothing.
TEST(OverlayExports, PatchExportsNameThePatchFunctionAtTheirAddress) {
    std::array<ov::FuncEntry, 2> functions{{{patch_a, 0, 0x10}, {patch_b, 0x10, 0x10}}};
    std::array<ov::SectionTableEntry, 1> sections{{{0, 0x80801000, 0x20, functions.data(), 2, nullptr, 0, 0}}};
    ov::register_patch_sections(nullptr, 0, sections.data(), sections.size());
    const ov::PatchExportEntry exports[] = {
        {"tivra_printf", 0x80801010}, {"tivra_nowhere", 0x80801004}, {nullptr, 0}};
    ov::register_patch_exports(exports);
    EXPECT_EQ(ov::get_base_export("tivra_printf"), reinterpret_cast<void*>(patch_b));
    EXPECT_EQ(ov::get_base_export("tivra_nowhere"), nullptr);
}

// Event lists end with nullptr, and an empty list gives zero events and -1 for every name. In the
// second list the repeated on_init still counts toward four events and keeps index 0, its first
// position.
TEST(OverlayEvents, NamesTakeIndicesInListOrder) {
    const char* const none[] = {nullptr};
    ov::register_base_events(none);
    EXPECT_EQ(ov::num_base_events(), 0u);
    EXPECT_EQ(ov::get_base_event_index("anything"), -1);

    const char* const names[] = {"on_init", "on_frame", "on_init", "on_save", nullptr};
    ov::register_base_events(names);
    EXPECT_EQ(ov::num_base_events(), 4u);
    EXPECT_EQ(ov::get_base_event_index("on_init"), 0);
    EXPECT_EQ(ov::get_base_event_index("on_save"), 3);
}

// Manual symbols are matched by exact address against SectionAbsolute targets, and the list ends
// with {0, nullptr}. 0x8F000088 is four bytes past a listed symbol and resolves to nothing.
TEST(ManualPatchSymbols, AbsoluteRelocationTargetsResolveToThem) {
    const ov::ManualPatchSymbol symbols[] = {
        {0x8F000000, import_native}, {0x8F000084, mod_function}, {0, nullptr}};
    ov::register_manual_patch_symbols(symbols);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F000084), mod_function);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F000088), nullptr);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x90000000), nullptr);
}

// Address 0x8F000004 appears twice, which ends the process with exit code 1. stdout is flushed and
// then redirected into stderr so both printed lines are matched. The address appears as uppercase
// hex without a prefix, followed by the exit line naming overlays.cpp at any line number.
TEST(ManualPatchSymbolsDeathTest, ARepeatedAddressIsFatal) {
    const ov::ManualPatchSymbol symbols[] = {
        {0x8F000004, import_native}, {0x8F000008, import_native}, {0x8F000004, mod_function}, {0, nullptr}};
    EXPECT_EXIT(
        {
            std::fflush(nullptr);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            ov::register_manual_patch_symbols(symbols);
        },
        ::testing::ExitedWithCode(1),
        "^" +
            tivra_test::literal("Duplicate manual patch symbol address: 8F000004\n"
                                "Duplicate manual patch symbol address (syms.ld)!\n"
                                "Exiting with exit status '1'. Function "
                                "tivra::overlays::register_manual_patch_symbols, at file ") +
            "[^\n]*overlays\\.cpp:[0-9]+\n$");
}

} // namespace
