/*
 * Loads every enabled mod for a game in stages: each selected mod's own load, at most one ROM
 * patch, dependency checks, symbol parsing with section placement in console memory, code loading,
 * linking, and finally regeneration of hooked game functions. Each stage gathers the errors of all
 * mods before `load_mods` stops, and any failure runs `unload_mods` and copies the saved memory
 * bytes back. `overwritten_memory_`, `hook_slots_`, `hooks_applied_` and `next_event_index_` are
 * shared between the stages. `load_mod_symbols` must run for every code mod before any
 * `load_mod_code`, because the event and hook slot counts are fixed in between.
 */
#include "tivra/cartridge.hpp"
#include "tivra/mods/bps_patch.hpp"
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/start.hpp"

#include <N64Tivra/symbol_file.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

namespace tivra::mods {

namespace {

// Console addresses start here; an address minus this value is its byte offset into rdram.
constexpr uint32_t rdram_base = 0x80000000u;

// Every index the symbol file gives names something that exists.
bool symbol_indices_valid(const N64Tivra::SymbolContext& symbols) {
    const auto below = [](size_t index, size_t count) { return index < count; };
    for (const N64Tivra::FunctionInfo& function : symbols.functions) {
        if (!below(function.section_index, symbols.sections.size())) {
            return false;
        }
    }
    for (const N64Tivra::SectionInfo& section : symbols.sections) {
        for (const N64Tivra::RelocInfo& reloc : section.relocs) {
            // Only relocations aimed at the import or event tables index those tables; other
            // relocations name sections and are checked when they are applied.
            if ((reloc.target_section == N64Tivra::section_import &&
                 !below(reloc.symbol_index, symbols.import_symbols.size())) ||
                (reloc.target_section == N64Tivra::section_event &&
                 !below(reloc.symbol_index, symbols.event_symbols.size()))) {
                return false;
            }
        }
    }
    for (const N64Tivra::ImportInfo& import : symbols.import_symbols) {
        if (!below(import.dependency_index, symbols.dependencies.size())) {
            return false;
        }
    }
    for (const N64Tivra::DependencyEventInfo& event : symbols.dependency_events) {
        if (!below(event.dependency_index, symbols.dependencies.size())) {
            return false;
        }
    }
    for (const N64Tivra::CallbackInfo& callback : symbols.callbacks) {
        if (!below(callback.function_index, symbols.functions.size()) ||
            !below(callback.dependency_event_index, symbols.dependency_events.size())) {
            return false;
        }
    }
    for (const N64Tivra::ReplacementInfo& replacement : symbols.replacements) {
        if (!below(replacement.func_index, symbols.functions.size())) {
            return false;
        }
    }
    for (const N64Tivra::HookInfo& hook : symbols.hooks) {
        if (!below(hook.func_index, symbols.functions.size())) {
            return false;
        }
    }
    for (uint32_t function : symbols.exported_funcs) {
        if (!below(function, symbols.functions.size())) {
            return false;
        }
    }
    return true;
}

// Each call into game code names a reference symbol of its own, as the translator expects of
// a call through a relocation; the linker resolves it by section and offset.
void name_game_calls(N64Tivra::SymbolContext& symbols) {
    for (N64Tivra::SectionInfo& section : symbols.sections) {
        for (N64Tivra::RelocInfo& reloc : section.relocs) {
            // Only type-4 reference relocations into game sections are renamed; calls into imports
            // or events keep the symbol index they already have.
            if (reloc.type != 4 || !reloc.reference || reloc.target_section == N64Tivra::section_import ||
                reloc.target_section == N64Tivra::section_event) {
                continue;
            }
            // The index is the size before the push, so it names the entry appended on the next
            // line.
            reloc.symbol_index = static_cast<uint32_t>(symbols.reference_symbols.size());
            symbols.reference_symbols.push_back(
                {fmt::format("game_{:x}_{:x}", reloc.target_section, reloc.target_offset), reloc.target_section,
                 reloc.target_offset, true});
        }
    }
}

// Builds a FailedToLoadCode error whose text is the error name, followed by ':' and the detail
// when there is one.
ModLoadErrorDetails code_error(const OpenedMod& mod, CodeModLoadError error, const std::string& detail) {
    std::string text = error_to_string(error);
    if (!detail.empty()) {
        text += ":" + detail;
    }
    return {mod.manifest.id, ModLoadError::FailedToLoadCode, std::move(text)};
}

} // namespace

std::vector<ModLoadErrorDetails> ModRegistry::load_mods(const GameEntry& game, const std::string& game_mode,
                                                        uint8_t* rdram, uint32_t load_address, uint32_t& code_size) {
    // Zeroed first so that every early return reports no code loaded.
    code_size = 0;
    const int64_t game_index = find_game_index(game.mod_game_id);
    // An unknown game is reported under the game's own id, not a mod's.
    if (game_index == -1) {
        return {{game.mod_game_id, ModLoadError::InvalidGame, {}}};
    }
    // A second load while mods are loaded changes nothing and reports no errors; `unload_mods`
    // clears this index.
    if (loaded_game_index_ != -1) {
        std::printf("Mods already loaded!\n");
        return {};
    }
    next_event_index_ = static_cast<uint32_t>(overlays::num_base_events());
    code_mods_.clear();
    // Hooks and events are sorted by these positions.
    rebuild_order_positions();

    // Copied: a mod's patch of the game image replaces the stored image during the load.
    std::optional<std::vector<uint8_t>> regeneration_image;
    // With compressed code and no decompressor the optional stays empty, and `load_mod_symbols`
    // then rejects any mod that has hooks.
    if (game.compressed_code) {
        if (game.image_decompressor) {
            regeneration_image = game.image_decompressor(get_rom());
        }
    } else {
        const std::span<const uint8_t> rom = get_rom();
        regeneration_image.emplace(rom.begin(), rom.end());
    }
    const PatchedFunctionMap patched_functions = overlays::get_patched_functions();
    const SectionRomMap& base_sections = overlays::get_base_section_rom_map();

    std::vector<ModLoadErrorDetails> errors;
    // Every failure path returns through here, so the registry state, the ROM and the console
    // memory are restored together.
    const auto fail = [&] {
        unload_mods();
        // The console memory that sections were copied over goes back as it was.
        for (auto placed = overwritten_memory_.rbegin(); placed != overwritten_memory_.rend(); ++placed) {
            std::memcpy(rdram + (placed->address - rdram_base), placed->bytes.data(), placed->bytes.size());
        }
        overwritten_memory_.clear();
        code_size = 0;
        return errors;
    };
    overwritten_memory_.clear();
    std::vector<size_t> selection;
    for (size_t mod_index = 0; mod_index < opened_mods_.size(); mod_index++) {
        OpenedMod& mod = opened_mods_[mod_index];
        const std::string& mod_id = mod.manifest.id;
        // A mod is taken when it supports the game and is enabled or auto-enabled; a custom game
        // mode mod is taken only when its id equals `game_mode`.
        if (!supports_game(mod, game_index) || !(is_mod_enabled(mod_id) || is_mod_auto_enabled(mod_id)) ||
            (mod.manifest.custom_gamemode && mod_id != game_mode)) {
            continue;
        }
        selection.push_back(mod_index);
        // Recorded for every selected mod so that `check_dependencies` can find dependencies by
        // id.
        loaded_mod_index_by_id_[mod_id] = mod_index;
        std::printf("Loading mod %s\n", mod_id.c_str());
        std::string error_param;
        const ModLoadError error = load_mod(mod, error_param);
        if (error != ModLoadError::Good) {
            errors.push_back({mod_id, error, error_param});
        }
    }
    if (!errors.empty()) {
        return fail();
    }
    // The patch runs only after every mod loaded without error, and it sees the whole selection so
    // it can find conflicting patch mods.
    apply_rom_patch(selection, errors);
    if (!errors.empty()) {
        return fail();
    }
    for (size_t mod_index : selection) {
        for (ModLoadErrorDetails& error : check_dependencies(opened_mods_[mod_index])) {
            errors.push_back(std::move(error));
        }
    }
    if (!errors.empty()) {
        return fail();
    }

    std::unordered_map<size_t, uint32_t> base_event_indices;
    uint32_t next_address = load_address;
    for (size_t mod_index : code_mods_) {
        OpenedMod& mod = opened_mods_[mod_index];
        // The event count before this mod's symbols are read is its first event index;
        // `load_mod_symbols` then advances the counter by the mod's event count.
        base_event_indices[mod_index] = next_event_index_;
        uint32_t size = 0;
        const CodeModLoadError error =
            load_mod_symbols(rdram, base_sections, mod, next_address, regeneration_image.has_value(), size);
        if (error != CodeModLoadError::Good) {
            errors.push_back({mod.manifest.id, ModLoadError::FailedToLoadCode, error_to_string(error)});
            continue;
        }
        // Mods are packed one after another from `load_address`; a failed mod adds no size, and
        // the loop still goes on so every mod's error is collected.
        next_address += size;
        code_size += size;
    }
    if (!errors.empty()) {
        return fail();
    }

    // Both counts are final only after every mod's symbols were read, and they are set before any
    // code is loaded.
    set_event_count(next_event_index_);
    set_hook_slot_count(hook_slots_.size());
    // Every slot starts as not applied; slots still false after linking are regenerated below.
    hooks_applied_.assign(hook_slots_.size(), false);
    for (size_t mod_index : code_mods_) {
        OpenedMod& mod = opened_mods_[mod_index];
        std::string detail;
        const CodeModLoadError error = load_mod_code(mod, base_event_indices[mod_index], detail);
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_error(mod, error, detail));
        }
    }
    if (!errors.empty()) {
        return fail();
    }
    for (size_t mod_index : code_mods_) {
        OpenedMod& mod = opened_mods_[mod_index];
        std::string detail;
        const CodeModLoadError error = link_mod(mod, mod_index, patched_functions, detail);
        if (error != CodeModLoadError::Good) {
            errors.push_back(code_error(mod, error, detail));
        }
    }
    if (!errors.empty()) {
        return fail();
    }

    std::vector<CollectedHook> unapplied;
    for (const auto& [key, slot] : hook_slots_) {
        // The at-return flag is set for each slot, whether or not it was applied.
        set_hook_at_return(slot, key.at_return);
        if (!hooks_applied_[slot]) {
            unapplied.push_back({key, slot});
        }
    }
    if (!unapplied.empty()) {
        sort_by_function(unapplied);
        // Dereferenced without a check, because hook slots exist only for mods that passed the
        // `regeneration_available` check.
        errors = regenerate_hooked_functions(unapplied, base_sections, patched_functions, *regeneration_image);
        if (!errors.empty()) {
            return fail();
        }
    }

    sort_event_callbacks(*this);
    sort_hooks(*this);
    // On success the saved bytes are dropped, so a later unload does not copy them back.
    overwritten_memory_.clear();
    loaded_game_index_ = game_index;
    return {};
}

