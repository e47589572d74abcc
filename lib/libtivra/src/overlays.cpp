/*
 * Keeps the process-wide tables that map console addresses to native functions of translated code.
 * Base and patch section tables, exports, events and manual patch symbols are registered first.
 * init_overlays then sorts the base sections by ROM offset, resets every section to its link
 * address, builds the ROM-offset map and seeds the lookup with patch functions. At run time, loads
 * and unloads add or remove a section's functions in lookup, record them in loaded and publish the
 * section's current address through section_addresses. get_function at the end resolves indirect
 * calls against lookup.
 */
#include "tivra/overlays.hpp"

#include "function_table.hpp"
#include "sorvane/error.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
// Translated code reads section addresses through this pointer. init_overlays points it at
// section_address_storage, so it is null before that call.
int32_t* section_addresses = nullptr;
}

namespace tivra::overlays {

namespace {

// Process-wide tables. Written during registration and by loads on the one console thread
// that runs translated code; never written while another thread reads them.
struct Overlays {
    // The rows used by loaded and base_rom_map index this table in the order init_overlays sorts
    // it into, ascending ROM offset.
    SectionTableData base{nullptr, 0, 0};
    OverlayIdTable overlay_ids{nullptr, 0};
    SectionTableEntry* patch_sections = nullptr;
    std::size_t patch_count = 0;
    // Owned copy of the patch binary, so the caller's buffer need not outlive registration.
    std::vector<uint8_t> patch_image;
    // ROM offset of each patch section mapped to its index in patch_sections.
    SectionRomMap patch_section_map;

    // One slot per section_index, holding that section's current address; section_addresses points
    // into it.
    std::vector<int32_t> section_address_storage;
    SectionRomMap base_rom_map;
    // One record per loaded section, giving where it was placed and which base row it came from.
    std::vector<LoadedSection> loaded;

    std::unordered_map<std::string, void*> base_exports;
    std::unordered_map<std::string, ModAwareExport> mod_aware_exports;
    std::unordered_map<std::string, int32_t> base_events;
    // Next index handed out by register_base_events. It advances for every name, duplicates
    // included.
    std::size_t base_event_count = 0;
    std::unordered_map<uint32_t, tivra_func_t*> manual_patch_symbols;
};

Overlays& state() {
    static Overlays overlays;
    return overlays;
}

// Apart from the other tables so that the lookup reaches it without a guard.
constinit FunctionTable lookup;

// Manual patch symbols live in this window of the console address space.
constexpr uint32_t patch_symbol_first = 0x8F000000;
constexpr uint32_t patch_symbol_last = 0x8FFFFFFF;

std::span<SectionTableEntry> base_sections() {
    return {state().base.sections, state().base.count};
}

std::span<SectionTableEntry> patch_sections() {
    return {state().patch_sections, state().patch_count};
}

// A linear scan for an exact function start. An offset inside a function but not at its start, or
// at or past code_size, finds nothing.
bool find_function(std::span<SectionTableEntry> sections, uint16_t row, uint32_t offset, FuncEntry& out) {
    if (row >= sections.size()) {
        return false;
    }
    const SectionTableEntry& section = sections[row];
    if (offset >= section.code_size) {
        return false;
    }
    for (uint64_t i = 0; i < section.function_count; ++i) {
        if (section.functions[i].offset == offset) {
            out = section.functions[i];
            return true;
        }
    }
    return false;
}

// Gives an empty span for a row out of range or for a section without relocations.
std::span<const RelocEntry> relocations_of(std::span<SectionTableEntry> sections, uint16_t row) {
    if (row >= sections.size() || sections[row].relocations == nullptr) {
        return {};
    }
    return {sections[row].relocations, static_cast<std::size_t>(sections[row].relocation_count)};
}

// A section whose index lies beyond the storage is ignored here.
void set_section_address(const SectionTableEntry& section, uint32_t address) {
    if (section.section_index < state().section_address_storage.size()) {
        state().section_address_storage[section.section_index] = static_cast<int32_t>(address);
    }
}

// Each function is entered at the load address plus its offset: offset 0x40 loaded at 0x80400000
// is found at 0x80400040.
void load_section(uint64_t row, uint32_t address) {
    Overlays& s = state();
    const SectionTableEntry& section = s.base.sections[row];
    for (uint64_t i = 0; i < section.function_count; ++i) {
        lookup.set(address + section.functions[i].offset, section.functions[i].native);
    }
    s.loaded.push_back({address, row});
    set_section_address(section, address);
}

// Forgets one loaded record: its lookup entries go and its section returns to its link
// address.
void unload_record(std::vector<LoadedSection>::iterator record) {
    Overlays& s = state();
    const SectionTableEntry& section = s.base.sections[record->row];
    for (uint64_t i = 0; i < section.function_count; ++i) {
        lookup.erase(record->loaded_address + section.functions[i].offset);
    }
    set_section_address(section, section.link_address);
    s.loaded.erase(record);
}

uint64_t overlay_row(uint32_t id) {
    const OverlayIdTable& ids = state().overlay_ids;
    if (ids.entries == nullptr || id >= ids.count || ids.entries[id] >= state().base.count) {
        return NoSection;
    }
    return ids.entries[id];
}

} // namespace

// Only stores the tables. init_overlays must run afterwards before sorted rows, the ROM map or
// section_addresses can be used.
void register_base_sections(SectionTableData sections, OverlayIdTable overlay_ids) {
    state().base = sections;
    state().overlay_ids = overlay_ids;
}

void register_patch_sections(const uint8_t* image, std::size_t image_size, SectionTableEntry* sections,
                             std::size_t count) {
    Overlays& s = state();
    s.patch_image.assign(image, image + image_size);
    s.patch_sections = sections;
    s.patch_count = count;
    // Rebuilt from scratch on each registration; if two sections share a ROM offset, emplace keeps
    // the first index.
    s.patch_section_map.clear();
    s.patch_section_map.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        s.patch_section_map.emplace(sections[i].rom_offset, static_cast<uint16_t>(i));
    }
}

