/*
 * Prepares code mods for running by supplying the runtime callbacks their code needs, loading
 * their native libraries and wrapping their compiled code behind two code handles.
 * DynamicLibraryCodeHandle opens a prebuilt library, finds each mod function and the tables and
 * callback slots the library exports, and writes the runtime's callbacks into those slots.
 * LiveTivrailerCodeHandle instead translates the functions in memory with N64Tivra's
 * LiveGenerator. Both then accept import targets, reference-symbol targets resolved through
 * overlays and section addresses, and return function pointers by index. load_native_library opens
 * a mod's extra libraries and gathers their named exports into the mod.
 */
#include "tivra/mods/mod_code.hpp"

#include "tivra/mods/mod_hooks.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/overlays.hpp"

#include "platform/platform.h"
#include "sorvane/message_queue.hpp"

#include <fmt/format.h>

#include <sstream>

namespace tivra::mods {

// Pairs the runtime's own callbacks with the caller's event index; both handle types copy these
// into the code they load.
ModCodeHandleInputs runtime_code_inputs(uint32_t base_event_index) {
    return {
        .base_event_index = base_event_index,
        .trigger_event = tivra_trigger_event,
        .get_function = get_function,
        .cop0_status_write = cop0_status_write,
        .cop0_status_read = cop0_status_read,
        .switch_error = switch_error,
        .do_break = do_break,
        .reference_section_addresses = section_addresses,
    };
}

std::string reference_symbol_error(uint16_t section, uint32_t offset) {
    return fmt::format("section: {:x} func offset: 0x{:x}", section, offset);
}

std::string game_function_text(uint32_t section_rom, uint32_t vram) {
    return fmt::format("section: 0x{:x} func: 0x{:08x}", section_rom, vram);
}

DynamicLibrary::DynamicLibrary(const std::filesystem::path& path)
    : library_(std::make_unique<platform::DynamicLibrary>(std::filesystem::absolute(path))) {
    // A library without the tivra_api_version symbol leaves api_version_ as initialised;
    // check_api_version reads -1 as no version given.
    if (const auto* version = static_cast<const int32_t*>(library_->symbol("tivra_api_version"))) {
        api_version_ = *version;
    }
}

DynamicLibrary::~DynamicLibrary() = default;

bool DynamicLibrary::is_loaded() const {
    return library_->is_open();
}

void* DynamicLibrary::symbol(const char* name) const {
    return library_->symbol(name);
}

CodeModLoadError check_api_version(int32_t api_version, std::string& error_param) {
    // Only version 1 is accepted; any value other than 1 or -1 is reported by its number, so
    // version 2 sets error_param to "2".
    if (api_version == 1) {
        return CodeModLoadError::Good;
    }
    if (api_version == -1) {
        return CodeModLoadError::NoSpecifiedApiVersion;
    }
    error_param = std::to_string(api_version);
    return CodeModLoadError::UnsupportedApiVersion;
}

namespace {

std::string library_function_name(const N64Tivra::FunctionInfo& function, size_t index) {
    // Unnamed functions are looked up by position, so an unnamed function at index 2 is sought as
    // mod_func_2.
    return function.name.empty() ? "mod_func_" + std::to_string(index) : function.name;
}

} // namespace

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& library_path,
                                                   const N64Tivra::SymbolContext& context,
                                                   const ModCodeHandleInputs& inputs)
    : library_(library_path) {
    // A library that failed to open returns before any symbol is looked up, so good_ must be
    // checked before the other members are used.
    if (!library_.is_loaded()) {
        good_ = false;
        return;
    }
    functions_.resize(context.functions.size());
    // functions_ keeps the order of context.functions, which get_function_handle relies on; the
    // first missing symbol ends the lookup.
    for (size_t i = 0; i < context.functions.size(); i++) {
        functions_[i] = reinterpret_cast<tivra_func_t*>(
            library_.symbol(library_function_name(context.functions[i], i).c_str()));
        if (functions_[i] == nullptr) {
            good_ = false;
            return;
        }
    }
    // find records a missing symbol in good_ but carries on, so every name is still looked up and
    // one failure marks the whole handle bad.
    const auto find = [&](const char* name) {
        void* address = library_.symbol(name);
        good_ = good_ && address != nullptr;
        return address;
    };
    imported_funcs_ = static_cast<tivra_func_t**>(find("imported_funcs"));
    reference_symbol_funcs_ = static_cast<tivra_func_t**>(find("reference_symbol_funcs"));
    base_event_index_ = static_cast<uint32_t*>(find("base_event_index"));
    void* trigger_event = find("tivra_trigger_event");
    void* get_function = find("get_function");
    void* status_write = find("cop0_status_write");
    void* status_read = find("cop0_status_read");
    void* switch_error = find("switch_error");
    void* do_break = find("do_break");
    void* reference_section_addresses = find("reference_section_addresses");
    section_addresses_ = static_cast<uint32_t*>(find("section_addresses"));
    // Nothing is written into the library unless every slot was found, so a partly matching
    // library is left untouched.
    if (!good_) {
        return;
    }
    *base_event_index_ = inputs.base_event_index;
    *static_cast<decltype(inputs.trigger_event)*>(trigger_event) = inputs.trigger_event;
    *static_cast<decltype(inputs.get_function)*>(get_function) = inputs.get_function;
    *static_cast<decltype(inputs.cop0_status_write)*>(status_write) = inputs.cop0_status_write;
    *static_cast<decltype(inputs.cop0_status_read)*>(status_read) = inputs.cop0_status_read;
    *static_cast<decltype(inputs.switch_error)*>(switch_error) = inputs.switch_error;
    *static_cast<decltype(inputs.do_break)*>(do_break) = inputs.do_break;
    *static_cast<decltype(inputs.reference_section_addresses)*>(reference_section_addresses) =
        inputs.reference_section_addresses;
}

