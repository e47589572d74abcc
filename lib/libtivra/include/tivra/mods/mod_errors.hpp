// Outcomes of opening, loading and linking mods, with the texts the user sees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra::mods {

// Good is 0 and the others count up from 1 in declaration order, so DuplicateEnumStrings is 20;
// inserting an enumerator renumbers every later one.
enum class ModOpenError : int32_t {
    Good = 0,
    DoesNotExist,
    NotAFileOrFolder,
    FileError,
    InvalidZip,
    NoManifest,
    FailedToParseManifest,
    InvalidManifestSchema,
    IncorrectManifestFieldType,
    MissingConfigSchemaField,
    IncorrectConfigSchemaType,
    InvalidConfigSchemaDefault,
    InvalidVersionString,
    InvalidMinimumTivraVersionString,
    InvalidDependencyString,
    MissingManifestField,
    DuplicateMod,
    WrongGame,
    InvalidDisableOptionDependency,
    InvalidHiddenOptionDependency,
    DuplicateEnumStrings,
};

// load_mod returns one of these for each mod, and load_mods collects the failures, each in a
// ModLoadErrorDetails.
enum class ModLoadError : int32_t {
    Good = 0,
    InvalidGame,
    RequiresNewerVersion,
    MissingDependency,
    WrongDependencyVersion,
    FailedToLoadCode,
    RomPatchConflict,
    InvalidRomPatch,
};

// Outcomes of load_mod_symbols, load_mod_code and link_mod, which read a code mod's symbols, load
// its code and link it; Good means that step succeeded.
enum class CodeModLoadError : int32_t {
    Good = 0,
    InternalError,
    HasSymsButNoBinary,
    HasBinaryButNoSyms,
    FailedToParseSyms,
    MissingDependencyInManifest,
    FailedToLoadOfflineLibrary,
    FailedToLoadNativeLibrary,
    FailedToFindNativeExport,
    FailedToTivraile,
    InvalidReferenceSymbol,
    InvalidImport,
    InvalidCallbackEvent,
    InvalidFunctionReplacement,
    HooksUnavailable,
    InvalidHook,
    CannotBeHooked,
    FailedToFindReplacement,
    BaseTivraConflict,
    ModConflict,
    DuplicateExport,
    OfflineModHooked,
    NoSpecifiedApiVersion,
    UnsupportedApiVersion,
};

// One mod that failed to open, as the folder scan reports it.
struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    // Defaults to Good, so a record that was never filled reports no failure.
    ModOpenError error = ModOpenError::Good;
    // When a manifest key reader fails, this is the key; for a malformed version string, it is
    // that text.
    std::string error_param;
};

// One mod that failed to load when a game started.
struct ModLoadErrorDetails {
    std::string mod_id;
    ModLoadError error = ModLoadError::Good;
    std::string error_param;
};

// One overload for each outcome enum, giving the text the user sees.
std::string error_to_string(ModOpenError error);
std::string error_to_string(ModLoadError error);
std::string error_to_string(CodeModLoadError error);

} // namespace tivra::mods
