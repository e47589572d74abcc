// "controls.json": every binding profile and every known controller with its profile.
#pragma once

#include "tivrainput/game_input.h"
#include "tivrainput/input_device.h"
#include "tivrainput/profiles.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace tivrainput {

// Writes through ".temp" and keeps the previous file as ".bak"; true when the file was
// replaced.
bool save_controls(const std::filesystem::path& path);

// Registers the built-in profiles and reads the file (or its ".bak"). Never throws: a
// missing or malformed file loads what it can, and any built-in profile the file did not
// provide gets the defaults. True when the file was read completely.
bool load_controls(const std::filesystem::path& path);

// Parses the first JSON value of the file, else of its ".bak" copy.
bool read_json_file(const std::filesystem::path& path, nlohmann::json& json);
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& json);

// Reads the mappings object under member into the profile; false when the member is missing.
bool load_profile_mappings(const nlohmann::json& json, int32_t profile, InputDevice device,
                           const std::string& member);
void save_input_mappings(nlohmann::json& mappings, int32_t profile, GameInput input);

void to_json(nlohmann::json& json, const InputField& field);
void to_json(nlohmann::json& json, InputDevice device);
void from_json(const nlohmann::json& json, InputDevice& device);
void to_json(nlohmann::json& json, const ControllerGuid& guid);
// Throws the JSON library's errors for a malformed identity.
void from_json(const nlohmann::json& json, ControllerGuid& guid);

} // namespace tivrainput
