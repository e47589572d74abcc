// Hooked game functions that no replacement took over are translated again with their hook
// calls, and their ahead-of-time natives jump on to the new code.
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/mods/mod_registry.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace tivra::mods {

namespace {

// The game's sections or the patch code's, as the describe step reads them.
struct SectionSource {
    // Maps a section's ROM address to its section index.
    const SectionRomMap& rom_map;
    // These three lookups take that section index: its vram, its relocation list, and the function
    // found at a byte offset within the section.
    int64_t (*vram)(uint16_t index);
    std::span<const overlays::RelocEntry> (*relocations)(uint16_t index);
    bool (*find_function)(uint16_t index, uint32_t offset, overlays::FuncEntry& out);
    // A plan section is marked relocatable only when this is true and the section's relocation
    // list is not empty.
    bool carries_relocations;
    const PatchedFunctionMap* patched_functions; // null for the patch code
};

// Supplies the game's section vram lookup to SectionSource.
int64_t base_section_vram(uint16_t index) {
    return overlays::get_section_vram(index);
}

// Returns one error entry whose text joins the error name with the hooked function's location.
std::vector<ModLoadErrorDetails> hook_error(CodeModLoadError error, const HookKey& key) {
    return {{std::string(), ModLoadError::FailedToLoadCode,
             error_to_string(error) + ":" + game_function_text(key.section_rom, key.function_vram)}};
}

// Returns one error entry carrying only the internal-error text.
std::vector<ModLoadErrorDetails> internal_error() {
    return {{std::string(), ModLoadError::FailedToLoadCode, error_to_string(CodeModLoadError::InternalError)}};
}

// Fills the plan from hooks sorted by section ROM address, then vram.
std::vector<ModLoadErrorDetails> describe_hooked_functions(const std::vector<CollectedHook>& hooks,
                                                           const SectionSource& source, RegenerationPlan& plan) {
    // Holds the prior hook's key. A new section starts on the first hook or whenever the ROM
    // address changes. A repeat of the same vram means the second hook kind of the same function.
    const HookKey* previous = nullptr;
    uint16_t section_index = 0;
    std::span<const overlays::RelocEntry> relocations;
    // The cursor only moves forward, so relocations are taken in list order while functions arrive
    // in rising vram.
    size_t cursor = 0;
    bool previous_patched = false;
    for (const CollectedHook& hook : hooks) {
        const HookKey& key = hook.key;
        if (previous == nullptr || key.section_rom != previous->section_rom) {
            const auto found = source.rom_map.find(key.section_rom);
            if (found == source.rom_map.end()) {
                return hook_error(CodeModLoadError::InvalidHook, key);
            }
            section_index = found->second;
            relocations = source.relocations(section_index);
            cursor = 0;
            // Each section records where its functions and relocations begin. Readers end a
            // section's range at the next section's first index, or at the vector's end for the
            // last section.
            plan.sections.push_back({key.section_rom, static_cast<uint32_t>(source.vram(section_index)), section_index,
                                     plan.functions.size(), plan.relocations.size(),
                                     source.carries_relocations && !relocations.empty()});
        } else if (key.function_vram == previous->function_vram) {
            // The other hook kind of the same function.
            if (previous_patched) {
                // The first hook of this function went to patch code, so the second hook follows
                // it to the same patch function.
                const RegenerationPlan::PatchedHook& first = plan.patched_hooks.back();
                plan.patched_hooks.push_back({first.patch_section, first.patch_function, key, hook.slot});
                previous = &key;
                continue;
            }
            (key.at_return ? plan.return_hooks : plan.entry_hooks)[uint32_t(plan.functions.size() - 1)] = hook.slot;
            previous = &key;
            continue;
        }
        const RegenerationPlan::Section& section = plan.sections.back();
        overlays::FuncEntry function{};
        // The lookup takes the offset within the section. Example: a section at vram 0x80100000
        // and a hook at 0x80100240 look up offset 0x240.
        if (!source.find_function(section_index, key.function_vram - section.vram, function)) {
            return hook_error(CodeModLoadError::InvalidHook, key);
        }
        if (function.code_size == 0) {
            // A function with no code bytes cannot be hooked.
            return hook_error(CodeModLoadError::CannotBeHooked, key);
        }
        previous = &key;
        previous_patched = false;
        // Only the game pass supplies this map. It is keyed by native entry, and a function whose
        // native was replaced by patch code gets no plan function of its own; its hook is
        // redirected to the patch function instead.
        if (source.patched_functions != nullptr) {
            if (const auto patched = source.patched_functions->find(function.native);
                patched != source.patched_functions->end()) {
                plan.patched_hooks.push_back({static_cast<uint16_t>(patched->second.first), patched->second.second,
                                              key, hook.slot});
                previous_patched = true;
                continue;
            }
        }
        plan.functions.push_back({function.offset, function.code_size});
        plan.natives.push_back(function.native);
        // Skips relocations that lie before this function, then copies those inside [offset,
        // offset+size). The sum is widened to 64 bits so it cannot wrap. Example: offset 0x100 and
        // size 0x40 take relocations from 0x100 up to 0x13F.
        while (cursor < relocations.size() && relocations[cursor].offset < function.offset) {
            cursor++;
        }
        for (; cursor < relocations.size() && relocations[cursor].offset < uint64_t{function.offset} + function.code_size;
             cursor++) {
            const overlays::RelocEntry& reloc = relocations[cursor];
            plan.relocations.push_back({reloc.offset, reloc.target_section, reloc.target_offset, reloc.kind});
        }
        (key.at_return ? plan.return_hooks : plan.entry_hooks)[uint32_t(plan.functions.size() - 1)] = hook.slot;
    }
    // An empty list means success.
    return {};
}

// Every function's words lie in the image.
bool plan_fits_image(const RegenerationPlan& plan, std::span<const uint8_t> image) {
    for (size_t s = 0; s < plan.sections.size(); s++) {
        // A section's functions end where the next section's begin, or at the end of the list for
        // the last section.
        const size_t end = s + 1 < plan.sections.size() ? plan.sections[s + 1].first_function : plan.functions.size();
        for (size_t g = plan.sections[s].first_function; g < end; g++) {
            // Checked in 64 bits. Example: ROM 0x1000, offset 0x20 and size 0x10 need an image of
            // at least 0x1030 bytes.
            if (uint64_t{plan.sections[s].rom} + plan.functions[g].offset + plan.functions[g].size > image.size()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void sort_by_function(std::vector<CollectedHook>& hooks) {
    // std::sort is not stable, so the entry and return hooks of one function come out in either
    // order; describe_hooked_functions handles both.
    std::sort(hooks.begin(), hooks.end(), [](const CollectedHook& a, const CollectedHook& b) {
        return std::tie(a.key.section_rom, a.key.function_vram) < std::tie(b.key.section_rom, b.key.function_vram);
    });
}

// Copies the whole image as the ROM. Each plan section becomes one SectionInfo named by its plan
// position, and each function is named by its global plan index.
N64Tivra::SymbolContext build_symbol_context(const RegenerationPlan& plan, std::span<const uint8_t> source_image) {
    N64Tivra::SymbolContext context;
    context.rom.assign(source_image.begin(), source_image.end());
    for (size_t s = 0; s < plan.sections.size(); s++) {
        const RegenerationPlan::Section& source = plan.sections[s];
        const bool last = s + 1 == plan.sections.size();
        const size_t functions_end = last ? plan.functions.size() : plan.sections[s + 1].first_function;
        const size_t relocations_end = last ? plan.relocations.size() : plan.sections[s + 1].first_relocation;

        N64Tivra::SectionInfo& section = context.sections.emplace_back();
        section.rom_addr = source.rom;
        section.ram_addr = source.vram;
        section.name = "patch_section_" + std::to_string(s);
        section.bss_section_index = 0;
        section.executable = true;
        section.relocatable = source.has_relocations;
        for (size_t r = source.first_relocation; r < relocations_end; r++) {
            const RegenerationPlan::Relocation& reloc = plan.relocations[r];
            // Calls into the game's sections or the import area name a reference symbol of
            // their own, resolved by section and offset when the code is linked.
            size_t symbol_index = reloc.target_offset;
            // A relocation into section_event uses its target_offset directly as the symbol index.
            // Every other target gets a new reference symbol, so two relocations to the same
            // target add two entries.
            if (reloc.target_section != N64Tivra::section_event) {
                symbol_index = context.reference_symbols.size();
                context.reference_symbols.push_back(
                    {.name = {}, .section_index = static_cast<uint16_t>(reloc.target_section), .section_offset = reloc.target_offset});
            }
            // The address is absolute: section vram plus the relocation's offset within the
            // section.
            section.relocs.push_back({.address = source.vram + reloc.offset,
                                      .target_offset = reloc.target_offset,
                                      .symbol_index = static_cast<uint32_t>(symbol_index),
                                      .target_section = static_cast<uint16_t>(reloc.target_section),
                                      .type = static_cast<uint8_t>(reloc.type),
                                      .reference = true});
        }
        std::vector<size_t>& section_functions = context.section_functions.emplace_back();
        for (size_t g = source.first_function; g < functions_end; g++) {
            const RegenerationPlan::Function& plan_function = plan.functions[g];
            N64Tivra::FunctionInfo& function = context.functions.emplace_back();
            function.vram = source.vram + plan_function.offset;
            function.rom = source.rom + plan_function.offset;
            function.name = "patch_function_" + std::to_string(g);
            function.section_index = static_cast<uint16_t>(s);
            // The code is copied as 32-bit words from section ROM plus offset, a range that
            // plan_fits_image has already checked.
            function.words.resize(plan_function.size / 4);
            std::memcpy(function.words.data(), source_image.data() + function.rom, function.words.size() * 4);
            // g matches the function's position in context.functions, because the sections'
            // function ranges are contiguous and walked in plan order.
            context.functions_by_vram[function.vram].push_back(g);
            section_functions.push_back(g);
            section.function_addrs.push_back(function.vram);
        }
    }
    return context;
}

std::unique_ptr<ModCodeHandle> ModRegistry::create_regenerated_code_handle(const RegenerationPlan& plan,
                                                                           std::span<const uint8_t> source_image) {
    // A plan that reaches past the image yields no handle.
    if (!plan_fits_image(plan, source_image)) {
        return nullptr;
    }
    N64Tivra::SymbolContext context = build_symbol_context(plan, source_image);
    context.all_reloc_sections = true;
    context.use_lookup_for_all_function_calls = true;
    // Gives, for each regenerated section in plan order, the section index it came from.
    std::vector<uint64_t> section_origins;
    for (const RegenerationPlan::Section& section : plan.sections) {
        section_origins.push_back(section.source_section);
    }
    auto handle = std::make_unique<LiveTivrailerCodeHandle>(context, runtime_code_inputs(0), plan.entry_hooks,
                                                            plan.return_hooks, std::move(section_origins), true);
    std::string detail;
    if (!handle->is_good() || handle->populate_reference_symbols(context, detail) != CodeModLoadError::Good) {
        return nullptr;
    }
    // Function handle i belongs to natives[i], because describe pushes plan.functions and
    // plan.natives together.
    for (size_t i = 0; i < plan.natives.size(); i++) {
        ReplacedNative record;
        // Redirects the native entry to the regenerated function and saves the previous entry in
        // record.original.
        if (!patch_function_entry(plan.natives[i], handle->get_function_handle(i), &record.original)) {
            return nullptr;
        }
        regenerated_natives_.emplace(plan.natives[i], std::move(record));
    }
    return handle;
}

std::vector<ModLoadErrorDetails> ModRegistry::regenerate_hooked_functions(const std::vector<CollectedHook>& hooks,
                                                                          const SectionRomMap& base_sections,
                                                                          const PatchedFunctionMap& patched_functions,
                                                                          std::span<const uint8_t> game_image) {
    // Runs up to two passes. The first covers game functions; the second covers patch-code
    // functions that received hooks because their game function had been replaced.
    RegenerationPlan plan;
    const SectionSource game{base_sections, base_section_vram, overlays::get_section_relocs,
                             overlays::find_section_function, true, &patched_functions};
    if (std::vector<ModLoadErrorDetails> errors = describe_hooked_functions(hooks, game, plan); !errors.empty()) {
        return errors;
    }
    // A failure here leaves entries already patched; the caller's unload restores them.
    if (!plan.functions.empty()) {
        regenerated_base_code_ = create_regenerated_code_handle(plan, game_image);
        if (regenerated_base_code_ == nullptr) {
            return internal_error();
        }
    }
    if (plan.patched_hooks.empty()) {
        return {};
    }
    std::vector<CollectedHook> patch_hooks;
    // Each redirected hook is restated in the patch binary's terms: that section's ROM, its vram
    // plus the function's offset, and the same hook kind and slot.
    for (const RegenerationPlan::PatchedHook& hook : plan.patched_hooks) {
        const overlays::FuncEntry* function =
            overlays::get_patch_section_function(hook.patch_section, hook.patch_function);
        if (function == nullptr) {
            return internal_error();
        }
        patch_hooks.push_back({{static_cast<uint32_t>(overlays::get_patch_section_rom(hook.patch_section)),
                                static_cast<uint32_t>(overlays::get_patch_section_vram(hook.patch_section)) +
                                    function->offset,
                                hook.key.at_return},
                               hook.slot});
    }
    // Redirected hooks were gathered in game-function order, but describe needs them ordered by
    // ROM address, then vram.
    sort_by_function(patch_hooks);
    RegenerationPlan patch_plan;
    const SectionRomMap patch_sections = overlays::get_patch_section_map();
    // Relocations are not carried into patch sections, and there is no patched map, so this pass
    // redirects nothing further.
    const SectionSource patch{patch_sections, overlays::get_patch_section_vram, overlays::get_patch_section_relocs,
                              overlays::find_patch_section_function, false, nullptr};
    if (std::vector<ModLoadErrorDetails> errors = describe_hooked_functions(patch_hooks, patch, patch_plan);
        !errors.empty()) {
        return errors;
    }
    regenerated_patch_code_ = create_regenerated_code_handle(patch_plan, overlays::get_patch_binary());
    if (regenerated_patch_code_ == nullptr) {
        return internal_error();
    }
    return {};
}

} // namespace tivra::mods
