/*
 * Opens a mod from a filesystem path or from an in-memory buffer and registers it. The two entry
 * points pick a file handle: a zip handle for a regular file or a buffer, a loose handle for a
 * directory. Both then hand the manifest to open_mod. open_mod reads an optional mod.json, settles
 * the mod's id and games, keeps the content types whose files exist, loads stored options, reads a
 * thumbnail and passes everything to add_opened_mod. parse_mod_config_storage accepts a stored
 * option document only when it names the same mod id and holds a storage object.
 */
#include "tivra/mods/mod_registry.hpp"

#include <system_error>
#include <nlohmann/json.hpp>

namespace tivra::mods {

namespace fs = std::filesystem;

ModOpenError ModRegistry::open_mod_from_path(const fs::path& path, std::string& error_param,
                                             const std::vector<ContentTypeId>& allowed_content_types,
                                             bool requires_manifest) {
    ModManifest manifest;
    manifest.mod_root_path = path;
    // Cleared first so a caller never sees detail left over from an earlier open; only the failing
    // step below fills it.
    error_param.clear();

    std::error_code ec;
    // A missing path and a failed existence query both report DoesNotExist.
    if (!fs::exists(path, ec) || ec) {
        return ModOpenError::DoesNotExist;
    }
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
        return ModOpenError::FileError;
    }
    ModOpenError error = ModOpenError::Good;
    // A regular file is opened as a zip archive and a directory as a loose folder; any other kind
    // of entry is rejected.
    if (fs::is_regular_file(status)) {
        // The handle constructors report failure through the error out-parameter, checked just
        // below, before anything reaches the registry.
        manifest.file_handle = std::make_unique<ZipModFileHandle>(path, error);
    } else if (fs::is_directory(status)) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod(std::move(manifest), error_param, allowed_content_types, requires_manifest);
}

ModOpenError ModRegistry::open_mod_from_memory(std::span<const uint8_t> bytes, std::string& error_param,
                                               const std::vector<ContentTypeId>& allowed_content_types,
                                               bool requires_manifest) {
    ModManifest manifest;
    error_param.clear();
    ModOpenError error = ModOpenError::Good;
    // A buffer has no root path, so only the zip handle is tried.
    manifest.file_handle = std::make_unique<ZipModFileHandle>(bytes, error);
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod(std::move(manifest), error_param, allowed_content_types, requires_manifest);
}

ModOpenError ModRegistry::open_mod(ModManifest manifest, std::string& error_param,
                                   const std::vector<ContentTypeId>& allowed_content_types, bool requires_manifest) {
    // The per-mod config exists before the manifest is parsed, because parse receives it and can
    // fill it from mod.json.
    auto config = std::make_shared<config::Config>(config::Config::Config_mod());

    bool has_manifest = false;
    // read_file signals presence through has_manifest; the bytes are used only when it is true.
    const std::vector<uint8_t> manifest_bytes = manifest.file_handle->read_file("mod.json", has_manifest);
    if (has_manifest) {
        if (ModOpenError error = manifest.parse(manifest_bytes, error_param, config.get());
            error != ModOpenError::Good) {
            return error;
        }
        // The id names the mod's option file and save folder: it must be a plain name.
        if (!is_valid_mod_id(manifest.id)) {
            error_param = "id:" + manifest.id;
            return ModOpenError::InvalidManifestSchema;
        }
    } else if (requires_manifest) {
        return ModOpenError::NoManifest;
    } else {
        // Without a manifest the mod claims every registered game, listed in registration-index
        // order, with version 0.0.0 and enabled by default.
        manifest.mod_game_ids = mod_game_ids();
        // A file's stem is already a plain name.
        manifest.id = manifest.mod_root_path.stem().string();
        manifest.display_name = manifest.id;
        manifest.authors = {"Unknown"};
        manifest.minimum_version = Version{0, 0, 0, {}};
        manifest.version = Version{0, 0, 0, {}};
        manifest.enabled_by_default = true;
    }

    // The second member of insert's result is false when the id was already opened; error_param
    // then carries the clashing id.
    if (!opened_mod_ids_.insert(manifest.id).second) {
        error_param = manifest.id;
        return ModOpenError::DuplicateMod;
    }

    std::vector<size_t> game_indices;
    // Every listed game must be registered and is mapped to its index; one unknown id fails the
    // whole open with that id in error_param.
    for (const std::string& game_id : manifest.mod_game_ids) {
        auto game = game_ids_.find(game_id);
        if (game == game_ids_.end()) {
            error_param = game_id;
            return ModOpenError::WrongGame;
        }
        game_indices.push_back(game->second);
    }

    std::vector<ContentTypeId> content_types;
    auto keep_if_present = [&](ContentTypeId id) {
        if (manifest.file_handle->file_exists(content_types_[id].content_filename)) {
            content_types.push_back(id);
        }
    };
    // An empty allowed list means every registered type is checked. In a fresh registry mod_syms
    // is id 0 and patch is id 1, so a folder holding only patch.bps keeps {1}.
    if (allowed_content_types.empty()) {
        for (ContentTypeId id = 0; id < content_types_.size(); id++) {
            keep_if_present(id);
        }
    } else {
        for (ContentTypeId id : allowed_content_types) {
            keep_if_present(id);
        }
    }

    config->set_id(manifest.id);
    config->set_mod_version(manifest.version.to_string());
    // The open goes on whether or not a stored document passes the check below.
    parse_mod_config_storage(manifest.id, *config);

    bool has_thumbnail = false;
    std::vector<uint8_t> thumbnail = manifest.file_handle->read_file("thumb.dds", has_thumbnail);
    if (!has_thumbnail) {
        // The png is read only when no thumb.dds is found.
        thumbnail = manifest.file_handle->read_file("thumb.png", has_thumbnail);
    }

    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(content_types),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

bool parse_mod_config_storage(const std::string& mod_id, config::Config& config) {
    // Example: for mod_id "x", {"mod_id":"x","storage":{}} passes, while a document with mod_id
    // "y" or with storage as an array fails.
    return config.load([&mod_id](nlohmann::json& document) {
        if (!document.is_object()) {
            return false;
        }
        auto stored_id = document.find("mod_id");
        auto storage = document.find("storage");
        return stored_id != document.end() && stored_id->is_string() && stored_id->get_ref<const std::string&>() == mod_id &&
               storage != document.end() && storage->is_object();
    });
}

} // namespace tivra::mods
