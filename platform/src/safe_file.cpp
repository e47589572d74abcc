/*
 * Carries out the write-then-rename scheme with POSIX calls. write_temporary_file must finish
 * before commit_temporary_file, which renames the current file to its backup and then the
 * temporary file into place, undoing the first rename if the second fails. Readers go through
 * read_whole_file, and read_file_with_backup tries the backup when the file is missing, unreadable
 * or rejected. Error text is optional and built by set_error.
 */
#include "platform/safe_file.h"

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
    // Appends to the last component: "saves/game.json" becomes "saves/game.json.temp".
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

void set_error(std::string* error, std::string_view what, const std::filesystem::path& path, int code) {
    if (error != nullptr) {
        *error = std::string(what) + " \"" + path.string() + "\": " + std::generic_category().message(code);
    }
}

// Makes completed renames inside the folder survive a power loss; best effort.
void sync_parent_folder(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent, which stands for the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool write_all(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write advances the position and the loop writes the rest; EINTR retries the same
        // call.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::filesystem::path temporary_file_path(const std::filesystem::path& path) {
    return with_suffix(path, temporary_file_suffix);
}

std::filesystem::path backup_file_path(const std::filesystem::path& path) {
    return with_suffix(path, backup_file_suffix);
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool write_temporary_file(const std::filesystem::path& path, std::string_view content, std::string* error) {
    const std::filesystem::path temporary = temporary_file_path(path);
    // O_TRUNC discards a temporary file left by an earlier failed attempt; the mode is still
    // reduced by the umask.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_error(error, "Cannot create", temporary, errno);
        return false;
    }
    bool ok = write_all(fd, content) && ::fsync(fd) == 0;
    // errno is saved before close can change it, and a failing close is reported only when nothing
    // failed earlier.
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        set_error(error, "Cannot write", temporary, code);
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool commit_temporary_file(const std::filesystem::path& path, std::string* error) {
    const std::filesystem::path temporary = temporary_file_path(path);
    const std::filesystem::path backup = backup_file_path(path);
    struct stat info {};
    // lstat counts a symbolic link as an existing file, so the link itself is moved to the backup;
    // renaming over an existing ".bak" replaces the older backup.
    const bool had_file = ::lstat(path.c_str(), &info) == 0;
    if (had_file && ::rename(path.c_str(), backup.c_str()) != 0) {
        set_error(error, "Cannot keep a backup as", backup, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        set_error(error, "Cannot replace", path, errno);
        if (had_file) {
            ::rename(backup.c_str(), path.c_str());
        }
        ::unlink(temporary.c_str());
        return false;
    }
    sync_parent_folder(path);
    return true;
}

bool write_file_with_backup(const std::filesystem::path& path, std::string_view content, std::string* error) {
    return write_temporary_file(path, content, error) && commit_temporary_file(path, error);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // An empty file yields an empty string, not nullopt.
    return content;
}

ReadSource read_file_with_backup(const std::filesystem::path& path, const ContentAcceptor& accept) {
    if (std::optional<std::string> content = read_whole_file(path); content && accept(*content, path)) {
        return ReadSource::File;
    }
    const std::filesystem::path backup = backup_file_path(path);
    // The backup is offered only after the file failed, so an accepted file wins even when a
    // backup exists.
    if (std::optional<std::string> content = read_whole_file(backup); content && accept(*content, backup)) {
        return ReadSource::Backup;
    }
    return ReadSource::None;
}

} // namespace platform
