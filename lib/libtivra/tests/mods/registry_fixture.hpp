// A registry over a temporary folder, with helpers that write mods as folders and archives.
#pragma once

#include "tivra/game.hpp"
#include "tivra/mods/mod_registry.hpp"

#include "zip_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tivra::mods::testing {

// Builds a manifest valid for game "tk", with display name "Mod <id>", version 1.0.0 and minimum
// version 0.0.0. update lets extra replace any top-level key, so {"game_id", "zz"} gives a
// manifest for another game.
inline nlohmann::json manifest_for(const std::string& id, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json manifest = {
        {"game_id", "tk"},
        {"id", id},
        {"display_name", "Mod " + id},
        {"version", "1.0.0"},
        {"authors", {"Tester"}},
        {"minimum_tivra_version", "0.0.0"},
    };
    manifest.update(extra);
    return manifest;
}

// Missing parent folders are created first, so nested names such as "sub/x.bin" or
// "outside/secret.txt" can be written directly. Binary mode keeps the bytes unchanged.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the whole file, byte for byte, into a string.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class RegistryTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of pattern in place, so each test gets its own new root. That
    // root holds the mods and mod_config folders and a registry built with a one-hour save
    // interval.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "mods-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        mods_folder = root / "mods";
        config_folder = root / "mod_config";
        tivra::register_config_path(std::filesystem::path(root));
        std::filesystem::create_directories(mods_folder);
        std::filesystem::create_directories(config_folder);
        make_registry(std::chrono::hours(1));
    }

    // The registry is destroyed before its folder is removed, so it never outlives the paths it
    // was given.
    void TearDown() override {
        registry.reset();
        std::filesystem::remove_all(root);
    }

    // The old registry is reset first, so two never exist at once. The new one registers game
    // "tk", the game manifest_for writes, and points at root's mods.json and at the config folder.
    void make_registry(std::chrono::milliseconds save_interval) {
        registry.reset();
        registry = std::make_unique<ModRegistry>(save_interval);
        registry->register_game("tk");
        registry->set_mods_config_path(root / "mods.json");
        registry->set_mod_config_directory(config_folder);
    }

    // Writes a folder mod; files maps names inside the mod to contents.
    std::filesystem::path write_folder_mod(const std::string& folder, const nlohmann::json& manifest,
                                           const std::vector<std::pair<std::string, std::string>>& files = {}) {
        const std::filesystem::path path = mods_folder / folder;
        write_file(path / "mod.json", manifest.dump());
        for (const auto& [name, content] : files) {
            write_file(path / name, content);
        }
        return path;
    }

    // Each entry is stored with zip method 8, which is deflate.
    std::vector<uint8_t> zip_bytes(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<zip::test::WriterEntry> entries;
        for (const auto& [name, content] : files) {
            entries.push_back({name, zip::test::bytes_of(content), 8});
        }
        return zip::test::write_zip(entries);
    }

    // The archive goes straight into the mods folder. Unlike write_file, this creates no parent
    // folders, so file_name must be a plain name.
    std::filesystem::path write_zip_mod(const std::string& file_name,
                                        const std::vector<std::pair<std::string, std::string>>& files) {
        const std::vector<uint8_t> bytes = zip_bytes(files);
        const std::filesystem::path path = mods_folder / file_name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Opens through open_mod_from_path with an empty third argument and true as the fourth.
    ModOpenError open(const std::filesystem::path& path, std::string& param) {
        return registry->open_mod_from_path(path, param, {}, true);
    }

    // Lists mod ids in the order get_mod_details returns them for an empty game id.
    std::vector<std::string> order_ids() {
        std::vector<std::string> ids;
        for (const ModDetails& details : registry->get_mod_details("")) {
            ids.push_back(details.mod_id);
        }
        return ids;
    }

    std::filesystem::path root;
    std::filesystem::path mods_folder;
    std::filesystem::path config_folder;
    std::unique_ptr<ModRegistry> registry;
};

} // namespace tivra::mods::testing
