// Code sections and the function lookup: which native function stands for the code at a
// console address, the generated tables of the game's and the patch image's sections, the
// loading and unloading of sections, and the export tables that mods import from.
#pragma once

#include "tivra.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace tivra::overlays {

struct FuncEntry {
    tivra_func_t* native;
    uint32_t offset;    // in its section
    uint32_t code_size; // bytes of console code; 0 for a native in place of a game routine
};

// Relocation targets with this section are absolute console addresses.
inline constexpr uint16_t SectionAbsolute = 0xFFFE;

struct RelocEntry {
    uint32_t offset;        // of the relocated instruction in its section
    uint32_t target_offset; // in the target section, or an absolute address
    uint16_t target_section;
    uint32_t kind;          // 4: MIPS 26-bit jump
};
static_assert(sizeof(RelocEntry) == 16, "RelocEntry layout");

struct SectionTableEntry {
    uint32_t rom_offset;
    uint32_t link_address;
    uint32_t code_size;
    FuncEntry* functions;
    uint64_t function_count;
    RelocEntry* relocations;
    uint64_t relocation_count;
    uint64_t section_index; // slot in section_addresses; equals the row once sorted
};

struct SectionTableData {
    SectionTableEntry* sections;
    std::size_t count;
    std::size_t total_indices; // size of section_addresses; may exceed count
};

// Entry n is the base-table row that the game's overlay number n names.
struct OverlayIdTable {
    const uint32_t* entries;
    std::size_t count;
};
inline constexpr uint32_t NoSection = 0xFFFFFFFF;

// A list of these ends at an entry with a null name.
struct PatchExportEntry {
    const char* name;
    uint32_t address;
};

// A list of these ends at an entry with a null native.
struct ManualPatchSymbol {
    uint32_t address;
    tivra_func_t* native;
};

struct LoadedSection {
    uint32_t loaded_address;
    uint64_t row;
};

using ModAwareExport = void (*)(uint8_t* rdram, tivra_context* ctx, std::size_t mod_index);
using SectionRomMap = std::unordered_map<uint32_t, uint16_t>;
using PatchedFunctionMap = std::unordered_map<tivra_func_t*, std::pair<uint64_t, uint64_t>>;

using ::section_addresses;

// Registration: on the main thread before the runtime starts. The tables are kept by
// pointer (the base table is sorted in place at game start).
void register_base_sections(SectionTableData sections, OverlayIdTable overlay_ids);
void register_patch_sections(const uint8_t* image, std::size_t image_size, SectionTableEntry* sections,
                             std::size_t count);
void register_patch_exports(const PatchExportEntry* exports);
void register_base_events(const char* const* names);
// A repeated address reports the fault to the user and ends the program.
void register_manual_patch_symbols(const ManualPatchSymbol* symbols);
// An existing name keeps its first native.
void register_base_export(const std::string& name, void* native);
void register_mod_aware_export(const std::string& name, ModAwareExport function);

// Game start: rebuilds the lookup and section_addresses and enters the patch functions.
void init_overlays();
// Loads every base section that lies wholly within [rom, rom + size) at the matching
// address from `address` on.
void load_overlays(uint32_t rom, uint32_t address, uint32_t size);
// Writes the patch image into the emulated memory from `address` on, byte by byte.
void load_patch_image(uint8_t* rdram, uint32_t address);
// Sets or replaces one lookup entry. A null native is not entered.
void add_loaded_function(uint32_t address, tivra_func_t* native);
// Forgets one lookup entry, as when the code it names is freed.
void remove_loaded_function(uint32_t address);

// Unloads every loaded section wholly inside [address, address + size); a section that
// only overlaps the range ends the program.
void unload_overlays(uint32_t address, uint32_t size);
// By the game's overlay number; a number that names no section changes nothing.
void load_overlay_by_id(uint32_t id, uint32_t address);
void unload_overlay_by_id(uint32_t id);

// Queries for mod loading; none of them ends the program.
void* get_base_export(const std::string& name);
ModAwareExport get_mod_aware_export(const std::string& name);
int32_t get_base_event_index(const std::string& name);
std::size_t num_base_events();
const SectionRomMap& get_base_section_rom_map();
uint32_t get_section_vram(uint16_t row);
std::span<const RelocEntry> get_section_relocs(uint16_t row);
bool find_section_function(uint16_t row, uint32_t offset, FuncEntry& out);
tivra_func_t* get_func_by_section_offset(uint16_t section, uint32_t offset);
tivra_func_t* get_func_by_section_rom(uint32_t section_rom, uint32_t function_vram);
PatchedFunctionMap get_patched_functions();
const SectionRomMap& get_patch_section_map();
int64_t get_patch_section_vram(uint16_t index);
int64_t get_patch_section_rom(uint16_t index);
const FuncEntry* get_patch_section_function(uint16_t index, std::size_t function_index);
bool find_patch_section_function(uint16_t index, uint32_t offset, FuncEntry& out);
std::span<const RelocEntry> get_patch_section_relocs(uint16_t index);
std::span<const uint8_t> get_patch_binary();

} // namespace tivra::overlays
