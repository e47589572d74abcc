// Installing mods from files the user drops on the window or picks in the mods menu: each
// mod archive is staged in the mods folder under its name with ".new" appended, every
// problem becomes a message, and only an installation without messages is finished by
// moving the staged files into place (the files they replace kept as ".old" until all moved).
#pragma once

#include "tivra/version.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tivra::mods {
class ZipModFileHandle;
}

namespace zip {
class Archive;
}

namespace tivraui {

struct StagedMod {
    std::string mod_id;
    std::string display_name;
    tivra::Version version;
    std::filesystem::path target;                   // the mod archive's final path
    std::vector<std::filesystem::path> extra_files; // native libraries installed with it
    bool target_exists = false;                     // something is already at one of them
};

struct ModInstallation {
    std::vector<std::string> messages; // any message fails the whole installation
    std::vector<StagedMod> staged;
};

// Told of each dropped path before it is staged: the path, its index and the count.
using InstallProgress = std::function<void(const std::filesystem::path& path, size_t index, size_t count)>;

// Native libraries of mods on this system.
bool is_native_library_path(const std::filesystem::path& path);

// Replaces result by the staging of every path into the mods folder.
void start_mod_installation(const std::vector<std::filesystem::path>& paths, const InstallProgress& progress,
                            ModInstallation& result);
// A mod archive dropped as it is.
void stage_mod_file(const std::filesystem::path& source, const tivra::mods::ZipModFileHandle& archive,
                    ModInstallation& installation);
// A plain zip archive holding mod archives and native libraries. Entries that would land
// outside the mods folder, or that are links, are refused with a message.
void stage_archive_contents(const std::filesystem::path& archive_path, const zip::Archive& archive,
                            ModInstallation& installation);

// Moves every staged file into place. When one move fails, the files moved before it are
// put back as they were, the rest of the staged files are deleted and errors says why.
void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors);
// Deletes every staged file; errors stays empty.
void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors);

// The staged and backup names of a final path: ".new" and ".old" after its whole file name.
std::filesystem::path staged_path(const std::filesystem::path& final_path);
std::filesystem::path backup_path(const std::filesystem::path& final_path);

} // namespace tivraui
