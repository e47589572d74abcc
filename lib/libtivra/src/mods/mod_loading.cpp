#include "tivra/cartridge.hpp"
#include "tivra/mods/bps_patch.hpp"
#include "tivra/mods/mod_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

namespace tivra::mods {

std::vector<ModLoadErrorDetails> ModRegistry::load_mods(const GameEntry& game, const std::string& game_mode,
                                                        uint8_t*, uint32_t, uint32_t& code_size) {
    code_size = 0;
    const int64_t game_index = find_game_index(game.mod_game_id);
    if (game_index == -1) {
        return {{game.mod_game_id, ModLoadError::InvalidGame, {}}};
    }
    if (loaded_game_index_ != -1) {
        std::printf("Mods already loaded!\n");
        return {};
    }
    code_mods_.clear();

    std::vector<ModLoadErrorDetails> errors;
    std::vector<size_t> selection;
    for (size_t mod_index = 0; mod_index < opened_mods_.size(); mod_index++) {
        OpenedMod& mod = opened_mods_[mod_index];
        const std::string& mod_id = mod.manifest.id;
        if (!supports_game(mod, game_index) || !(is_mod_enabled(mod_id) || is_mod_auto_enabled(mod_id)) ||
            (mod.manifest.custom_gamemode && mod_id != game_mode)) {
            continue;
        }
        selection.push_back(mod_index);
        loaded_mod_index_by_id_[mod_id] = mod_index;
        std::printf("Loading mod %s\n", mod_id.c_str());
        std::string error_param;
        const ModLoadError error = load_mod(mod, error_param);
        if (error != ModLoadError::Good) {
            errors.push_back({mod_id, error, error_param});
        }
    }
    if (errors.empty()) {
        apply_rom_patch(selection, errors);
    }
    if (errors.empty()) {
        for (size_t mod_index : selection) {
            for (ModLoadErrorDetails& error : check_dependencies(opened_mods_[mod_index])) {
                errors.push_back(std::move(error));
            }
        }
    }
    // Placing and linking mod code is not available in this build: a code mod cannot run.
    if (errors.empty()) {
        for (size_t mod_index : code_mods_) {
            errors.push_back({opened_mods_[mod_index].manifest.id, ModLoadError::FailedToLoadCode,
                              error_to_string(CodeModLoadError::InternalError)});
        }
    }
    if (!errors.empty()) {
        unload_mods();
        return errors;
    }
    loaded_game_index_ = game_index;
    return {};
}

std::vector<ModLoadErrorDetails> ModRegistry::check_dependencies(OpenedMod& mod) {
    if (!mod.manifest.dependencies.empty()) {
        mod.runtime_toggleable = false;
    }
    std::vector<ModLoadErrorDetails> errors;
    for (const ModDependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) {
            continue;
        }
        const auto loaded = loaded_mod_index_by_id_.find(dependency.mod_id);
        if (loaded == loaded_mod_index_by_id_.end()) {
            errors.push_back({mod.manifest.id, ModLoadError::MissingDependency, dependency.mod_id});
            continue;
        }
        OpenedMod& loaded_mod = opened_mods_[loaded->second];
        loaded_mod.runtime_toggleable = false;
        const Version& have = loaded_mod.manifest.version;
        const Version& need = dependency.version;
        if (std::tie(have.major, have.minor, have.patch) < std::tie(need.major, need.minor, need.patch)) {
            const auto numbers = [](const Version& v) {
                return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
            };
            errors.push_back({mod.manifest.id, ModLoadError::WrongDependencyVersion,
                              "requires mod \"" + dependency.mod_id + "\" " + numbers(need) + ", got " + numbers(have)});
        }
    }
    return errors;
}

void ModRegistry::apply_rom_patch(const std::vector<size_t>& selection, std::vector<ModLoadErrorDetails>& errors) {
    const OpenedMod* patch_mod = nullptr;
    for (size_t mod_index : selection) {
        const OpenedMod& mod = opened_mods_[mod_index];
        if (std::find(mod.content_types.begin(), mod.content_types.end(), patch_content_type_) ==
            mod.content_types.end()) {
            continue;
        }
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            errors.push_back({mod.manifest.id, ModLoadError::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    if (patch_mod == nullptr || !errors.empty()) {
        return;
    }
    bool exists = false;
    const std::vector<uint8_t> patch = patch_mod->manifest.file_handle
                                           ? patch_mod->manifest.file_handle->read_file("patch.bps", exists)
                                           : std::vector<uint8_t>();
    if (!exists) {
        errors.push_back({patch_mod->manifest.id, ModLoadError::InvalidRomPatch, "Internal error"});
        return;
    }
    std::vector<uint8_t> patched;
    if (apply_bps_patch(get_rom(), patch, patched) != BpsPatchResult::Good) {
        errors.push_back({patch_mod->manifest.id, ModLoadError::InvalidRomPatch, {}});
        return;
    }
    set_rom_contents(std::move(patched));
}

void ModRegistry::unload_mods() {
    loaded_mod_index_by_id_.clear();
    code_mods_.clear();
    loaded_game_index_ = -1;
}

} // namespace tivra::mods
