/*
 * Connects a mod's compiled code to the game and to other mods. OpenedMod indexes its exports and
 * events by name. load_mod_code creates the code handle, a DynamicLibraryCodeHandle for a
 * ".offline.nrm" mod or a LiveTivrailerCodeHandle given hook slots on replaced functions, then
 * loads native libraries and registers every function at its placed address. link_mod then
 * resolves imports, event callbacks, hooks, section addresses and function replacements, returning
 * the first failure with a detail string. load_mod_code must succeed first, because link_mod
 * dereferences code_handle and both read section_addresses.
 */
#include "tivra/mod_registry.hpp"
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/mods/mod_registry.hpp"

#include "platform/platform.h"
#include "sorvane/error.hpp"

namespace tivra::mods {

// emplace keeps the first export when two share a name.
void OpenedMod::populate_exports() {
    for (uint32_t function : symbols.exported_funcs) {
        exports.emplace(symbols.functions[function].name, function);
    }
}

void OpenedMod::populate_events() {
    for (size_t i = 0; i < symbols.event_symbols.size(); i++) {
        events.emplace(symbols.event_symbols[i].name, i);
    }
}

// Code exports win over native exports of the same name, and code exports need code_handle to
// exist.
bool OpenedMod::get_export_function(const std::string& name, GenericFunction& out) const {
    if (const auto found = exports.find(name); found != exports.end()) {
        out = code_handle->get_function_handle(found->second);
        return true;
    }
    if (const auto found = native_exports.find(name); found != native_exports.end()) {
        out = found->second;
        return true;
    }
    return false;
}

bool OpenedMod::get_global_event_index(const std::string& name, uint32_t& out) const {
    const auto found = events.find(name);
    if (found == events.end()) {
        return false;
    }
    // Local indices are offset by the mod's base, so base 40 and local 2 give global event 42.
    out = code_handle->get_base_event_index() + static_cast<uint32_t>(found->second);
    return true;
}

// Gives two empty strings when either index is out of range.
std::pair<std::string, std::string> ModRegistry::get_mod_import_info(size_t mod_index, size_t import_index) const {
    if (mod_index >= opened_mods_.size()) {
        return {};
    }
    const N64Tivra::SymbolContext& symbols = opened_mods_[mod_index].symbols;
    if (import_index >= symbols.import_symbols.size()) {
        return {};
    }
    const N64Tivra::ImportInfo& import = symbols.import_symbols[import_index];
    return {symbols.dependencies[import.dependency_index], import.name};
}

namespace {

// The mod index in the low 32 bits of the bound value, the import index in the high ones.
[[noreturn]] void unmet_dependency_handler(uint8_t*, tivra_context*, uint64_t bound) {
    // E.g. bound (3 << 32) + 5 gives mod 5, import 3.
    const size_t mod_index = static_cast<uint32_t>(bound);
    const size_t import_index = bound >> 32;
    const std::string display_name = get_mod_display_name(mod_index);
    const auto [dependency, function] = get_mod_import_info(mod_index, import_index);
    const std::string message = "Fatal error in mod \"" + display_name + "\": Called function \"" + function +
                                "\" in unmet optional dependency \"" + dependency + "\".\n";
    sorvane::report_error(message.c_str());
    // Never returns, so a call into a missing optional dependency ends the program with a message
    // naming both.
    sorvane::fatal_exit("lib/libtivra/src/mods", __LINE__, "unmet_dependency_handler", 1);
}

// Byte-exact and case-sensitive.
bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

CodeModLoadError ModRegistry::load_mod_code(OpenedMod& mod, uint32_t base_event_index, std::string& detail) {
    const N64Tivra::SymbolContext& symbols = mod.symbols;
    LiveTivrailerCodeHandle::HookMap entry_hooks;
    LiveTivrailerCodeHandle::HookMap return_hooks;
    for (const N64Tivra::ReplacementInfo& replacement : symbols.replacements) {
        for (const bool at_return : {false, true}) {
            // A replaced function may have an entry slot, a return slot or both; each slot found
            // is handed to the code handle under the replacement's function index and marked in
            // hooks_applied_.
            const auto slot = hook_slots_.find({replacement.original_section_vrom, replacement.original_vram, at_return});
            if (slot != hook_slots_.end()) {
                (at_return ? return_hooks : entry_hooks)[replacement.func_index] = slot->second;
                hooks_applied_[slot->second] = true;
            }
        }
    }
    const ModCodeHandleInputs inputs = runtime_code_inputs(base_event_index);

    const std::filesystem::path& mod_path = mod.manifest.mod_root_path;
    if (ends_with(mod_path.filename().string(), ".offline.nrm")) {
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            return CodeModLoadError::OfflineModHooked;
        }
        std::filesystem::path library_path = mod_path;
        // Only the last extension is swapped, so "x.offline.nrm" becomes "x.offline" plus the
        // platform library suffix.
        library_path.replace_extension(platform::dynamic_library_suffix);
        mod.code_handle = std::make_unique<DynamicLibraryCodeHandle>(library_path, symbols, inputs);
        if (!mod.code_handle->is_good()) {
            // On failure the handle is dropped, so code_handle stays null.
            mod.code_handle.reset();
            detail = library_path.string();
            return CodeModLoadError::FailedToLoadOfflineLibrary;
        }
        std::string version_detail;
        const CodeModLoadError version = check_api_version(mod.code_handle->get_api_version(), version_detail);
        if (version != CodeModLoadError::Good) {
            // Detail is the library file name, plus ":" and the check's text when it gave any.
            detail = library_path.filename().string();
            if (!version_detail.empty()) {
                detail += ":" + version_detail;
            }
            return version;
        }
    } else {
        mod.code_handle =
            std::make_unique<LiveTivrailerCodeHandle>(symbols, inputs, entry_hooks, return_hooks,
                                                      std::vector<uint64_t>{}, false);
        if (!mod.code_handle->is_good()) {
            mod.code_handle.reset();
            detail.clear();
            return CodeModLoadError::FailedToTivraile;
        }
    }