void register_patch_exports(const PatchExportEntry* exports) {
    // Patch functions keyed by their link-time address, which is how export entries name them.
    std::unordered_map<uint32_t, tivra_func_t*> patch_functions;
    for (const SectionTableEntry& section : patch_sections()) {
        for (uint64_t i = 0; i < section.function_count; ++i) {
            patch_functions.emplace(section.link_address + section.functions[i].offset, section.functions[i].native);
        }
    }
    // The exports array ends at the first entry with a null name.
    for (const PatchExportEntry* entry = exports; entry->name != nullptr; ++entry) {
        const auto found = patch_functions.find(entry->address);
        if (found == patch_functions.end()) {
            // Mods that import the name will report it missing when they link.
            std::fprintf(stderr, "Patch export %s names no patch function (0x%08X)\n", entry->name, entry->address);
            continue;
        }
        register_base_export(entry->name, reinterpret_cast<void*>(found->second));
    }
}

void register_base_events(const char* const* names) {
    Overlays& s = state();
    for (const char* const* name = names; *name != nullptr; ++name) {
        // Indexes follow registration order across calls. A repeated name keeps its first index
        // while the count still advances.
        s.base_events.emplace(*name, static_cast<int32_t>(s.base_event_count));
        ++s.base_event_count;
    }
}

void register_manual_patch_symbols(const ManualPatchSymbol* symbols) {
    for (const ManualPatchSymbol* symbol = symbols; symbol->native != nullptr; ++symbol) {
        // The list ends at the first entry with a null native. A second symbol at an address
        // already present is fatal rather than shadowing the first.
        if (!state().manual_patch_symbols.emplace(symbol->address, symbol->native).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", symbol->address);
            std::fflush(stdout);
            sorvane::report_error("Duplicate manual patch symbol address (syms.ld)!");
            sorvane::fatal_exit(__FILE__, __LINE__, "tivra::overlays::register_manual_patch_symbols", 1);
        }
    }
}

void register_base_export(const std::string& name, void* native) {
    // emplace keeps the first native registered under a name, and later ones are ignored.
    state().base_exports.emplace(name, native);
}

void register_mod_aware_export(const std::string& name, ModAwareExport function) {
    state().mod_aware_exports.emplace(name, function);
}

void init_overlays() {
    Overlays& s = state();
    // Everything loaded earlier is forgotten, so re-running init starts from link addresses with
    // only patch functions reachable.
    lookup.clear();
    s.loaded.clear();
    // The storage is sized by total_indices and zeroed, then filled with link addresses below.
    // assign may reallocate, so section_addresses is re-pointed right after it.
    s.section_address_storage.assign(s.base.total_indices, 0);
    section_addresses = s.section_address_storage.data();

    std::span<SectionTableEntry> base = base_sections();
    // The sort reorders the registered table itself. The binary searches in load_overlays and
    // every row number handed out later depend on this order.
    std::sort(base.begin(), base.end(),
              [](const SectionTableEntry& a, const SectionTableEntry& b) { return a.rom_offset < b.rom_offset; });
    s.base_rom_map.clear();
    for (std::size_t row = 0; row < base.size(); ++row) {
        set_section_address(base[row], base[row].link_address);
        s.base_rom_map.emplace(base[row].rom_offset, static_cast<uint16_t>(row));
    }

    // Patch sections stay at their link addresses and are reachable from the start.
    for (const SectionTableEntry& section : patch_sections()) {
        for (uint64_t i = 0; i < section.function_count; ++i) {
            lookup.set(section.link_address + section.functions[i].offset, section.functions[i].native);
        }
    }
}

