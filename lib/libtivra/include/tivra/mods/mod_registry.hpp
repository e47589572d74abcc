// The record of every mod: registered content, container and game types, the opened mods,
// which of them are enabled and in what order, the block list, and the thread that saves
// the mods' choices and options. Callers outside the mod system hold the runtime's mod
// mutex around every call; `ops_mutex` and `config_mutex` guard what the save thread reads.
#pragma once

#include "tivra/config/config.hpp"
#include "tivra/game.hpp"
#include "tivra/mods/mod_code.hpp"
#include "tivra/mods/mod_errors.hpp"
#include "tivra/mods/mod_manifest.hpp"
#include "tivra/mods/save_queue.hpp"
#include "tivra/overlays.hpp"
#include "tivra/version.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tivra::mods {

using overlays::PatchedFunctionMap;
using overlays::SectionRomMap;

class ModRegistry;
struct OpenedMod;

using ContentTypeId = size_t;

// A kind of content a mod carries, recognised by the presence of one file in it.
struct ContentType {
    std::string content_filename;
    bool allow_runtime_toggle = false;
    std::function<void(ModRegistry&, OpenedMod&)> on_enabled;
    std::function<void(ModRegistry&, OpenedMod&)> on_disabled;
    std::function<void(ModRegistry&)> on_reordered;
};

// A file extension opened as a zip container of mods.
struct ContainerType {
    std::vector<ContentTypeId> supported_content_types;
    bool requires_manifest = true;
};

struct BlockedMod {
    int32_t reason = 0; // 0: not blocked
    Version version_bound;
};

// One hooked function; bit 0 of the word-aligned function address holds `at_return`.
struct HookKey {
    uint32_t section_rom = 0;
    uint32_t function_vram = 0;
    bool at_return = false;

    bool operator==(const HookKey&) const = default;
};

struct HookKeyHash {
    size_t operator()(const HookKey& key) const {
        return (uint64_t(key.section_rom) << 32) | key.function_vram | uint64_t(key.at_return);
    }
};

struct OpenedMod {
    // Lookup tables over the symbols, filled once they are read.
    void populate_exports();
    void populate_events();
    size_t num_events() const { return symbols.event_symbols.size(); }
    // An exported function of the mod's code before a native export of the same name.
    bool get_export_function(const std::string& name, GenericFunction& out) const;
    bool get_global_event_index(const std::string& name, uint32_t& out) const;

    ModManifest manifest;
    // Shared with the save thread while it writes the option file, so closing the mods
    // cannot free a configuration that is being written.
    std::shared_ptr<config::Config> config;
    std::vector<uint32_t> section_addresses;
    std::vector<ContentTypeId> content_types;
    std::vector<uint8_t> thumbnail;
    std::vector<size_t> game_indices;
    bool runtime_toggleable = false;

    N64Tivra::SymbolContext symbols;
    std::unique_ptr<ModCodeHandle> code_handle;
    std::unordered_map<std::string, size_t> exports;
    std::unordered_map<std::string, tivra_func_t*> native_exports;
    std::unordered_map<std::string, size_t> events;
    std::vector<std::unique_ptr<DynamicLibrary>> native_libraries;
};

// A native function whose entry was overwritten, with the bytes that stood there.
struct ReplacedNative {
    SavedEntry original;
    std::string mod_id; // empty for regenerated game code
};

// A hooked function of the game or the patch code to translate again: {key, hook slot}.
struct CollectedHook {
    HookKey key;
    size_t slot = 0;
};

// By section ROM address, then vram.
void sort_by_function(std::vector<CollectedHook>& hooks);

