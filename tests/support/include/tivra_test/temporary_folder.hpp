// A fresh folder (under the system's temporary folder unless told otherwise), removed with
// its content at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tivra_test {

class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix,
                             const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        // mkdtemp replaces the trailing six X characters in place, so the pattern must be a
        // mutable string and then becomes the path. A constructor has no way to report failure, so
        // it aborts.
        std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    // Owner permissions are restored first so that content a test made unwritable can still be
    // removed. Errors are ignored because a destructor must not throw.
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tivra_test
