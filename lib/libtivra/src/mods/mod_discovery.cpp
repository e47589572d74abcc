/*
 * Builds the registry's mods from a folder and a config file. scan_mod_folder empties every table
 * through close_mods, opens each regular file with a registered container extension and each
 * subfolder, then opens embedded mods whose id is still absent, gathering failures instead of
 * stopping. load_mods_config then sorts load_order_ from the saved order, rebuilds order_position_
 * and enables mods, and load_mod checks the project version before the enable callbacks run.
 */
#include "tivra/mods/mod_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <system_error>

namespace tivra::mods {

namespace fs = std::filesystem;

// Every table is cleared together under ops_mutex_, so no index map is left pointing into a
// cleared opened_mods_.
void ModRegistry::close_mods() {
    std::lock_guard lock(ops_mutex_);
    mod_index_by_id_.clear();
    mod_index_by_filename_.clear();
    opened_mods_.clear();
    load_order_.clear();
    order_position_.clear();
    opened_mod_ids_.clear();
    enabled_mods_.clear();
    auto_enabled_mods_.clear();
}

std::vector<ModOpenErrorDetails> ModRegistry::scan_mod_folder(const fs::path& folder) {
    close_mods();
    std::vector<ModOpenErrorDetails> failures;
    auto open_entry = [&](const fs::path& path, const std::vector<ContentTypeId>& content_types, bool requires_manifest) {
        std::printf("Opening mod %s\n", path.stem().c_str());
        std::string error_param;
        ModOpenError error = open_mod_from_path(path, error_param, content_types, requires_manifest);
        if (error != ModOpenError::Good) {
            failures.push_back({path, error, std::move(error_param)});
        }
    };

    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; in that case ec is
    // set, the loop never runs, and only embedded mods are opened.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code status_error;
        const fs::file_status status = it->status(status_error);
        if (status_error) {
            // An entry that vanished since the listing is simply gone.
            if (status_error != std::errc::no_such_file_or_directory) {
                failures.push_back({path, ModOpenError::FileError, status_error.message()});
            }
            continue;
        }
        // A file counts as a mod only when its exact extension is a key of container_types_, which
        // supplies its content types and whether it needs a manifest.
        if (fs::is_regular_file(status)) {
            auto container = container_types_.find(path.extension().string());
            if (container != container_types_.end()) {
                open_entry(path, container->second.supported_content_types, container->second.requires_manifest);
                continue;
            }
        } else if (fs::is_directory(status)) {
            open_entry(path, {}, true);
            continue;
        }
        std::printf("Skipping non-mod %s%s\n", path.stem().c_str(), path.extension().c_str());
    }

    // These come after the folder, so an embedded mod is skipped without error when a mod with its
    // id was already opened.
    for (const auto& [mod_id, bytes] : embedded_mods_) {
        if (mod_index_by_id_.contains(mod_id)) {
            continue;
        }
        std::string error_param;
        ModOpenError error = open_mod_from_memory(bytes, error_param, {}, true);
        if (error != ModOpenError::Good) {
            failures.push_back({fs::path(mod_id), error, std::move(error_param)});
        }
    }
    return failures;
}

// Unlisted indices stay -1; e.g. load_order_ {2,0} with three mods gives {1,-1,0}.
void ModRegistry::rebuild_order_positions() {
    order_position_.assign(opened_mods_.size(), -1);
    for (size_t i = 0; i < load_order_.size(); i++) {
        order_position_[load_order_[i]] = int64_t(i);
    }
}

void ModRegistry::load_mods_config() {
    std::string latest_game_mode = get_latest_game_mode();
    std::unordered_set<std::string> enabled;
    std::vector<std::string> mod_order;
    fs::path path;
    {
        std::lock_guard lock(ops_mutex_);
        path = mods_config_path_;
    }
    read_mods_config(path, latest_game_mode, enabled, mod_order);
    {
        std::lock_guard lock(ops_mutex_);
        latest_game_mode_ = latest_game_mode;
    }

    // Unlisted mods keep their own index as key and listed ones get count plus their config
    // position, so listed mods follow all unlisted ones, and a repeated name keeps its later
    // position. E.g. count 3 and config order {b, a}, with a at index 0 and b at 2, give keys
    // {4,1,3} and order {1,2,0}.
    const size_t count = opened_mods_.size();
    std::vector<size_t> sort_key(count);
    std::vector<bool> listed(count, false);
    std::iota(sort_key.begin(), sort_key.end(), size_t{0});
    for (size_t position = 0; position < mod_order.size(); position++) {
        if (std::optional<size_t> index = find_mod(mod_order[position])) {
            sort_key[*index] = count + position;
            listed[*index] = true;
        }
    }
    {
        std::lock_guard lock(ops_mutex_);
        load_order_.resize(count);
        std::iota(load_order_.begin(), load_order_.end(), size_t{0});
        std::sort(load_order_.begin(), load_order_.end(),
                  [&](size_t a, size_t b) { return sort_key[a] < sort_key[b]; });
        rebuild_order_positions();
    }

    // A mod turns on when the config enables it, or when the config's order omits it and its
    // manifest enables it by default; no save is queued.
    for (size_t index = 0; index < count; index++) {
        const ModManifest& manifest = opened_mods_[index].manifest;
        if (enabled.contains(manifest.id) || (!listed[index] && manifest.enabled_by_default)) {
            enable_mod(manifest.id, true, false);
        }
    }
}

ModLoadError ModRegistry::load_mod(OpenedMod& mod, std::string& error_param) {
    mod.section_addresses.clear();
    const Version& have = get_project_version();
    const Version& need = mod.manifest.minimum_version;
    // Major, minor and patch compare as numbers and the label is ignored, so project 1.2.0 against
    // a minimum of 1.10.0 fails.
    if (std::tie(have.major, have.minor, have.patch) < std::tie(need.major, need.minor, need.patch)) {
        error_param = need.to_string();
        return ModLoadError::RequiresNewerVersion;
    }
    call_on_enabled(mod);
    return ModLoadError::Good;
}

} // namespace tivra::mods
