/*
 * Finds per-user folders from the environment with fallbacks, reads the executable's location from
 * /proc, and starts the desktop opener as a child process that a detached thread reaps.
 */
#include "platform/platform.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

namespace {
std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    // A relative or missing HOME is passed over in favour of the password database, and "/tmp" is
    // the last resort.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/tmp";
}
} // namespace

std::filesystem::path application_data_folder(std::string_view program_id) {
    // The XDG rules ignore a relative data home.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') {
        return std::filesystem::path(data_home) / program_id;
    }
    return home_folder() / ".local" / "share" / program_id;
}

std::filesystem::path executable_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path signals that the link could not be read.
    return error ? std::filesystem::path() : path;
}

bool open_in_shell(const std::string& folder_or_address) {
    char opener[] = "xdg-open";
    // posix_spawnp takes non-const argument strings, so the argument is copied into a writable
    // buffer; the opener is looked up on PATH.
    std::string argument = folder_or_address;
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The opener may outlive the call; reap it in the background so no zombie remains.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace platform
