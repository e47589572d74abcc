/*
 * Installs mods in two phases. start_mod_installation stages each dropped file beside its final
 * place in the mods folder under a ".new" name. It checks that each file is a mod, is not blocked,
 * and that archive entries stay inside the folder, and it turns every problem into a message.
 * finish_mod_installation then swaps the staged files in, keeping replaced files as ".old" backups
 * until every move succeeds and restoring them otherwise. cancel_mod_installation deletes the
 * staged files instead. Native libraries are installed only as extra files of a code mod from the
 * same zip.
 */
#include "tivraui/mod_installer.h"

#include "tivra/mod_facade.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/mods/mod_file_handle.hpp"
#include "tivra/mods/mod_manifest.hpp"

#include <zip/archive.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace tivraui {

namespace fs = std::filesystem;

namespace {

fs::path with_suffix(const fs::path& path, const char* suffix) {
    // The suffix goes after the whole name, so mods/a.nrm becomes mods/a.nrm.new.
    return fs::path(path.string() + suffix);
}

bool is_mod_archive_path(const fs::path& path) {
    return path.extension() == ".nrm" || path.extension() == ".vud";
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Something, of any kind, is at the path; a failing query counts as nothing.
bool something_at(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as something.
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

// A new file for writing that replaces no file and follows no link: a leftover of an
// earlier attempt goes first. -1 when it cannot be made.
int create_staged_file(const fs::path& path) {
    remove_quietly(path);
    // O_EXCL and O_NOFOLLOW make the open fail if anything, a link included, is at the path after
    // the removal. The file is created with mode 0644.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // A zero or negative return ends the write with failure; a short write advances the
        // pointer and loops.
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the source into a new staged file, which is deleted again on failure.
bool copy_to_staged(const fs::path& source, const fs::path& staged) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    // An existing staged file makes the copy fail: it is not replaced.
    const int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool good = out >= 0;
    std::array<uint8_t, 64 * 1024> buffer;
    while (good) {
        const ssize_t count = ::read(in, buffer.data(), buffer.size());
        // A read of zero bytes marks the end of the source and counts as success; a negative
        // result fails the copy.
        if (count <= 0) {
            good = count == 0;
            break;
        }
        good = write_all(out, buffer.data(), static_cast<size_t>(count));
    }
    ::close(in);
    // Only a file this call created is removed; if the open failed, whatever was at the path is
    // left alone.
    if (out >= 0) {
        good = ::close(out) == 0 && good;
        if (!good) {
            remove_quietly(staged);
        }
    }
    return good;
}

// Extracts the entry into the staged file open as fd, and closes it; on failure the file
// is deleted.
bool extract_into(int fd, const zip::Archive& archive, const zip::Entry& entry, const fs::path& staged) {
    // fd is closed here whether or not extraction worked, so callers must not close it again.
    bool good = archive.extract_to(entry, [&](std::span<const uint8_t> chunk) {
        return write_all(fd, chunk.data(), chunk.size());
    });
    good = ::close(fd) == 0 && good;
    if (!good) {
        remove_quietly(staged);
    }
    return good;
}

// Fills the record from the archive's manifest, or from the file name of a texture pack
// without one; false when the archive is no mod.
bool read_mod_identity(const tivra::mods::ModFileHandle& archive, const fs::path& name, const tivra::Version& pack_version,
                       StagedMod& record) {
    bool exists = false;
    // A mod.json comes first: if present but unparsable, the archive is no mod, even when it would
    // pass as a texture pack.
    const std::vector<uint8_t> manifest_bytes = archive.read_file("mod.json", exists);
    if (exists) {
        tivra::mods::ModManifest manifest;
        std::string error_param;
        if (manifest.parse(manifest_bytes, error_param, nullptr) != tivra::mods::ModOpenError::Good) {
            return false;
        }
        record.mod_id = manifest.id;
        record.display_name = manifest.display_name;
        record.version = manifest.version;
        return true;
    }
    // A .vud without a manifest but with lumira.json takes the file stem as its id and display
    // name and pack_version as its version.
    if (name.extension() == ".vud" && archive.file_exists("lumira.json")) {
        record.mod_id = name.stem().string();
        record.display_name = record.mod_id;
        record.version = pack_version;
        return true;
    }
    return false;
}

std::optional<std::string> blocked_message(const StagedMod& record, const fs::path& name) {
    if (!tivra::mods::is_mod_blocked(record.mod_id, record.version)) {
        return std::nullopt;
    }
    return "Ignoring " + name.filename().string() + " for installation. " +
           tivra::mods::get_mod_block_reason_text(tivra::mods::get_mod_block_reason(record.mod_id));
}

// The final path of an archive entry in the mods folder: nothing when the name would leave
// it or an existing folder on the way is a link.
std::optional<fs::path> entry_target(const fs::path& mods_folder, const zip::Entry& entry) {
    if (entry.is_symbolic_link()) {
        return std::nullopt;
    }
    std::optional<fs::path> target = zip::resolve_entry_path(mods_folder, entry.name);
    if (!target) {
        return std::nullopt;
    }
    fs::path folder = mods_folder;
    const fs::path relative = target->lexically_relative(mods_folder);
    // Every folder on the way is checked, but not the last component: for sub/dir/a.so the checks
    // are mods/sub and mods/sub/dir. Folders that do not exist yet pass, because a failed status
    // is not a link.
    for (auto part = relative.begin(); part != relative.end() && std::next(part) != relative.end(); ++part) {
        folder /= *part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(folder, error))) {
            return std::nullopt;
        }
    }
    return target;
}

void stage_inner_mod(const fs::path& archive_name, const zip::Archive& archive, const zip::Entry& entry,
                     const fs::path& target, ModInstallation& installation) {
    const fs::path staged = staged_path(target);
    const fs::path name = target.filename();
    const std::string failed = "Failed to install " + archive_name.string() + " to mod directory.";
    const std::string invalid = "Invalid mod (" + name.string() + ") in " + archive_name.string() + ".";
    const int fd = create_staged_file(staged);
    if (fd < 0) {
        installation.messages.push_back("Unable to write to mod directory.");
        return;
    }
    if (!extract_into(fd, archive, entry, staged)) {
        installation.messages.push_back(failed);
        return;
    }
    tivra::mods::ModOpenError open_error = tivra::mods::ModOpenError::Good;
    std::optional<std::string> message;
    StagedMod record;
    {
        const tivra::mods::ZipModFileHandle inner(staged, open_error);
        // The inner mod is opened from its staged copy. The handle closes at the end of this
        // block, before the copy may be removed.
        if (open_error != tivra::mods::ModOpenError::Good || !read_mod_identity(inner, name, tivra::Version{}, record)) {
            message = invalid;
        } else {
            message = blocked_message(record, name);
        }
    }
    if (message) {
        installation.messages.push_back(*message);
        remove_quietly(staged);
        return;
    }
    record.target = target;
    // target_exists decides whether replacement_lines lists this mod in the overwrite prompt.
    record.target_exists = something_at(target);
    installation.staged.push_back(std::move(record));
}

} // namespace

