// A mod registry over a temporary mods folder, with fixture mods written as folders.
#pragma once

#include "fixture_game.hpp"

#include "tivra/config_path.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/version.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace mod_code_test {

// Each test gets a fresh temporary root holding a mods folder, a mod_config directory and
// mods.json, with a registry pointed at them. TearDown unloads and closes mods through whichever
// registry is in use before it frees the owned one and deletes the root.
class ModFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the path of the
        // directory it created.
        std::string pattern = (std::filesystem::temp_directory_path() / "mod-code-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        mods_folder = root / "mods";
        std::filesystem::create_directories(mods_folder);
        std::filesystem::create_directories(root / "mod_config");
        tivra::register_config_path(std::filesystem::path(root));
        tivra::Version version;
        tivra::Version::from_string("1.0.0", version);
        // The project version is set to 1.0.0 before the registry is built.
        tivra::set_project_version(version);
        owned_registry = std::make_unique<tivra::mods::ModRegistry>(std::chrono::hours(1));
        use_registry(*owned_registry);
    }

    // The fixture's own registry, or the process's one for code that reaches the registry
    // through its locked wrappers.
    void use_registry(tivra::mods::ModRegistry& chosen) {
        registry = &chosen;
        registry->register_game("tk");
        registry->set_mods_config_path(root / "mods.json");
        registry->set_mod_config_directory(root / "mod_config");
        game.mod_game_id = "tk";
    }

    void TearDown() override {
        // Unload comes before close. registry may point to the process's registry, which only
        // owned_registry.reset() leaves alone.
        registry->unload_mods();
        registry->close_mods();
        owned_registry.reset();
        std::filesystem::remove_all(root);
    }

    static void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // A folder mod with the given manifest fields and files, opened and enabled; its id is
    // the folder's name unless the fields give one.
    void add_mod(const std::string& folder, nlohmann::json extra,
                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        // The id falls back to the folder's name when extra gives none.
        const std::string id = extra.value("id", folder);
        nlohmann::json manifest = {{"game_id", "tk"},          {"id", id},
                                   {"display_name", "Mod " + id}, {"version", "1.0.0"},
                                   {"authors", {"Tester"}},    {"minimum_tivra_version", "0.0.0"}};
        // update lets extra override default fields such as id, and add fields such as
        // dependencies or native_libraries.
        manifest.update(extra);
        const std::string text = manifest.dump();
        write(mods_folder / folder / "mod.json", {text.begin(), text.end()});
        for (const auto& [name, bytes] : files) {
            write(mods_folder / folder / name, bytes);
        }
        std::string param;
        // An ASSERT inside this helper returns only from add_mod, not from the test that called
        // it.
        ASSERT_EQ(registry->open_mod_from_path(mods_folder / folder, param, {}, true), tivra::mods::ModOpenError::Good)
            << param;
        registry->enable_mod(id, true, false);
    }

    // A fixture mod built from MIPS code: its binary and symbol file.
    void add_code_mod(const std::string& id, nlohmann::json extra = nlohmann::json::object()) {
        // The fixture files are named after the mod id, for example mod_a_binary.bin and
        // mod_a_syms.bin.
        add_mod(id, std::move(extra),
                {{"mod_binary.bin", fixture_bytes(id + "_binary.bin")}, {"mod_syms.bin", fixture_bytes(id + "_syms.bin")}});
    }

    std::vector<tivra::mods::ModLoadErrorDetails> load(uint8_t* rdram, uint32_t& code_size) {
        ::testing::internal::CaptureStdout();
        std::vector<tivra::mods::ModLoadErrorDetails> errors =
            registry->load_mods(game, "", rdram, 0x81000000, code_size);
        ::testing::internal::GetCapturedStdout();
        return errors;
    }

    std::filesystem::path root;
    std::filesystem::path mods_folder;
    std::unique_ptr<tivra::mods::ModRegistry> owned_registry;
    tivra::mods::ModRegistry* registry = nullptr;
    tivra::GameEntry game{};
};

} // namespace mod_code_test