// Loads every base section lying wholly inside the ROM range [rom, rom + size), placing each at
// address plus its distance from rom. Example: rom 0x1000, size 0x3000 and address 0x80400000
// place a section at ROM 0x1800 at 0x80400800. A section at ROM 0x3C00 of size 0x800 ends past
// 0x4000 and is skipped. The second search assumes section ends rise in the same order as their
// starts.
void load_overlays(uint32_t rom, uint32_t address, uint32_t size) {
    std::span<SectionTableEntry> base = base_sections();
    // Widened to 64 bits so rom + size can't wrap.
    const uint64_t range_end = uint64_t{rom} + size;
    const auto first = std::partition_point(base.begin(), base.end(),
                                            [rom](const SectionTableEntry& e) { return e.rom_offset < rom; });
    const auto last = std::partition_point(base.begin(), base.end(), [range_end](const SectionTableEntry& e) {
        return uint64_t{e.rom_offset} + e.code_size <= range_end;
    });
    for (auto it = first; it < last; ++it) {
        load_section(static_cast<uint64_t>(it - base.begin()), address + (it->rom_offset - rom));
    }
}

// Writes the patch image byte by byte with MEM_BU, starting at console address address.
void load_patch_image(uint8_t* rdram, uint32_t address) {
    const std::vector<uint8_t>& image = state().patch_image;
    for (std::size_t i = 0; i < image.size(); ++i) {
        MEM_BU(static_cast<int64_t>(i), static_cast<gpr>(static_cast<int32_t>(address))) = image[i];
    }
}

void add_loaded_function(uint32_t address, tivra_func_t* native) {
    lookup.set(address, native);
}

void remove_loaded_function(uint32_t address) {
    lookup.erase(address);
}

// Removes every loaded section whose placed range overlaps [address, address + size), and a
// section only partly covered ends the process. Example: a section at 0x80400000 with code_size
// 0x1000 is removed by an unload of 0x80400000 size 0x2000. An unload of 0x80400800 size 0x1000
// covers only part of it and exits.
void unload_overlays(uint32_t address, uint32_t size) {
    Overlays& s = state();
    const uint64_t range_start = address;
    const uint64_t range_end = range_start + size;
    for (auto record = s.loaded.begin(); record != s.loaded.end();) {
        const SectionTableEntry& section = s.base.sections[record->row];
        const uint64_t start = record->loaded_address;
        const uint64_t end = start + section.code_size;
        if (range_end <= start || range_start >= end) {
            ++record;
            continue;
        }
        if (start < range_start || end > range_end) {
            std::fprintf(stderr,
                         "Cannot partially unload section\n  rom: 0x%08X size: 0x%08X loaded_addr: 0x%08X\n"
                         "  unloaded_ram: 0x%08X unloaded_size : 0x%08X\n",
                         section.rom_offset, section.code_size, record->loaded_address, address, size);
            std::exit(1);
        }
        const auto index = record - s.loaded.begin();
        // erase invalidates record, so the loop resumes from the same index, which now holds the
        // next record.
        unload_record(record);
        record = s.loaded.begin() + index;
    }
}

// If the recorded address of the section differs from its link address, its current placement is
// unloaded first and it is loaded at address plus that recorded address; otherwise it is loaded at
// address.
void load_overlay_by_id(uint32_t id, uint32_t address) {
    const uint64_t row = overlay_row(id);
    if (row == NoSection) {
        return;
    }
    const SectionTableEntry& section = state().base.sections[row];
    const std::vector<int32_t>& addresses = state().section_address_storage;
    const uint32_t current =
        section.section_index < addresses.size() ? static_cast<uint32_t>(addresses[section.section_index])
                                                 : section.link_address;
    if (current != section.link_address) {
        unload_overlay_by_id(id);
        load_section(row, address + current);
    } else {
        load_section(row, address);
    }
}

// Removes the first loaded record for the overlay's row. Unknown ids or rows that aren't loaded do
// nothing.
void unload_overlay_by_id(uint32_t id) {
    const uint64_t row = overlay_row(id);
    std::vector<LoadedSection>& loaded = state().loaded;
    const auto record =
        std::find_if(loaded.begin(), loaded.end(), [row](const LoadedSection& l) { return l.row == row; });
    if (row != NoSection && record != loaded.end()) {
        unload_record(record);
    }
}