CodeModLoadError ModRegistry::load_mod_symbols(uint8_t* rdram, const SectionRomMap& base_sections, OpenedMod& mod,
                                               uint32_t load_address, bool regeneration_available, uint32_t& size) {
    // Zero on every error return; set only once placement succeeds.
    size = 0;
    ModFileHandle* files = mod.manifest.file_handle.get();
    bool has_syms = false;
    bool has_binary = false;
    std::vector<uint8_t> syms = files ? files->read_file("mod_syms.bin", has_syms) : std::vector<uint8_t>();
    std::vector<uint8_t> binary = files ? files->read_file("mod_binary.bin", has_binary) : std::vector<uint8_t>();
    // A mod must ship both files or neither.
    if (has_syms && !has_binary) {
        return CodeModLoadError::HasSymsButNoBinary;
    }
    if (!has_syms && has_binary) {
        return CodeModLoadError::HasBinaryButNoSyms;
    }
    N64Tivra::SymbolContext& symbols = mod.symbols;
    if (N64Tivra::read_symbol_file(syms, binary, base_sections, symbols) != N64Tivra::SymbolFileResult::Ok ||
        !symbol_indices_valid(symbols)) {
        // Cleared so that no partly read or inconsistent symbol table stays on the mod.
        symbols = {};
        return CodeModLoadError::FailedToParseSyms;
    }
    if (!regeneration_available && !symbols.hooks.empty()) {
        return CodeModLoadError::HooksUnavailable;
    }
    symbols.all_reloc_sections = true;
    symbols.skip_validating_reloc_calls = true;
    name_game_calls(symbols);
    mod.exports.clear();
    mod.events.clear();
    mod.populate_exports();
    mod.populate_events();
    for (const std::string& dependency : symbols.dependencies) {
        // The ids "*" and "." are accepted as they stand; every other dependency must be declared
        // in the manifest.
        if (dependency != "*" && dependency != "." && !mod.manifest.dependencies_by_id.contains(dependency)) {
            return CodeModLoadError::MissingDependencyInManifest;
        }
    }

    // Sections go where the memory is committed and the binary holds their bytes.
    const uint64_t memory_end = uint64_t{rdram_base} + rdram_writable_size;
    mod.section_addresses.assign(symbols.sections.size(), 0);
    uint64_t address = load_address;
    for (size_t i = 0; i < symbols.sections.size(); i++) {
        const N64Tivra::SectionInfo& section = symbols.sections[i];
        // Fixed-address sections keep their linked address, and nothing is copied for them.
        if (section.fixed_address) {
            mod.section_addresses[i] = section.ram_addr;
            continue;
        }
        const uint64_t placed_size = uint64_t{section.size} + section.bss_size;
        // The sums are 64-bit, so a section near the top of the address space cannot wrap past
        // these checks.
        if (uint64_t{section.rom_addr} + section.size > binary.size() || address < rdram_base ||
            address + placed_size > memory_end || rdram == nullptr) {
            return CodeModLoadError::FailedToParseSyms;
        }
        uint8_t* const placed = rdram + (address - rdram_base);
        // The old bytes are saved before they are overwritten, so the failure path in `load_mods`
        // can put them back.
        overwritten_memory_.push_back({static_cast<uint32_t>(address), {placed, placed + placed_size}});
        for (uint32_t b = 0; b < section.size; b++) {
            // Each byte index is XORed with 3; this only reorders bytes inside an aligned 4-byte
            // group, so the word patching below can address whole aligned words directly.
            rdram[((address - rdram_base) + b) ^ 3] = binary[section.rom_addr + b];
        }
        for (uint32_t b = 0; b < section.bss_size; b++) {
            rdram[((address - rdram_base) + section.size + b) ^ 3] = 0;
        }
        mod.section_addresses[i] = static_cast<uint32_t>(address);
        // Rounds up to 16 and leaves 1024 bytes free, e.g. address 0x80100000 with placed_size
        // 0x123 gives 0x80100130 + 0x400 = 0x80100530.
        address = (address + placed_size + 15) / 16 * 16 + 1024;
    }

    for (size_t i = 0; i < symbols.sections.size(); i++) {
        const N64Tivra::SectionInfo& section = symbols.sections[i];
        for (const N64Tivra::RelocInfo& reloc : section.relocs) {
            // Only non-reference relocations of type 2 are patched here; reference relocations are
            // handled when the mod is linked.
            if (reloc.type != 2 || reloc.reference) {
                continue;
            }
            if (reloc.target_section >= symbols.sections.size() || section.fixed_address) {
                return CodeModLoadError::FailedToParseSyms;
            }
            // The relocated word lies in this section's placed bytes.
            const uint64_t offset = uint64_t{reloc.address} - section.ram_addr;
            if (reloc.address < section.ram_addr || reloc.address % 4 != 0 || offset + 4 > section.size) {
                return CodeModLoadError::FailedToParseSyms;
            }
            const N64Tivra::SectionInfo& target = symbols.sections[reloc.target_section];
            uint32_t word;
            uint8_t* at = rdram + (mod.section_addresses[i] - rdram_base) + offset;
            std::memcpy(&word, at, sizeof(word));
            // Adds how far the target section moved from its linked address, e.g. linked at
            // 0x80000000 and placed at 0x80200000 adds 0x200000; unsigned wrap-around handles
            // moves downward.
            word += mod.section_addresses[reloc.target_section] - target.ram_addr;
            std::memcpy(at, &word, sizeof(word));
        }
    }
    // The size includes the alignment and the 1024-byte gap after the last section, so the next
    // mod starts beyond that gap.
    size = static_cast<uint32_t>(address - load_address);
    next_event_index_ += static_cast<uint32_t>(mod.num_events());
    for (const N64Tivra::HookInfo& hook : symbols.hooks) {
        const HookKey key{hook.original_section_vrom, hook.original_vram, (hook.flags & 1) != 0};
        // `emplace` keeps the first slot for a repeated key; e.g. hooks A, B, A give A slot 0 and
        // B slot 1.
        hook_slots_.emplace(key, hook_slots_.size());
    }
    return CodeModLoadError::Good;
}

