/*
 * Holds the registry of opened mods and the queries made against it. Its constructor registers two
 * built-in content types and one container type, then starts a save thread fed through
 * save_queue_. Content types and games are registered by appending, so their ids are positions.
 * Opened mods are only appended too, so a mod index stays valid; id and filename maps and
 * load_order_ hold those indices. Option reads and writes take config_mutex_, and each write posts
 * a save request for the thread.
 */
#include "tivra/mods/mod_registry.hpp"

#include <algorithm>

namespace tivra::mods {

ModRegistry::ModRegistry(std::chrono::milliseconds save_interval) : save_interval_(save_interval) {
    ContentType mod_syms;
    mod_syms.content_filename = "mod_syms.bin";
    // When such a mod is enabled and appears among the loaded mods, its loaded index is appended
    // to code_mods_.
    mod_syms.on_enabled = [](ModRegistry& registry, OpenedMod& mod) {
        auto it = registry.loaded_mod_index_by_id_.find(mod.manifest.id);
        if (it != registry.loaded_mod_index_by_id_.end()) {
            registry.code_mods_.push_back(it->second);
        }
    };
    // In a fresh registry these become content type ids 0 and 1.
    mod_syms_content_type_ = register_content_type(std::move(mod_syms));
    ContentType patch;
    patch.content_filename = "patch.bps";
    patch_content_type_ = register_content_type(std::move(patch));
    // ".nrm" is registered with no content-type list and with a manifest required.
    register_container_type("nrm", {}, true);
    // The thread is started last, after the members set above.
    save_thread_ = std::thread([this] { run_save_thread(); });
}

ModRegistry::~ModRegistry() {
    // The end marker lets the thread's loop finish, and join waits for it to exit.
    save_queue_.post(ModConfigQueueEnd{});
    save_thread_.join();
}

void ModRegistry::flush_saves() {
    // The promise is shared with the save thread through the queued message; the caller blocks
    // until that thread sets it.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    save_queue_.post(ModConfigQueueFlush{std::move(written)});
    done.wait();
}

ContentTypeId ModRegistry::register_content_type(ContentType type) {
    content_types_.push_back(std::move(type));
    // The new type's id is its position in content_types_.
    return content_types_.size() - 1;
}

bool ModRegistry::register_container_type(const std::string& extension, std::vector<ContentTypeId> content_types,
                                          bool requires_manifest) {
    // Rejects any unregistered content-type id and any extension containing a dot. The stored key
    // gets a leading dot, so "nrm" becomes ".nrm" and "tar.gz" is refused. It also returns false
    // when the extension is already registered.
    if (std::any_of(content_types.begin(), content_types.end(),
                    [this](ContentTypeId id) { return id >= content_types_.size(); }) ||
        extension.find('.') != std::string::npos) {
        return false;
    }
    return container_types_.try_emplace("." + extension, ContainerType{std::move(content_types), requires_manifest})
        .second;
}

void ModRegistry::register_game(const std::string& mod_game_id) {
    // The index is the count before insertion. Registering "a" then "b" gives 0 and 1, and
    // registering "a" again changes nothing.
    game_ids_.try_emplace(mod_game_id, game_ids_.size());
}

std::vector<std::string> ModRegistry::mod_game_ids() const {
    // Inverts the map into a vector indexed by game index; this works because register_game hands
    // out dense indices 0..n-1.
    std::vector<std::string> ids(game_ids_.size());
    for (const auto& [game_id, game_index] : game_ids_) {
        ids[game_index] = game_id;
    }
    return ids;
}

void ModRegistry::register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes) {
    // The first registration of an id wins. Only a span is kept, so the bytes must outlive the
    // registry's use of them.
    embedded_mods_.try_emplace(mod_id, bytes);
}

void ModRegistry::register_blocked_mod(const std::string& mod_id, int32_t reason, const Version& version_bound) {
    // A later call for the same id replaces the earlier entry.
    blocked_mods_[mod_id] = BlockedMod{reason, version_bound};
}

void ModRegistry::set_mods_config_path(const std::filesystem::path& path) {
    std::lock_guard lock(ops_mutex_);
    mods_config_path_ = path;
}

void ModRegistry::set_mod_config_directory(const std::filesystem::path& path) {
    mod_config_directory_ = path;
}

std::optional<size_t> ModRegistry::find_mod(const std::string& mod_id) const {
    auto it = mod_index_by_id_.find(mod_id);
    if (it == mod_index_by_id_.end()) {
        return std::nullopt;
    }
    return it->second;
}

