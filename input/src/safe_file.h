// Replacing a file so that a failed write never loses it: the new text goes to a ".temp"
// file, the previous version is kept as ".bak", and readers fall back to the ".bak" copy.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tivrainput::safe_file {

std::filesystem::path temporary_path(const std::filesystem::path& path);
std::filesystem::path backup_path(const std::filesystem::path& path);

// Writes the text to path + ".temp", then commits it.
bool write_text(const std::filesystem::path& path, const std::string& text);

// Copies an existing target to target + ".bak" (a failure stops here and keeps ".temp"),
// then moves target + ".temp" over the target in one step.
bool commit_temporary_file(const std::filesystem::path& target);

} // namespace tivrainput::safe_file
