// Replacing a file so that a failure at any step leaves a readable copy of its previous
// content. The new content is written and flushed to "<file>.temp"; the previous file
// becomes "<file>.bak"; the temporary file then takes the file's place. Readers that
// cannot use the file fall back to its ".bak" copy.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view temporary_file_suffix = ".temp";
inline constexpr std::string_view backup_file_suffix = ".bak";

// The path with ".temp" or ".bak" appended to its last component.
std::filesystem::path temporary_file_path(const std::filesystem::path& path);
std::filesystem::path backup_file_path(const std::filesystem::path& path);

// Whether a name can only name an entry directly inside a folder: not empty, not "." or
// "..", and free of '/', '\\' and NUL. Names from outside (mod ids, game ids) pass this
// before they become part of a path.
bool is_plain_file_name(std::string_view name);

// Writes the content to the temporary file and flushes it to the disk; every write is
// checked. On failure the temporary file is removed and `error` (when given) says why.
bool write_temporary_file(const std::filesystem::path& path, std::string_view content,
                          std::string* error = nullptr);

// Moves an existing file to its ".bak" path, then the finished temporary file to the file's
// path. On failure the temporary file is removed and the previous content stays readable
// through the file or its backup.
bool commit_temporary_file(const std::filesystem::path& path, std::string* error = nullptr);

// Both steps: the file and its backup are only touched once the new content is on disk.
bool write_file_with_backup(const std::filesystem::path& path, std::string_view content,
                            std::string* error = nullptr);

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Offers the file's content to `accept`, then, when the file is missing, unreadable or not
// accepted, the content of its ".bak" copy. `accept` also receives the path it reads.
enum class ReadSource { None, File, Backup };
using ContentAcceptor = std::function<bool(std::string_view content, const std::filesystem::path& from)>;
ReadSource read_file_with_backup(const std::filesystem::path& path, const ContentAcceptor& accept);

} // namespace platform
