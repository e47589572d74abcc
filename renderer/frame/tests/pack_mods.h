// Mods holding texture packs, written as folders into a temporary folder and opened by a real
// mod registry, as the mod system hands them to the renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tivra/mods/mod_registry.hpp"

namespace Lumira::testing {

// Each instance owns its own temporary root. Mods written under it are opened by the registry
// instance, and the destructor deletes the whole root.
class PackMods {
public:
    using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

    PackMods() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumira-pack-mods-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place. If it fails, root stays empty and later
        // paths become relative to the working directory.
        if (mkdtemp(pattern.data()) != nullptr) {
            root = pattern;
        }
        registry.register_game("tk");
        registry.set_mods_config_path(root / "mods.json");
        registry.set_mod_config_directory(root / "mod_config");
    }
    ~PackMods() {
        // Mods are closed before the folder holding their files is removed.
        registry.close_mods();
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root, error);
    }

    // Writes and opens a folder mod; options, when given, form its configuration schema.
    const tivra::mods::ModManifest &add(const std::string &id, const Files &files,
                                        const nlohmann::json &options = nullptr) {
        nlohmann::json text = {{"game_id", "tk"},           {"id", id},
                                   {"display_name", "Pack " + id}, {"version", "1.0.0"},
                                   {"authors", {"Tester"}},     {"minimum_tivra_version", "0.0.0"}};
        // The null default means no configuration schema is written.
        if (!options.is_null()) {
            text["config_schema"] = {{"options", options}};
        }
        const std::filesystem::path folder = root / "mods" / id;
        write(folder / "mod.json", text.dump());
        for (const auto &[name, bytes] : files) {
            write(folder / name, std::string(bytes.begin(), bytes.end()));
        }
        std::string error;
        // A failed open is only reported, not fatal. The lookup below then finds no manifest with
        // this id and returns the empty one.
        EXPECT_EQ(registry.open_mod_from_path(folder, error, {}, true), tivra::mods::ModOpenError::Good) << error;
        return manifest(id);
    }

    // Returns the first opened mod whose manifest id matches, searching in registry order.
    const tivra::mods::ModManifest &manifest(const std::string &id) {
        for (size_t i = 0; i < registry.num_opened_mods(); i++) {
            if (registry.get_opened_mod(i).manifest.id == id) {
                return registry.get_opened_mod(i).manifest;
            }
        }
        // A static empty manifest lets a missing id still return a reference that stays valid.
        static const tivra::mods::ModManifest none;
        return none;
    }

    static void write(const std::filesystem::path &path, const std::string &bytes) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the mod is opened.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path root;
    tivra::mods::ModRegistry registry;
};

} // namespace Lumira::testing
