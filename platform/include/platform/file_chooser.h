// The desktop's modal file chooser (GTK 3), shared by the launcher and the developer tools.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class FileChooserKind { Open, OpenMany, Save, Folder };

// One entry of a chooser's type list: the name shown and the extensions without dots,
// comma-separated ("png" or "dds,png").
struct FileType {
    std::string name;
    std::string extensions;
};

// Runs the chooser and returns the chosen paths: none when cancelled or when no display
// can be opened. Saving asks before replacing a file.
std::vector<std::filesystem::path> run_file_chooser(FileChooserKind kind, const std::vector<FileType>& types = {});

} // namespace platform