fs::path staged_path(const fs::path& final_path) { return with_suffix(final_path, ".new"); }

fs::path backup_path(const fs::path& final_path) { return with_suffix(final_path, ".old"); }

bool is_native_library_path(const fs::path& path) { return path.extension() == ".so"; }

void start_mod_installation(const std::vector<fs::path>& paths, const InstallProgress& progress, ModInstallation& result) {
    result = ModInstallation{};
    for (const fs::path& path : paths) {
        // A dropped .so anywhere aborts the whole batch with one message before any file is
        // staged.
        if (is_native_library_path(path)) {
            result.messages = {"The provided mod(s) must be installed without extracting the ZIP file(s). Please "
                               "install the mod ZIP file(s) directly."};
            return;
        }
    }
    for (size_t i = 0; i < paths.size(); i++) {
        const fs::path& path = paths[i];
        if (progress) {
            progress(path, i, paths.size());
        }
        tivra::mods::ModOpenError error = tivra::mods::ModOpenError::Good;
        // Every path must open as a zip. .nrm and .vud files are then staged whole, and anything
        // else is searched for mods inside.
        const tivra::mods::ZipModFileHandle handle(path, error);
        if (error != tivra::mods::ModOpenError::Good) {
            result.messages.push_back(path.filename().string() + " is not a valid zip or mod.");
            continue;
        }
        if (is_mod_archive_path(path)) {
            stage_mod_file(path, handle, result);
            continue;
        }
        const std::unique_ptr<zip::Archive> archive = zip::Archive::open_file(path);
        if (archive == nullptr) {
            result.messages.push_back(path.filename().string() + " is not a valid zip or mod.");
            continue;
        }
        stage_archive_contents(path, *archive, result);
    }
}

void stage_mod_file(const fs::path& source, const tivra::mods::ZipModFileHandle& archive, ModInstallation& installation) {
    const fs::path target = tivra::mods::get_mods_directory() / source.filename();
    const fs::path staged = staged_path(target);
    StagedMod record;
    // A texture pack found without a manifest gets version 0.0.0.
    const bool is_mod = read_mod_identity(archive, source.filename(), tivra::Version{0, 0, 0, {}}, record);
    if (is_mod) {
        if (std::optional<std::string> message = blocked_message(record, source)) {
            installation.messages.push_back(*message);
            return;
        }
    } else {
        installation.messages.push_back(source.string() + " is not a mod.");
        remove_quietly(staged);
        return;
    }
    if (!copy_to_staged(source, staged)) {
        installation.messages.push_back("Unable to install " + source.filename().string() + " to mod directory.");
        return;
    }
    record.target = target;
    record.target_exists = something_at(target);
    installation.staged.push_back(std::move(record));
}

