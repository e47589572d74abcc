// Death-test helpers: a regex that matches one exact text, and redirections that let the
// death test see only the stream the message must go to.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tivra_test {

// `text` as a regex that matches it literally.
inline std::string literal(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// Anchored regex matching exactly `text` (death-test output is matched as one string).
inline std::string exactly(const std::string& text) {
    return "^" + literal(text) + "$";
}

// In the dying child: standard output goes where the death test reads, standard error
// is dropped, so a message on the wrong stream fails the match.
inline void capture_stdout_only() {
    std::fflush(nullptr);
    const int captured = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    dup2(captured, STDOUT_FILENO);
}

// In the dying child: only standard error reaches the death test.
inline void capture_stderr_only() {
    std::fflush(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
}

} // namespace tivra_test
