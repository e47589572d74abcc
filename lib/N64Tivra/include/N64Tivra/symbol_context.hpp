// The in-memory description of a body of MIPS code (a mod, the base game or the patch
// code): its sections, functions, relocations, dependencies, imports, exports, events,
// callbacks, replacements and hooks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace N64Tivra {

// Section indices above every real section that stand for targets that are not sections.
inline constexpr uint16_t section_absolute = 0xFFFE;
inline constexpr uint16_t section_import = 0xFFFD;
inline constexpr uint16_t section_event = 0xFFFC;
inline constexpr uint16_t section_none = 0xFFFF;

struct RelocInfo {
    uint32_t address = 0;        // vram of the relocated word
    uint32_t target_offset = 0;  // offset in the target section
    uint32_t symbol_index = 0;   // import or event index for those targets
    uint16_t target_section = 0;
    uint8_t type = 0;            // MIPS ELF relocation type
    bool reference = false;      // the target is a base-game section, an import or an event
};

struct SectionInfo {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<uint32_t> function_addrs;
    std::vector<RelocInfo> relocs;
    std::string name;
    uint16_t bss_section_index = section_none;
    bool executable = false;        // holds code
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::optional<uint32_t> got_ram_addr;
};

struct FunctionInfo {
    uint32_t vram = 0;
    uint32_t rom = 0;
    std::vector<uint32_t> words; // in the binary file's byte order
    std::string name;
    uint16_t section_index = 0;
    bool empty_body = false; // translate only the prologue and the epilogue
    // Lines inserted before instruction positions; 0xFFFFFFFF is the function entry.
    std::unordered_map<uint32_t, std::string> function_hooks;
};

inline constexpr uint32_t function_entry_position = 0xFFFFFFFF;

struct ReferenceSection {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0;
    uint32_t size = 0;
    bool relocatable = false;
};

struct ReferenceSymbol {
    std::string name;
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    bool is_function = true;
};

struct SymbolRef {
    uint16_t section_index = 0;
    size_t symbol_index = 0;
};

struct ImportInfo {
    std::string name;
    uint16_t section_index = section_import;
    uint32_t section_offset = 0;
    bool is_function = true;
    size_t dependency_index = 0;
};

struct EventInfo {
    std::string name;
    uint16_t section_index = section_event;
    uint32_t section_offset = 0;
    bool is_function = true;
};

struct DependencyEventInfo {
    size_t dependency_index = 0;
    std::string event_name;
};

struct ReplacementInfo {
    uint32_t func_index = 0;
    uint32_t original_section_vrom = 0;
    uint32_t original_vram = 0;
    uint32_t flags = 0; // bit 0: force, even over the port's own patch
};

struct HookInfo {
    uint32_t func_index = 0;
    uint32_t original_section_vrom = 0;
    uint32_t original_vram = 0;
    uint32_t flags = 0; // bit 0: the return hook rather than the entry hook
};

struct CallbackInfo {
    size_t function_index = 0;
    size_t dependency_event_index = 0;
};

class SymbolContext {
public:
    std::vector<ReferenceSection> reference_sections;
    std::vector<ReferenceSymbol> reference_symbols;
    std::unordered_map<std::string, SymbolRef> symbols_by_name;
    bool all_reloc_sections = false; // carry relocations to base-game sections into the code

    std::vector<SectionInfo> sections;
    std::vector<FunctionInfo> functions;
    std::vector<std::vector<size_t>> section_functions;
    std::unordered_map<uint32_t, std::vector<size_t>> functions_by_vram;
    std::unordered_map<uint16_t, uint16_t> bss_section_to_section;
    std::vector<uint8_t> rom;
    bool skip_validating_reloc_calls = true; // the jump-addend flag
    bool use_lookup_for_all_function_calls = false;
    // Calls to these addresses go through the function lookup, so that a function
    // registered later for the address (a patch) takes the place of the one here.
    std::unordered_set<uint32_t> lookup_call_targets;

    std::unordered_map<std::string, size_t> functions_by_name;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, size_t> dependencies_by_name;
    std::vector<ImportInfo> import_symbols;
    std::vector<DependencyEventInfo> dependency_events;
    std::vector<std::unordered_map<std::string, size_t>> dependency_events_by_name;
    std::vector<std::unordered_map<std::string, size_t>> dependency_imports_by_name;
    std::vector<ReplacementInfo> replacements;
    std::vector<uint32_t> exported_funcs;
    std::vector<CallbackInfo> callbacks;
    std::vector<EventInfo> event_symbols;
    std::vector<HookInfo> hooks;
    bool trace_mode = false;

    // Appends the dependency unless its name is known; returns its index either way.
    size_t add_dependency(const std::string& name);
    void add_import(const std::string& name, size_t dependency_index);
    bool add_dependency_event(const std::string& name, size_t dependency_index, size_t& index_out);
    bool add_callback(size_t dependency_event_index, size_t function_index);
    void add_event(const std::string& name);
};

} // namespace N64Tivra
