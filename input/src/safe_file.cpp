/*
 * Replaces a file in three steps: it writes the text to path + .temp, copies any existing target
 * to .bak, then renames the temporary file over the target.
 */
#include "safe_file.h"

#include <system_error>

namespace tivrainput::safe_file {

namespace fs = std::filesystem;

fs::path temporary_path(const fs::path& path) {
    fs::path result = path;
    result += ".temp";
    return result;
}

fs::path backup_path(const fs::path& path) {
    fs::path result = path;
    result += ".bak";
    return result;
}

bool write_text(const fs::path& path, const std::string& text) {
    {
        // The inner scope closes the stream before the commit, and checking the stream after close
        // catches a failed flush.
        std::ofstream out(temporary_path(path), std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << text;
        out.close();
        if (!out) {
            return false;
        }
    }
    return commit_temporary_file(path);
}

bool commit_temporary_file(const fs::path& target) {
    std::error_code error;
    // An error from exists counts as no existing file, so no backup is made.
    if (fs::exists(target, error)) {
        fs::copy_file(target, backup_path(target), fs::copy_options::overwrite_existing, error);
        if (error) {
            return false;
        }
    }
    fs::rename(temporary_path(target), target, error);
    return !error;
}

} // namespace tivrainput::safe_file