std::vector<ModLoadErrorDetails> ModRegistry::check_dependencies(OpenedMod& mod) {
    // Any mod with dependencies, optional ones included, can no longer be toggled at runtime;
    // neither can each loaded dependency below.
    if (!mod.manifest.dependencies.empty()) {
        mod.runtime_toggleable = false;
    }
    std::vector<ModLoadErrorDetails> errors;
    for (const ModDependency& dependency : mod.manifest.dependencies) {
        // Optional dependencies are skipped entirely, so their versions are never checked even
        // when they are loaded.
        if (dependency.optional) {
            continue;
        }
        const auto loaded = loaded_mod_index_by_id_.find(dependency.mod_id);
        if (loaded == loaded_mod_index_by_id_.end()) {
            errors.push_back({mod.manifest.id, ModLoadError::MissingDependency, dependency.mod_id});
            continue;
        }
        OpenedMod& loaded_mod = opened_mods_[loaded->second];
        loaded_mod.runtime_toggleable = false;
        const Version& have = loaded_mod.manifest.version;
        const Version& need = dependency.version;
        // Compares major, then minor, then patch; e.g. having 1.2.5 and needing 1.3.0 gives the
        // error "requires mod "x" 1.3.0, got 1.2.5".
        if (std::tie(have.major, have.minor, have.patch) < std::tie(need.major, need.minor, need.patch)) {
            const auto numbers = [](const Version& v) {
                return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
            };
            errors.push_back({mod.manifest.id, ModLoadError::WrongDependencyVersion,
                              "requires mod \"" + dependency.mod_id + "\" " + numbers(need) + ", got " + numbers(have)});
        }
    }
    return errors;
}