void* get_base_export(const std::string& name) {
    const auto found = state().base_exports.find(name);
    return found != state().base_exports.end() ? found->second : nullptr;
}

ModAwareExport get_mod_aware_export(const std::string& name) {
    const auto found = state().mod_aware_exports.find(name);
    return found != state().mod_aware_exports.end() ? found->second : nullptr;
}

int32_t get_base_event_index(const std::string& name) {
    const auto found = state().base_events.find(name);
    // Returns -1 for a name never registered.
    return found != state().base_events.end() ? found->second : -1;
}

std::size_t num_base_events() {
    return state().base_event_count;
}

const SectionRomMap& get_base_section_rom_map() {
    return state().base_rom_map;
}

uint32_t get_section_vram(uint16_t row) {
    return state().base.sections[row].link_address;
}

std::span<const RelocEntry> get_section_relocs(uint16_t row) {
    return relocations_of(base_sections(), row);
}

bool find_section_function(uint16_t row, uint32_t offset, FuncEntry& out) {
    return find_function(base_sections(), row, offset, out);
}

// Searches the base section first. Manual patch symbols are consulted only for SectionAbsolute
// with an offset inside the patch window; for example, offset 0x8F000010 finds a symbol registered
// at that address.
tivra_func_t* get_func_by_section_offset(uint16_t section, uint32_t offset) {
    FuncEntry entry{};
    if (find_section_function(section, offset, entry)) {
        return entry.native;
    }
    if (section == SectionAbsolute && offset >= patch_symbol_first && offset <= patch_symbol_last) {
        const auto found = state().manual_patch_symbols.find(offset);
        return found != state().manual_patch_symbols.end() ? found->second : nullptr;
    }
    return nullptr;
}

// Converts the function's address into an offset from the section's link address: link 0x80100000
// and function 0x80100040 give offset 0x40. An unknown ROM offset gives null.
tivra_func_t* get_func_by_section_rom(uint32_t section_rom, uint32_t function_vram) {
    const auto found = state().base_rom_map.find(section_rom);
    if (found == state().base_rom_map.end()) {
        return nullptr;
    }
    return get_func_by_section_offset(found->second, function_vram - get_section_vram(found->second));
}

// Maps a native pointer to its (patch section index, function index). Only patch functions whose
// native also appears in a base section are kept.
PatchedFunctionMap get_patched_functions() {
    PatchedFunctionMap patch_natives;
    std::span<SectionTableEntry> patches = patch_sections();
    for (std::size_t index = 0; index < patches.size(); ++index) {
        for (uint64_t i = 0; i < patches[index].function_count; ++i) {
            patch_natives.emplace(patches[index].functions[i].native, std::pair<uint64_t, uint64_t>{index, i});
        }
    }
    PatchedFunctionMap patched;
    for (const SectionTableEntry& section : base_sections()) {
        for (uint64_t i = 0; i < section.function_count; ++i) {
            const auto found = patch_natives.find(section.functions[i].native);
            if (found != patch_natives.end()) {
                patched.insert(*found);
            }
        }
    }
    return patched;
}

const SectionRomMap& get_patch_section_map() {
    return state().patch_section_map;
}

int64_t get_patch_section_vram(uint16_t index) {
    // -1 marks an index past the registered patch sections.
    return index < state().patch_count ? int64_t{state().patch_sections[index].link_address} : -1;
}

int64_t get_patch_section_rom(uint16_t index) {
    return index < state().patch_count ? int64_t{state().patch_sections[index].rom_offset} : -1;
}

const FuncEntry* get_patch_section_function(uint16_t index, std::size_t function_index) {
    // Null when either index is out of range.
    if (index >= state().patch_count || function_index >= state().patch_sections[index].function_count) {
        return nullptr;
    }
    return &state().patch_sections[index].functions[function_index];
}

bool find_patch_section_function(uint16_t index, uint32_t offset, FuncEntry& out) {
    return find_function(patch_sections(), index, offset, out);
}

std::span<const RelocEntry> get_patch_section_relocs(uint16_t index) {
    return relocations_of(patch_sections(), index);
}

std::span<const uint8_t> get_patch_binary() {
    return state().patch_image;
}

} // namespace tivra::overlays

// On the path of every indirect call of translated code. No lock: only the console thread
// that runs translated code changes the table.
extern "C" tivra_func_t* get_function(int32_t vram) {
    // An address without an entry ends the process with a message, so callers never receive null.
    tivra_func_t* native = tivra::overlays::lookup.find(static_cast<uint32_t>(vram));
    if (native == nullptr) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", static_cast<uint32_t>(vram));
        std::exit(1);
    }
    return native;
}