int64_t ModRegistry::find_game_index(const std::string& game_id) const {
    auto it = game_ids_.find(game_id);
    // Returns -1 for an unregistered game.
    return it == game_ids_.end() ? -1 : int64_t(it->second);
}

bool ModRegistry::supports_game(const OpenedMod& mod, int64_t game_index) const {
    // A -1 index becomes the largest size_t, which no registered index equals, so an unknown game
    // matches no mod.
    return std::find(mod.game_indices.begin(), mod.game_indices.end(), size_t(game_index)) != mod.game_indices.end();
}

void ModRegistry::add_opened_mod(ModManifest manifest, std::shared_ptr<config::Config> config,
                                 std::vector<size_t> game_indices, std::vector<ContentTypeId> content_types,
                                 std::vector<uint8_t> thumbnail) {
    std::lock_guard lock(ops_mutex_);
    const size_t mod_index = opened_mods_.size();
    mod_index_by_id_[manifest.id] = mod_index;
    // Keyed by the last component of the root path, so /mods/foo.nrm is found as "foo.nrm".
    mod_index_by_filename_[manifest.mod_root_path.filename().string()] = mod_index;
    // all_of is true on an empty list, so a mod with no recognised content counts as runtime
    // toggleable.
    const bool runtime_toggleable = std::all_of(content_types.begin(), content_types.end(), [this](ContentTypeId id) {
        return content_types_[id].allow_runtime_toggle;
    });
    OpenedMod& mod = opened_mods_.emplace_back();
    mod.manifest = std::move(manifest);
    mod.config = std::move(config);
    mod.content_types = std::move(content_types);
    mod.thumbnail = std::move(thumbnail);
    mod.game_indices = std::move(game_indices);
    mod.runtime_toggleable = runtime_toggleable;
    // Load order starts out as opening order.
    load_order_.push_back(mod_index);
}

std::string ModRegistry::get_mod_display_name(size_t mod_index) const {
    return opened_mods_[mod_index].manifest.display_name;
}

std::filesystem::path ModRegistry::get_mod_path(size_t mod_index) const {
    return opened_mods_[mod_index].manifest.mod_root_path;
}

std::string ModRegistry::get_mod_id(size_t mod_index) const {
    return opened_mods_[mod_index].manifest.id;
}

Version ModRegistry::get_mod_version(size_t mod_index) const {
    return opened_mods_[mod_index].manifest.version;
}

DependencyStatus ModRegistry::is_dependency_met(size_t mod_index, const std::string& dependency_id) const {
    const ModManifest& manifest = opened_mods_[mod_index].manifest;
    auto declared = manifest.dependencies_by_id.find(dependency_id);
    if (declared == manifest.dependencies_by_id.end()) {
        return DependencyStatus::NotDeclared;
    }
    auto loaded = loaded_mod_index_by_id_.find(dependency_id);
    if (loaded == loaded_mod_index_by_id_.end()) {
        return DependencyStatus::NotLoaded;
    }
    const Version& have = opened_mods_[loaded->second].manifest.version;
    const Version& need = manifest.dependencies[declared->second].version;
    // Compares major, minor and patch in that order and ignores any other Version fields. Example:
    // having 1.2.0 against a need of 1.10.0 compares 2 < 10, giving VersionTooLow.
    if (std::tie(have.major, have.minor, have.patch) < std::tie(need.major, need.minor, need.patch)) {
        return DependencyStatus::VersionTooLow;
    }
    return DependencyStatus::Met;
}

bool ModRegistry::is_mod_enabled(const std::string& mod_id) const {
    return enabled_mods_.contains(mod_id);
}

bool ModRegistry::is_mod_auto_enabled(const std::string& mod_id) const {
    return auto_enabled_mods_.contains(mod_id);
}

std::string ModRegistry::get_mod_id_from_filename(const std::filesystem::path& filename) const {
    auto it = mod_index_by_filename_.find(filename.string());
    return it == mod_index_by_filename_.end() ? std::string() : opened_mods_[it->second].manifest.id;
}

std::filesystem::path ModRegistry::get_mod_filename(const std::string& mod_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    return index ? opened_mods_[*index].manifest.mod_root_path : std::filesystem::path();
}

int64_t ModRegistry::get_mod_order_index(const std::string& mod_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    // order_position_ is indexed by mod index and gives that mod's place in the load order; an
    // unknown id yields -1.
    return index ? order_position_[*index] : -1;
}

int64_t ModRegistry::get_mod_order_index_at(size_t mod_index) const {
    return order_position_[mod_index];
}