// What is translated again of the game's or the patch code's hooked functions.
struct RegenerationPlan {
    struct Section {
        uint32_t rom = 0;
        uint32_t vram = 0;
        uint16_t source_section = 0;
        uint64_t first_function = 0;
        uint64_t first_relocation = 0;
        bool has_relocations = false;
    };
    struct Function {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    struct Relocation {
        uint32_t offset = 0;
        uint32_t target_section = 0;
        uint32_t target_offset = 0;
        uint32_t type = 0;
    };
    struct PatchedHook {
        uint16_t patch_section = 0;
        uint64_t patch_function = 0;
        HookKey key;
        uint64_t slot = 0;
    };
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<Relocation> relocations;
    std::vector<tivra_func_t*> natives;
    std::unordered_map<uint32_t, uint64_t> entry_hooks;
    std::unordered_map<uint32_t, uint64_t> return_hooks;
    std::vector<PatchedHook> patched_hooks;
};

N64Tivra::SymbolContext build_symbol_context(const RegenerationPlan& plan, std::span<const uint8_t> source_image);

// A copy of a mod's descriptive data for the UI.
struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// Answers of is_dependency_met.
enum class DependencyStatus : int32_t {
    Met = 0,
    NotDeclared = 1,
    NotLoaded = 2,
    VersionTooLow = 3,
};

class ModRegistry {
public:
    static constexpr std::chrono::milliseconds default_save_interval{1000};

    // Starts the save thread, which writes once no message arrived for `save_interval`.
    explicit ModRegistry(std::chrono::milliseconds save_interval = default_save_interval);
    // Ends the save thread after it wrote whatever was still pending.
    ~ModRegistry();
    // Writes every change posted so far without waiting for the quiet period. Not while
    // holding the registry's own locks, which the save thread takes.
    void flush_saves();
    ModRegistry(const ModRegistry&) = delete;
    ModRegistry& operator=(const ModRegistry&) = delete;

