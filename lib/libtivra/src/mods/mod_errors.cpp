/*
 * Turns the three mod error enums into display text by using each value as an index into its own
 * table, so each table must follow its enum's value order with Good at zero. A value outside a
 * table gives an "Unknown" message carrying the raw number instead of a table read.
 */
#include "tivra/mods/mod_errors.hpp"

#include <array>
#include <string_view>

namespace tivra::mods {

namespace {

// Indexed by ModOpenError's value, so 16 gives "Duplicate mod found"; a new enum value needs its
// text at the matching place and a larger count.
constexpr std::array<std::string_view, 21> open_texts = {
    "Good",
    "Mod does not exist",
    "Mod is not a file or folder",
    "Error reading mod file(s)",
    "Mod is an invalid zip file",
    "Mod is missing a mod.json",
    "Failed to parse mod's mod.json",
    "Mod's mod.json has an invalid schema",
    "Incorrect type for field in mod.json",
    "Missing required field in config schema in mod.json",
    "Incorrect type for field in config schema in mod.json",
    "Invalid default for option in config schema in mod.json",
    "Invalid version string in mod.json",
    "Invalid minimum tivra version string in mod.json",
    "Invalid dependency string in mod.json",
    "Missing required field in mod.json",
    "Duplicate mod found",
    "Mod is for a different game",
    "Invalid disable option dependency in mod.json",
    "Invalid hidden option dependency in mod.json",
    "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
};

// Same scheme for ModLoadError.
constexpr std::array<std::string_view, 8> load_texts = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

// Same scheme for CodeModLoadError, with 24 entries.
constexpr std::array<std::string_view, 24> code_load_texts = {
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to tivraile mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base tivra",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline tivrailed mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};

// Only the size N matters. After the cast, -1 becomes 4294967295, so one test rejects it just as
// it rejects 21 for open_texts.
template <size_t N>
bool listed(const std::array<std::string_view, N>&, int32_t value) {
    return uint32_t(value) < N; // unsigned, so negative values are unlisted too
}

} // namespace

// E.g. 30 gives "Unknown mod opening error: 30".
std::string error_to_string(ModOpenError error) {
    int32_t value = int32_t(error);
    if (!listed(open_texts, value)) {
        return "Unknown mod opening error: " + std::to_string(value);
    }
    return std::string(open_texts[size_t(value)]);
}

// This fallback text, like the code one below, has no colon after "error".
std::string error_to_string(ModLoadError error) {
    int32_t value = int32_t(error);
    if (!listed(load_texts, value)) {
        return "Unknown mod loading error " + std::to_string(value);
    }
    return std::string(load_texts[size_t(value)]);
}

std::string error_to_string(CodeModLoadError error) {
    int32_t value = int32_t(error);
    if (!listed(code_load_texts, value)) {
        return "Unknown code mod loading error " + std::to_string(value);
    }
    return std::string(code_load_texts[size_t(value)]);
}

} // namespace tivra::mods