void DynamicLibraryCodeHandle::set_imported_function(size_t import_index, GenericFunction function) {
    // import_index is not bounds-checked here, so it must lie within the library's imported_funcs
    // table.
    imported_funcs_[import_index] = function_of(function);
}

CodeModLoadError DynamicLibraryCodeHandle::populate_reference_symbols(const N64Tivra::SymbolContext& context,
                                                                      std::string& error_param) {
    // k counts only relocations that pass the filter, so reference_symbol_funcs_ must be laid out
    // in the same section and relocation order as the library was built from.
    size_t k = 0;
    for (const N64Tivra::SectionInfo& section : context.sections) {
        for (const N64Tivra::RelocInfo& reloc : section.relocs) {
            // Only type-4 relocations marked as references, and aimed at neither the event nor the
            // import section, get an entry; all others are skipped.
            if (reloc.type != 4 || !reloc.reference || reloc.target_section == N64Tivra::section_event ||
                reloc.target_section == N64Tivra::section_import) {
                continue;
            }
            tivra_func_t* function = overlays::get_func_by_section_offset(reloc.target_section, reloc.target_offset);
            // The first unresolved target stops the scan with its section and offset in
            // error_param; entries already written stay.
            if (function == nullptr) {
                error_param = reference_symbol_error(reloc.target_section, reloc.target_offset);
                return CodeModLoadError::InvalidReferenceSymbol;
            }
            reference_symbol_funcs_[k++] = function;
        }
    }
    return CodeModLoadError::Good;
}

uint32_t DynamicLibraryCodeHandle::get_base_event_index() const {
    return *base_event_index_;
}

void DynamicLibraryCodeHandle::set_local_section_address(size_t section_index, uint32_t address) {
    section_addresses_[section_index] = address;
}

GenericFunction DynamicLibraryCodeHandle::get_function_handle(size_t function_index) const {
    return functions_[function_index];
}

LiveTivrailerCodeHandle::LiveTivrailerCodeHandle(const N64Tivra::SymbolContext& context,
                                                 const ModCodeHandleInputs& inputs, const HookMap& entry_hooks,
                                                 const HookMap& return_hooks, std::vector<uint64_t> section_origins,
                                                 bool game_code)
    : base_event_index_(inputs.base_event_index) {
    // Game code gets no table of its own and reads the runtime's reference_section_addresses
    // instead, so set_local_section_address applies only to non-game code.
    if (!game_code) {
        section_addresses_ = std::make_unique<uint32_t[]>(context.sections.size());
    }
    N64Tivra::LiveGeneratorInputs live;
    live.base_event_index = inputs.base_event_index;
    live.cop0_status_write = inputs.cop0_status_write;
    live.cop0_status_read = inputs.cop0_status_read;
    live.switch_error = inputs.switch_error;
    live.do_break = inputs.do_break;
    live.get_function = inputs.get_function;
    live.idle_loop = sorvane::run_idle_loop;
    live.trigger_event = inputs.trigger_event;
    live.reference_section_addresses = inputs.reference_section_addresses;
    // Game code addresses its sections through the runtime's table, which holds the same
    // console addresses as 32-bit words.
    live.section_addresses = game_code ? reinterpret_cast<const uint32_t*>(inputs.reference_section_addresses)
                                       : section_addresses_.get();
    live.run_hook = run_hook;
    live.entry_hooks = entry_hooks;
    live.return_hooks = return_hooks;
    live.section_origins = std::move(section_origins);

    N64Tivra::LiveGenerator generator(context.functions.size(), live);
    // Text that translate would otherwise write goes into this stream and is never read; only the
    // in-memory result is kept.
    std::ostringstream discarded;
    bool translated = true;
    // Translation stops at the first function that fails, yet finish still runs so output_ is
    // always set; good_ needs both to succeed.
    for (size_t i = 0; i < context.functions.size() && translated; i++) {
        translated = generator.translate(context, i, discarded, nullptr, false);
    }
    output_ = generator.finish();
    good_ = translated && output_.succeeded;
}