void stage_archive_contents(const fs::path& archive_path, const zip::Archive& archive, ModInstallation& installation) {
    const fs::path mods_folder = tivra::mods::get_mods_directory();
    const fs::path archive_name = archive_path.filename();
    // held_a_mod turns true for any .nrm or .vud entry, even one that then fails to stage. So "No
    // mods found" is reported only for zips that hold none at all.
    bool held_a_mod = false;
    std::optional<size_t> code_mod;
    std::vector<fs::path> libraries;
    for (const zip::Entry& entry : archive.entries()) {
        const fs::path name(entry.name);
        const bool mod_archive = is_mod_archive_path(name);
        const bool library = is_native_library_path(name);
        if (!mod_archive && !library) {
            continue;
        }
        held_a_mod |= mod_archive;
        const std::optional<fs::path> target = entry_target(mods_folder, entry);
        if (!target) {
            installation.messages.push_back("Refusing " + entry.name + " in " + archive_name.string() +
                                            ": it would not be a file in the mods folder.");
            continue;
        }
        if (mod_archive) {
            const size_t before = installation.staged.size();
            stage_inner_mod(archive_name, archive, entry, *target, installation);
            // Libraries go with the first .nrm that staged successfully; code_mod holds its index
            // in staged.
            if (installation.staged.size() > before && name.extension() == ".nrm" && !code_mod) {
                code_mod = before;
            }
            continue;
        }
        const int fd = create_staged_file(staged_path(*target));
        if (fd < 0 || !extract_into(fd, archive, entry, staged_path(*target))) {
            installation.messages.push_back("Failed to install " + archive_name.string() + " to mod directory.");
            continue;
        }
        libraries.push_back(*target);
    }
    // Libraries are attached after the loop because the code mod may come later in the zip.
    // Without a code mod, their staged copies are deleted.
    for (const fs::path& library : libraries) {
        if (code_mod) {
            StagedMod& owner = installation.staged[*code_mod];
            owner.extra_files.push_back(library);
            // Replacing a library counts as replacing the mod, so the mod shows up in the
            // overwrite prompt.
            owner.target_exists |= something_at(library);
        } else {
            remove_quietly(staged_path(library));
        }
    }
    if (!held_a_mod) {
        installation.messages.push_back("No mods found in " + archive_name.string() + ".");
    }
}

void finish_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors) {
    errors.clear();
    std::vector<fs::path> finals;
    for (const StagedMod& mod : installation.staged) {
        // Each mod's file is followed by its extra files, and the rollback below walks this same
        // order.
        finals.push_back(mod.target);
        finals.insert(finals.end(), mod.extra_files.begin(), mod.extra_files.end());
    }
    // Each moved file and whether it replaced one, now kept as its backup.
    std::vector<std::pair<fs::path, bool>> moved;
    size_t next = 0;
    for (; next < finals.size(); next++) {
        const fs::path& final_path = finals[next];
        const bool replaces = something_at(final_path);
        std::error_code error;
        if (replaces) {
            // Any older backup is deleted before the current file takes the backup name.
            remove_quietly(backup_path(final_path));
            fs::rename(final_path, backup_path(final_path), error);
            if (error) {
                break;
            }
        }
        fs::rename(staged_path(final_path), final_path, error);
        if (error) {
            if (replaces) {
                // A failed swap puts this file's backup back before the earlier files are rolled
                // back.
                fs::rename(backup_path(final_path), final_path, error);
            }
            break;
        }
        moved.emplace_back(final_path, replaces);
    }
    // Backups are deleted only once every file is in place. With three files where the second
    // rename fails, the first is removed and its backup restored, and the staged second and third
    // are deleted.
    if (next == finals.size()) {
        for (const auto& [final_path, replaced] : moved) {
            if (replaced) {
                remove_quietly(backup_path(final_path));
            }
        }
        return;
    }
    // A file could not be moved: the installation fails as a whole and what was installed
    // before comes back.
    errors.push_back("Unable to rename " + finals[next].filename().string() + ".");
    // The undo runs newest first, over the files that were moved.
    for (auto step = moved.rbegin(); step != moved.rend(); ++step) {
        remove_quietly(step->first);
        if (step->second) {
            std::error_code error;
            fs::rename(backup_path(step->first), step->first, error);
            if (error) {
                errors.push_back("Unable to restore " + step->first.filename().string() + ".");
            }
        }
    }
    for (; next < finals.size(); next++) {
        remove_quietly(staged_path(finals[next]));
    }
}

void cancel_mod_installation(const ModInstallation& installation, std::vector<std::string>& errors) {
    errors.clear();
    // Only staged copies are removed; installed files are untouched and errors stays empty.
    for (const StagedMod& mod : installation.staged) {
        remove_quietly(staged_path(mod.target));
        for (const fs::path& extra : mod.extra_files) {
            remove_quietly(staged_path(extra));
        }
    }
}

} // namespace tivraui