ModDetails ModRegistry::details_of(const OpenedMod& mod) const {
    const ModManifest& m = mod.manifest;
    return ModDetails{
        .mod_id = m.id,
        .display_name = m.display_name,
        .description = m.description,
        .short_description = m.short_description,
        .version = m.version,
        .authors = m.authors,
        .dependencies = m.dependencies,
        .runtime_toggleable = mod.runtime_toggleable,
        .enabled_by_default = m.enabled_by_default,
        .custom_gamemode = m.custom_gamemode,
    };
}

std::optional<ModDetails> ModRegistry::get_details_for_mod(const std::string& mod_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    if (!index) {
        return std::nullopt;
    }
    return details_of(opened_mods_[*index]);
}

std::vector<ModDetails> ModRegistry::get_mod_details(const std::string& game_id) const {
    // An empty game id means all games, while an unknown non-empty id returns an empty list.
    // Results follow load_order_.
    const bool all_games = game_id.empty();
    const int64_t game_index = find_game_index(game_id);
    std::vector<ModDetails> details;
    if (!all_games && game_index < 0) {
        return details;
    }
    for (size_t mod_index : load_order_) {
        const OpenedMod& mod = opened_mods_[mod_index];
        if (all_games || supports_game(mod, game_index)) {
            details.push_back(details_of(mod));
        }
    }
    return details;
}

size_t ModRegistry::num_custom_game_modes(const std::string& game_id, bool include_disabled) const {
    const bool all_games = game_id.empty();
    const int64_t game_index = find_game_index(game_id);
    // Counts over opened_mods_ in opening order. A mod counts when it is a custom game mode for
    // the game, and when it is enabled or auto-enabled unless include_disabled is set.
    return size_t(std::count_if(opened_mods_.begin(), opened_mods_.end(), [&](const OpenedMod& mod) {
        const std::string& id = mod.manifest.id;
        return mod.manifest.custom_gamemode && (all_games || supports_game(mod, game_index)) &&
               (include_disabled || enabled_mods_.contains(id) || auto_enabled_mods_.contains(id));
    }));
}

const config::ConfigSchema& ModRegistry::get_mod_config_schema(const std::string& mod_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    // An unknown id returns a reference to a shared empty member, not null.
    return index ? opened_mods_[*index].config->get_config_schema() : empty_config_schema_;
}

config::Config* ModRegistry::get_mod_config(const std::string& mod_id) {
    std::optional<size_t> index = find_mod(mod_id);
    return index ? opened_mods_[*index].config.get() : nullptr;
}

const std::vector<uint8_t>& ModRegistry::get_mod_thumbnail(const std::string& mod_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    return index ? opened_mods_[*index].thumbnail : empty_thumbnail_;
}

config::ConfigValue ModRegistry::get_mod_config_value(size_t mod_index, const std::string& option_id) const {
    // An out-of-range index yields a default value; the read is taken under config_mutex_.
    if (mod_index >= opened_mods_.size()) {
        return {};
    }
    std::lock_guard lock(config_mutex_);
    return opened_mods_[mod_index].config->get_option_value(option_id);
}

config::ConfigValue ModRegistry::get_mod_config_value(const std::string& mod_id, const std::string& option_id) const {
    std::optional<size_t> index = find_mod(mod_id);
    return index ? get_mod_config_value(*index, option_id) : config::ConfigValue{};
}

void ModRegistry::set_mod_config_value(size_t mod_index, const std::string& option_id, const config::ConfigValue& value) {
    if (mod_index >= opened_mods_.size()) {
        return;
    }
    {
        // The lock is released before the save request is posted.
        std::lock_guard lock(config_mutex_);
        opened_mods_[mod_index].config->set_option_value(option_id, value);
    }
    save_queue_.post(ModConfigQueueSaveMod{opened_mods_[mod_index].manifest.id});
}

void ModRegistry::set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                                       const config::ConfigValue& value) {
    if (std::optional<size_t> index = find_mod(mod_id)) {
        set_mod_config_value(*index, option_id, value);
    }
}

std::string ModRegistry::get_latest_game_mode() const {
    std::lock_guard lock(ops_mutex_);
    return latest_game_mode_;
}

void ModRegistry::set_latest_game_mode(const std::string& game_mode) {
    {
        std::lock_guard lock(ops_mutex_);
        latest_game_mode_ = game_mode;
    }
    // The request carries no value, so the mode saved is whatever latest_game_mode_ holds when the
    // request is handled.
    save_queue_.post(ModConfigSetLatestGamemode{});
}

} // namespace tivra::mods