void LiveTivrailerCodeHandle::set_imported_function(size_t import_index, GenericFunction function) {
    // Imports are written into the generated output rather than into a library table.
    output_.set_import_target(import_index, function_of(function));
}

CodeModLoadError LiveTivrailerCodeHandle::populate_reference_symbols(const N64Tivra::SymbolContext&,
                                                                     std::string& error_param) {
    for (size_t i = 0; i < output_.reference_call_count(); i++) {
        const uint64_t key = output_.reference_call_key(i);
        // Each key holds a section number in its low 16 bits and a function offset in its high 32
        // bits: key 0x0000012000000005 gives section 5 and offset 0x120.
        const auto section = static_cast<uint16_t>(key);
        const auto offset = static_cast<uint32_t>(key >> 32);
        tivra_func_t* function = overlays::get_func_by_section_offset(section, offset);
        if (function == nullptr) {
            error_param = reference_symbol_error(section, offset);
            return CodeModLoadError::InvalidReferenceSymbol;
        }
        output_.set_reference_call_target(i, function);
    }
    return CodeModLoadError::Good;
}

void LiveTivrailerCodeHandle::set_local_section_address(size_t section_index, uint32_t address) {
    // section_addresses_ exists only for non-game code and has one entry per section.
    section_addresses_[section_index] = address;
}

GenericFunction LiveTivrailerCodeHandle::get_function_handle(size_t function_index) const {
    return output_.function_addresses[function_index];
}

namespace {

// A library name from a manifest names a file in the mod's folder, nothing else.
bool is_plain_library_name(const std::string& name) {
    // Rejects empty names, "." and "..", and any name containing a slash, a backslash or a NUL;
    // the explicit length 3 keeps the NUL in the search set, which the literal alone would cut
    // off.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace

CodeModLoadError load_native_library(OpenedMod& mod, const NativeLibraryManifest& library, std::string& error_param) {
    // Built before the name check so every error below can name the file.
    const std::string file_name = library.name + platform::dynamic_library_suffix;
    if (!is_plain_library_name(library.name)) {
        error_param = file_name;
        return CodeModLoadError::FailedToLoadNativeLibrary;
    }
    const std::filesystem::path path = mod.manifest.mod_root_path.parent_path() / file_name;
    // The library joins the mod before any check, so it stays owned by the mod even when loading
    // or the version check fails.
    DynamicLibrary& loaded = *mod.native_libraries.emplace_back(std::make_unique<DynamicLibrary>(path));
    if (!loaded.is_loaded()) {
        error_param = file_name;
        return CodeModLoadError::FailedToLoadNativeLibrary;
    }
    std::string version_text;
    const CodeModLoadError version = check_api_version(loaded.api_version(), version_text);
    if (version != CodeModLoadError::Good) {
        // A library foo reporting version 2 gives its file name plus ":2"; a missing version
        // leaves version_text empty and names only the file.
        error_param = version_text.empty() ? file_name : file_name + ":" + version_text;
        return version;
    }
    // Every library's exports stay: the duplicate check speaks of the whole mod.
    for (const std::string& name : library.exports) {
        // native_exports holds exports from the mod's earlier libraries too, so two libraries of
        // one mod cannot share a name; on failure, exports already recorded stay.
        if (mod.native_exports.contains(name)) {
            error_param = name;
            return CodeModLoadError::DuplicateExport;
        }
        void* function = loaded.symbol(name.c_str());
        if (function == nullptr) {
            error_param = library.name + ":" + name;
            return CodeModLoadError::FailedToFindNativeExport;
        }
        mod.native_exports.emplace(name, reinterpret_cast<tivra_func_t*>(function));
    }
    return CodeModLoadError::Good;
}

} // namespace tivra::mods