    // Registration at start.
    ContentTypeId register_content_type(ContentType type);
    // False for an unknown content-type id, an extension holding a "." or one already
    // registered. The extension is stored with a leading ".".
    bool register_container_type(const std::string& extension, std::vector<ContentTypeId> content_types,
                                 bool requires_manifest);
    void register_game(const std::string& mod_game_id);
    // The registered mod game ids by game index.
    std::vector<std::string> mod_game_ids() const;
    void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes);
    void register_blocked_mod(const std::string& mod_id, int32_t reason, const Version& version_bound);
    void set_mods_config_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);
    ContentTypeId mod_syms_content_type() const { return mod_syms_content_type_; }
    ContentTypeId patch_content_type() const { return patch_content_type_; }

    // Opening mods. The allowed content types are content-type ids; empty means all.
    ModOpenError open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                    const std::vector<ContentTypeId>& allowed_content_types, bool requires_manifest);
    ModOpenError open_mod_from_memory(std::span<const uint8_t> bytes, std::string& error_param,
                                      const std::vector<ContentTypeId>& allowed_content_types, bool requires_manifest);
    ModOpenError open_mod(ModManifest manifest, std::string& error_param,
                          const std::vector<ContentTypeId>& allowed_content_types, bool requires_manifest);

    // Discovery and the mods configuration file.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& folder);
    void close_mods();
    void load_mods_config();
    void rebuild_order_positions();
    // The per-mod check of a load: the runtime's version against the mod's minimum.
    ModLoadError load_mod(OpenedMod& mod, std::string& error_param);
    // Loads the enabled mods of the game for the game mode while nothing is loaded: selects
    // them, applies a mod's patch of the game image, checks dependencies, places code mods in
    // console memory from `load_address` on (`code_size` receives the bytes taken), loads
    // and links their code and translates hooked game functions again. Any failure leaves
    // the game, its image and console memory as before the call.
    std::vector<ModLoadErrorDetails> load_mods(const GameEntry& game, const std::string& game_mode, uint8_t* rdram,
                                               uint32_t load_address, uint32_t& code_size);
    // Undoes a load: restores every patched entry and the game image, drops hooks, events,
    // call stubs and every mod's code.
    void unload_mods();
    // {dependency id, function name} of one import of a loaded mod; empty texts for an
    // index out of range.
    std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index) const;

    // Enabling, blocking and ordering.
    void enable_mod(const std::string& mod_id, bool enabled, bool trigger_save);
    bool is_mod_blocked(const std::string& mod_id, const Version& version) const;
    int32_t get_mod_block_reason(const std::string& mod_id) const;
    Version get_mod_block_version(const std::string& mod_id) const;
    void set_mod_index(const std::string& game_id, const std::string& mod_id, uint64_t index);
    // The game whose mods are loaded, -1 when none; the load sets it.
    int64_t get_loaded_game_index() const { return loaded_game_index_; }
    void set_loaded_game_index(int64_t game_index) { loaded_game_index_ = game_index; }

    // Queries by mod index (as handed out by the registry) or by mod id.
    size_t num_opened_mods() const { return opened_mods_.size(); }
    OpenedMod& get_opened_mod(size_t mod_index) { return opened_mods_[mod_index]; }
    std::string get_mod_display_name(size_t mod_index) const;
    std::filesystem::path get_mod_path(size_t mod_index) const;
    std::string get_mod_id(size_t mod_index) const;
    Version get_mod_version(size_t mod_index) const;
    DependencyStatus is_dependency_met(size_t mod_index, const std::string& dependency_id) const;
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    std::string get_mod_id_from_filename(const std::filesystem::path& filename) const;
    std::filesystem::path get_mod_filename(const std::string& mod_id) const;
    int64_t get_mod_order_index(const std::string& mod_id) const;
    int64_t get_mod_order_index_at(size_t mod_index) const;
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    std::vector<ModDetails> get_mod_details(const std::string& game_id) const;
    size_t num_custom_game_modes(const std::string& game_id, bool include_disabled) const;
    const config::ConfigSchema& get_mod_config_schema(const std::string& mod_id) const;
    config::Config* get_mod_config(const std::string& mod_id);
    const std::vector<uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    config::ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id) const;
    config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) const;
    void set_mod_config_value(size_t mod_index, const std::string& option_id, const config::ConfigValue& value);
    void set_mod_config_value(const std::string& mod_id, const std::string& option_id, const config::ConfigValue& value);
    std::string get_latest_game_mode() const;
    void set_latest_game_mode(const std::string& game_mode);

