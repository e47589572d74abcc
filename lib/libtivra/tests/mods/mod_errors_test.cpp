/*
 * Pins the exact text that error_to_string returns for each of the three mod error enums, and the
 * fallback text for values that no enumerator names.
 */
#include "tivra/mods/mod_errors.hpp"

#include <gtest/gtest.h>

using namespace tivra::mods;

TEST(ModErrors, TextsAreExactAndUnknownValuesAreNamed) {
    EXPECT_EQ(error_to_string(ModOpenError::Good), "Good");
    EXPECT_EQ(error_to_string(ModOpenError::FileError), "Error reading mod file(s)");
    EXPECT_EQ(error_to_string(ModOpenError::DuplicateEnumStrings),
              "Duplicate enum strings found in mod.json (enum strings are case insensitive)");
    // Out-of-range values, negative ones included, print their number; the opening-error fallback
    // has a colon and the loading-error one does not.
    EXPECT_EQ(error_to_string(ModOpenError(21)), "Unknown mod opening error: 21");
    EXPECT_EQ(error_to_string(ModOpenError(-1)), "Unknown mod opening error: -1");

    EXPECT_EQ(error_to_string(ModLoadError::Good), "Good");
    EXPECT_EQ(error_to_string(ModLoadError::RequiresNewerVersion), "Mod requires a newer version of this project");
    EXPECT_EQ(error_to_string(ModLoadError::InvalidRomPatch), "Invalid ROM patch");
    EXPECT_EQ(error_to_string(ModLoadError(8)), "Unknown mod loading error 8");

    EXPECT_EQ(error_to_string(CodeModLoadError::Good), "Good");
    EXPECT_EQ(error_to_string(CodeModLoadError::FailedToTivraile), "Failed to tivraile mod");
    EXPECT_EQ(error_to_string(CodeModLoadError::UnsupportedApiVersion), "Mod DLL has an unsupported API version");
}