void ModRegistry::apply_rom_patch(const std::vector<size_t>& selection, std::vector<ModLoadErrorDetails>& errors) {
    const OpenedMod* patch_mod = nullptr;
    for (size_t mod_index : selection) {
        const OpenedMod& mod = opened_mods_[mod_index];
        if (std::find(mod.content_types.begin(), mod.content_types.end(), patch_content_type_) ==
            mod.content_types.end()) {
            continue;
        }
        // The first selected patch mod wins; each later one gets a conflict error naming the
        // first.
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            errors.push_back({mod.manifest.id, ModLoadError::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    // With no patch mod, or with conflicts, the ROM is left untouched.
    if (patch_mod == nullptr || !errors.empty()) {
        return;
    }
    bool exists = false;
    const std::vector<uint8_t> patch = patch_mod->manifest.file_handle
                                           ? patch_mod->manifest.file_handle->read_file("patch.bps", exists)
                                           : std::vector<uint8_t>();
    if (!exists) {
        errors.push_back({patch_mod->manifest.id, ModLoadError::InvalidRomPatch, "Internal error"});
        return;
    }
    std::vector<uint8_t> patched;
    if (apply_bps_patch(get_rom(), patch, patched) != BpsPatchResult::Good) {
        errors.push_back({patch_mod->manifest.id, ModLoadError::InvalidRomPatch, {}});
        return;
    }
    // The unpatched ROM is copied before `set_rom_contents` replaces it, so `unload_mods` can
    // restore it.
    const std::span<const uint8_t> rom = get_rom();
    unpatched_rom_.emplace(rom.begin(), rom.end());
    set_rom_contents(std::move(patched));
}

void ModRegistry::unload_mods() {
    // Function entries are restored before the regenerated code they may jump into is freed below.
    restore_redirected_natives(replaced_natives_);
    restore_redirected_natives(regenerated_natives_);
    for (uint32_t address : loaded_function_addresses_) {
        overlays::remove_loaded_function(address);
    }
    loaded_function_addresses_.clear();
    loaded_mod_index_by_id_.clear();
    hook_slots_.clear();
    hooks_applied_.clear();
    call_stubs_.clear();
    reset_events();
    reset_hooks();
    // Nothing jumps into the code any more: free it.
    regenerated_base_code_.reset();
    regenerated_patch_code_.reset();
    // Only code mods hold loaded code and native handles.
    for (size_t mod_index : code_mods_) {
        opened_mods_[mod_index].code_handle.reset();
        opened_mods_[mod_index].native_exports.clear();
        opened_mods_[mod_index].native_libraries.clear();
    }
    code_mods_.clear();
    if (unpatched_rom_) {
        set_rom_contents(std::move(*unpatched_rom_));
        unpatched_rom_.reset();
    }
    // Resets the counter that `load_mods` also resets, so events are numbered again from the base
    // count.
    next_event_index_ = static_cast<uint32_t>(overlays::num_base_events());
    loaded_game_index_ = -1;
}

void ModRegistry::restore_redirected_natives(std::unordered_map<tivra_func_t*, ReplacedNative>& natives) {
    for (const auto& [native, replaced] : natives) {
        // A failed restore is only reported; the entry is dropped from the map all the same.
        if (!restore_function_entry(native, replaced.original)) {
            std::fprintf(stderr, "Failed to restore a replaced function's entry\n");
        }
    }
    natives.clear();
}

} // namespace tivra::mods