private:
    std::optional<size_t> find_mod(const std::string& mod_id) const;
    bool supports_game(const OpenedMod& mod, int64_t game_index) const;
    int64_t find_game_index(const std::string& game_id) const;
    ModDetails details_of(const OpenedMod& mod) const;
    void add_opened_mod(ModManifest manifest, std::shared_ptr<config::Config> config, std::vector<size_t> game_indices,
                        std::vector<ContentTypeId> content_types, std::vector<uint8_t> thumbnail);
    void call_on_enabled(OpenedMod& mod);
    void call_on_disabled(OpenedMod& mod);
    // Adds the required, unblocked dependencies of `mod_id`, transitively, to `auto_enabled`;
    // `on_added` sees each id added.
    void walk_dependencies(const std::string& mod_id, std::unordered_set<std::string>& auto_enabled,
                           const std::function<void(const std::string&)>& on_added) const;
    std::vector<ModLoadErrorDetails> check_dependencies(OpenedMod& mod);
    void apply_rom_patch(const std::vector<size_t>& selection, std::vector<ModLoadErrorDetails>& errors);
    CodeModLoadError load_mod_symbols(uint8_t* rdram, const SectionRomMap& base_sections, OpenedMod& mod,
                                      uint32_t load_address, bool regeneration_available, uint32_t& size);
    CodeModLoadError load_mod_code(OpenedMod& mod, uint32_t base_event_index, std::string& detail);
    CodeModLoadError link_mod(OpenedMod& mod, size_t mod_index, const PatchedFunctionMap& patched_functions,
                              std::string& detail);
    std::vector<ModLoadErrorDetails> regenerate_hooked_functions(const std::vector<CollectedHook>& hooks,
                                                                 const SectionRomMap& base_sections,
                                                                 const PatchedFunctionMap& patched_functions,
                                                                 std::span<const uint8_t> game_image);
    std::unique_ptr<ModCodeHandle> create_regenerated_code_handle(const RegenerationPlan& plan,
                                                                  std::span<const uint8_t> source_image);
    void restore_redirected_natives(std::unordered_map<tivra_func_t*, ReplacedNative>& natives);
    void run_save_thread();
    void write_pending_saves(std::unordered_set<std::string>& pending_mods, bool& mods_config_dirty);

    std::chrono::milliseconds save_interval_;
    std::vector<ContentType> content_types_;
    std::unordered_map<std::string, ContainerType> container_types_;
    std::unordered_map<std::string, size_t> game_ids_;
    std::map<std::string, std::span<const uint8_t>> embedded_mods_;
    std::vector<OpenedMod> opened_mods_;
    std::unordered_map<std::string, size_t> mod_index_by_id_;
    std::unordered_map<std::string, size_t> mod_index_by_filename_;
    std::vector<size_t> load_order_;
    std::vector<int64_t> order_position_;
    mutable std::mutex ops_mutex_;
    std::unordered_set<std::string> opened_mod_ids_;
    std::unordered_set<std::string> enabled_mods_;
    std::unordered_set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, BlockedMod> blocked_mods_;
    std::unordered_map<std::string, size_t> loaded_mod_index_by_id_;
    std::vector<size_t> code_mods_;
    std::unordered_map<HookKey, size_t, HookKeyHash> hook_slots_;
    std::vector<bool> hooks_applied_;
    std::unordered_map<tivra_func_t*, ReplacedNative> replaced_natives_;
    // Natives that regenerated game code took the place of; restored like replacements.
    std::unordered_map<tivra_func_t*, ReplacedNative> regenerated_natives_;
    std::vector<N64Tivra::BoundCallStub> call_stubs_;
    std::unique_ptr<ModCodeHandle> regenerated_base_code_;
    std::unique_ptr<ModCodeHandle> regenerated_patch_code_;
    // Console addresses of the mod functions entered in the runtime's lookup.
    std::vector<uint32_t> loaded_function_addresses_;
    // The game image before a mod's patch replaced it; put back when a load is undone.
    std::optional<std::vector<uint8_t>> unpatched_rom_;
    // Console memory as it was before a load copied sections over it, until the load ends.
    struct OverwrittenMemory {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    std::vector<OverwrittenMemory> overwritten_memory_;
    uint32_t next_event_index_ = 0;
    SaveQueue save_queue_;
    std::filesystem::path mods_config_path_;
    std::filesystem::path mod_config_directory_;
    mutable std::mutex config_mutex_;
    config::ConfigSchema empty_config_schema_;
    std::vector<uint8_t> empty_thumbnail_;
    ContentTypeId mod_syms_content_type_ = 0;
    ContentTypeId patch_content_type_ = 0;
    int64_t loaded_game_index_ = -1;
    std::string latest_game_mode_;
    std::thread save_thread_; // last: starts once everything it reads exists
};

// Loads the mod's stored option values from its option file; the file counts only when
// it is an object whose "mod_id" is this id and whose "storage" is an object.
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config);

// The mods configuration file "mods.json", read with a fall-back to its ".bak" copy and
// written through a temporary file; a failed write is reported and leaves the file as it was.
bool read_mods_config(const std::filesystem::path& path, std::string& latest_game_mode,
                      std::unordered_set<std::string>& enabled_mods, std::vector<std::string>& mod_order);
bool save_mods_config(const std::filesystem::path& path, const std::string& latest_game_mode,
                      const std::unordered_set<std::string>& enabled_mods, const std::vector<std::string>& mod_order);

} // namespace tivra::mods