    // Native libraries load in manifest order; the first failure ends loading with its error and
    // detail.
    for (const NativeLibraryManifest& library : mod.manifest.native_libraries) {
        const CodeModLoadError error = load_native_library(mod, library, detail);
        if (error != CodeModLoadError::Good) {
            return error;
        }
    }

    for (size_t i = 0; i < symbols.functions.size(); i++) {
        const N64Tivra::FunctionInfo& function = symbols.functions[i];
        const N64Tivra::SectionInfo& section = symbols.sections[function.section_index];
        // The function moves by its section's offset from the listed ram_addr: a section listed at
        // 0x80000000 and placed at 0x80400000 moves vram 0x80000120 to 0x80400120.
        // section_addresses needs an entry for every section.
        const uint32_t address = function.vram + (mod.section_addresses[function.section_index] - section.ram_addr);
        overlays::add_loaded_function(address, function_of(mod.code_handle->get_function_handle(i)));
        loaded_function_addresses_.push_back(address);
    }
    return CodeModLoadError::Good;
}

CodeModLoadError ModRegistry::link_mod(OpenedMod& mod, size_t mod_index, const PatchedFunctionMap& patched_functions,
                                       std::string& detail) {
    const N64Tivra::SymbolContext& symbols = mod.symbols;
    ModCodeHandle& code = *mod.code_handle;
    // The order is fixed: reference symbols, imports, event callbacks, hooks, section addresses,
    // then replacements; the first error returns with detail set.
    CodeModLoadError error = code.populate_reference_symbols(symbols, detail);
    if (error != CodeModLoadError::Good) {
        return error;
    }
    // declared accepts any dependency the manifest lists, while declared_optional accepts only
    // those marked optional.
    const auto declared = [&](const std::string& id) { return mod.manifest.dependencies_by_id.contains(id); };
    const auto declared_optional = [&](const std::string& id) {
        const auto found = mod.manifest.dependencies_by_id.find(id);
        return found != mod.manifest.dependencies_by_id.end() && mod.manifest.dependencies[found->second].optional;
    };

    // A stub kept for the life of the load; null when its code could not be made.
    const auto add_stub = [&](void (*native)(uint8_t*, tivra_context*, uint64_t), uint64_t bound) {
        // Callers check the returned entry for null.
        return call_stubs_.emplace_back(N64Tivra::make_bound_call_stub(native, bound)).entry;
    };
    for (size_t i = 0; i < symbols.import_symbols.size(); i++) {
        const N64Tivra::ImportInfo& import = symbols.import_symbols[i];
        const std::string& dependency = symbols.dependencies[import.dependency_index];
        const std::string& name = import.name;
        GenericFunction function;
        bool found = false;
        // "*" is the base program: a plain export is used directly, and a mod-aware one goes
        // through a stub bound to this mod's index.
        if (dependency == "*") {
            if (void* native = overlays::get_base_export(name)) {
                function = reinterpret_cast<tivra_func_t*>(native);
                found = true;
            } else if (overlays::ModAwareExport aware = overlays::get_mod_aware_export(name)) {
                function = add_stub(aware, mod_index);
                found = function_of(function) != nullptr;
            }
        } else if (dependency == ".") {
            found = mod.get_export_function(name, function);
        } else if (const auto loaded = loaded_mod_index_by_id_.find(dependency); loaded != loaded_mod_index_by_id_.end()) {
            found = opened_mods_[loaded->second].get_export_function(name, function);
        } else if (!declared(dependency)) {
            detail = "Failed to find import dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        } else {
            function = add_stub(unmet_dependency_handler, (uint64_t{i} << 32) + mod_index);
            found = function_of(function) != nullptr;
        }
        if (!found) {
            detail = dependency + ":" + name;
            return CodeModLoadError::InvalidImport;
        }
        // Bound by the import's index i, the same index the stub's bound value carries.
        code.set_imported_function(i, function);
    }

    for (const N64Tivra::CallbackInfo& callback : symbols.callbacks) {
        const N64Tivra::DependencyEventInfo& event = symbols.dependency_events[callback.dependency_event_index];
        const std::string& dependency = symbols.dependencies[event.dependency_index];
        const std::string& name = event.event_name;
        uint32_t global_index = 0;
        bool found = false;
        if (dependency == "*") {
            const int32_t base = overlays::get_base_event_index(name);
            // -1 marks an unknown base event and is tested before the cast.
            found = base != -1;
            global_index = static_cast<uint32_t>(base);
        } else if (dependency == ".") {
            found = mod.get_global_event_index(name, global_index);
        } else if (const auto loaded = loaded_mod_index_by_id_.find(dependency); loaded != loaded_mod_index_by_id_.end()) {
            found = opened_mods_[loaded->second].get_global_event_index(name, global_index);
        } else if (declared_optional(dependency)) {
            continue;
        } else {
            detail = "Failed to find callback dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        if (!found) {
            detail = dependency + ":" + name;
            return CodeModLoadError::InvalidCallbackEvent;
        }
        // Appended in link order; sort_event_callbacks reorders them by load order.
        register_event_callback(global_index, mod_index, code.get_function_handle(callback.function_index));
    }

    for (const N64Tivra::HookInfo& hook : symbols.hooks) {
        // Bit 0 of flags selects the return slot, matching the at_return part of the key.
        const auto slot = hook_slots_.find({hook.original_section_vrom, hook.original_vram, (hook.flags & 1) != 0});
        if (slot == hook_slots_.end()) {
            detail = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        register_hook(slot->second, mod_index, code.get_function_handle(hook.func_index));
    }

    for (size_t j = 0; j < symbols.sections.size(); j++) {
        code.set_local_section_address(j, mod.section_addresses[j]);
    }

    for (const N64Tivra::ReplacementInfo& replacement : symbols.replacements) {
        tivra_func_t* native =
            overlays::get_func_by_section_rom(replacement.original_section_vrom, replacement.original_vram);
        if (native == nullptr) {
            detail = game_function_text(replacement.original_section_vrom, replacement.original_vram);
            return CodeModLoadError::InvalidFunctionReplacement;
        }
        // Bit 0 of the replacement flags allows replacing a function the base program already
        // patched; without it, that is a conflict.
        if ((replacement.flags & 1) == 0 && patched_functions.contains(native)) {
            detail = game_function_text(replacement.original_section_vrom, replacement.original_vram);
            return CodeModLoadError::BaseTivraConflict;
        }
        // Only one mod can replace a given function, and the earlier mod's id becomes the detail.
        if (const auto taken = replaced_natives_.find(native); taken != replaced_natives_.end()) {
            detail = taken->second.mod_id;
            return CodeModLoadError::ModConflict;
        }
        ReplacedNative record{{}, mod.manifest.id};
        // patch_function_entry fills record.original, and the record is stored only when patching
        // succeeds, so a failed patch claims nothing.
        if (!patch_function_entry(native, code.get_function_handle(replacement.func_index), &record.original)) {
            return CodeModLoadError::InternalError;
        }
        replaced_natives_.emplace(native, std::move(record));
    }
    return CodeModLoadError::Good;
}

} // namespace tivra::mods
