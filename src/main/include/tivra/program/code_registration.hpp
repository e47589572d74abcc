// Start-up registrations of the port's own: the patch tables, the UI theme, and the
// program's executable kept locked in memory.
#pragma once

#include "platform/platform.h"

#include <filesystem>

namespace tivra::program {

// The patch export, base-event and patch-section tables: the port has no patches yet, so
// each is registered empty.
void register_patches();
// Palette, corner radii and typography presets, through the UI shell.
void set_ui_theme();

// Maps the file read-only and locks it in memory; false, holding nothing, on failure
// (the message names the step that failed).
bool preload_executable(const std::filesystem::path& file, platform::MappedFile& out);

} // namespace tivra::program
