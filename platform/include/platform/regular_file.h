// Reading files named from outside the program (a game image the user picks, a file inside
// a mod's folder) without blocking on a pipe or device, without reading more than a set
// size, and, below a root folder, without following a link out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

enum class FileReadStatus {
    Read,
    CannotOpen,     // missing, unreadable, or a link where none is allowed
    NotRegularFile, // a folder, device, pipe or socket
    TooLarge,       // holds more than the allowed size
    ReadFailed,
};

// Reads a regular file whole when it holds at most `max_size` bytes. Anything else is
// refused from the opened file's own status, before any content is read.
FileReadStatus read_regular_file(const std::filesystem::path& path, std::size_t max_size,
                                 std::vector<uint8_t>& out);

// The same for `relative` below `root`, where `relative` is made only of plain names
// (no "..", not absolute) and no component below `root` may be a symbolic link.
FileReadStatus read_regular_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                                       std::size_t max_size, std::vector<uint8_t>& out);

// Whether `relative` names a regular file below `root` under the rules above.
bool regular_file_exists_below(const std::filesystem::path& root, const std::filesystem::path& relative);

} // namespace platform
