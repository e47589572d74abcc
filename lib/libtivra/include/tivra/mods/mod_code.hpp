// Code handles: the executable code of a loaded code mod (translated at load time by the
// live generator, or a native library translated ahead of time), the runtime entry points
// it receives, and the patching of a native function's entry that replacements use.
#pragma once

#include "tivra.h"
#include "tivra/mods/mod_errors.hpp"

#include <N64Tivra/live_generator.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform {
class DynamicLibrary;
}

namespace tivra::mods {

struct OpenedMod;
struct NativeLibraryManifest;

// A callable function of translated form; reading one that holds nothing throws
// std::bad_variant_access.
using GenericFunction = std::variant<tivra_func_t*>;

inline tivra_func_t* function_of(const GenericFunction& function) {
    return std::get<tivra_func_t*>(function);
}

// The runtime entry points every code handle receives.
struct ModCodeHandleInputs {
    uint32_t base_event_index = 0;
    void (*trigger_event)(uint8_t* rdram, tivra_context* ctx, uint32_t event_index) = nullptr;
    tivra_func_t* (*get_function)(int32_t vram) = nullptr;
    void (*cop0_status_write)(tivra_context* ctx, gpr value) = nullptr;
    int64_t (*cop0_status_read)(tivra_context* ctx) = nullptr;
    void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl) = nullptr;
    void (*do_break)(uint32_t vram) = nullptr;
    int32_t* reference_section_addresses = nullptr;
};

// The inputs with the runtime's own entry points.
ModCodeHandleInputs runtime_code_inputs(uint32_t base_event_index);

// One loaded native library. A library that did not load has no handle.
class DynamicLibrary {
public:
    explicit DynamicLibrary(const std::filesystem::path& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool is_loaded() const;
    void* symbol(const char* name) const;
    int32_t api_version() const { return api_version_; }

private:
    std::unique_ptr<platform::DynamicLibrary> library_;
    int32_t api_version_ = -1;
};

// 1 is the one accepted version; -1 (no version exported) leaves error_param alone.
CodeModLoadError check_api_version(int32_t api_version, std::string& error_param);

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool is_good() const = 0;
    virtual int32_t get_api_version() const = 0;
    virtual void set_imported_function(size_t import_index, GenericFunction function) = 0;
    // Resolves every call of the code into game code.
    virtual CodeModLoadError populate_reference_symbols(const N64Tivra::SymbolContext& context,
                                                        std::string& error_param) = 0;
    virtual uint32_t get_base_event_index() const = 0;
    virtual void set_local_section_address(size_t section_index, uint32_t address) = 0;
    virtual GenericFunction get_function_handle(size_t function_index) const = 0;
};

// Code translated ahead of time into a native library that exports one symbol per function
// and the contract's tables and entry-point variables.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& library_path, const N64Tivra::SymbolContext& context,
                             const ModCodeHandleInputs& inputs);

    bool is_good() const override { return library_.is_loaded() && good_; }
    int32_t get_api_version() const override { return library_.api_version(); }
    void set_imported_function(size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const N64Tivra::SymbolContext& context,
                                                std::string& error_param) override;
    uint32_t get_base_event_index() const override;
    void set_local_section_address(size_t section_index, uint32_t address) override;
    GenericFunction get_function_handle(size_t function_index) const override;

private:
    bool good_ = true;
    DynamicLibrary library_;
    std::vector<tivra_func_t*> functions_;
    tivra_func_t** imported_funcs_ = nullptr;
    tivra_func_t** reference_symbol_funcs_ = nullptr;
    uint32_t* base_event_index_ = nullptr;
    uint32_t* section_addresses_ = nullptr;
};

// Code the live generator translated while the mods were loaded.
class LiveTivrailerCodeHandle final : public ModCodeHandle {
public:
    using HookMap = std::unordered_map<uint32_t, uint64_t>;

    // Game code (regenerated game functions) addresses its sections through the runtime's
    // table; `section_origins` then names each section's base section.
    LiveTivrailerCodeHandle(const N64Tivra::SymbolContext& context, const ModCodeHandleInputs& inputs,
                            const HookMap& entry_hooks, const HookMap& return_hooks,
                            std::vector<uint64_t> section_origins, bool game_code);

    bool is_good() const override { return good_; }
    int32_t get_api_version() const override { return 1; }
    void set_imported_function(size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const N64Tivra::SymbolContext& context,
                                                std::string& error_param) override;
    uint32_t get_base_event_index() const override { return base_event_index_; }
    void set_local_section_address(size_t section_index, uint32_t address) override;
    GenericFunction get_function_handle(size_t function_index) const override;

private:
    uint32_t base_event_index_ = 0;
    N64Tivra::LiveGeneratorOutput output_;
    bool good_ = false;
    std::unique_ptr<uint32_t[]> section_addresses_;
};

// Loads one of the manifest's native libraries from the mod's folder and adds its listed
// functions to the mod's native exports.
CodeModLoadError load_native_library(OpenedMod& mod, const NativeLibraryManifest& library,
                                     std::string& error_param);

// The bytes at a native function's entry before a patch.
using SavedEntry = std::array<uint8_t, 16>;

// Writes a jump to the replacement over the first 12 of the entry's 16 bytes, with the
// page writable (not executable) for the moment of the write. False when the page's
// protection could not be changed; nothing is written then.
bool patch_function_entry(tivra_func_t* native, GenericFunction replacement, SavedEntry* saved = nullptr);
bool restore_function_entry(tivra_func_t* native, const SavedEntry& saved);

// The parameter text of a reference to an unknown game function.
std::string reference_symbol_error(uint16_t section, uint32_t offset);
// The parameter text naming a game function by its section's ROM address and its vram.
std::string game_function_text(uint32_t section_rom, uint32_t vram);

} // namespace tivra::mods
