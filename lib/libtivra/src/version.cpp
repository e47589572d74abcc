/*
 * Parses and prints versions of the form major.minor.patch with an optional label, and keeps one
 * process-wide project version that get_project_version reads and set_project_version replaces.
 * Each number must be plain decimal digits with a value up to 65535. Any text after the patch must
 * start with '-' or '+' and is kept whole as the label, which to_string appends unchanged.
 */
#include "tivra/version.hpp"

#include <mutex>

namespace tivra {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// One or more decimal digits and nothing else, with a value that fits 16 bits.
bool parse_number(std::string_view text, int32_t& out) {
    if (text.empty()) {
        return false;
    }
    int32_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
        // Testing after every digit keeps value at most 655359 before the next multiply, so long
        // digit strings cannot overflow.
        if (value > 65535) {
            return false;
        }
    }
    out = value;
    return true;
}

Version& project_version() {
    static Version version;
    return version;
}

} // namespace

bool Version::from_string(std::string_view text, Version& out) {
    const std::size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos || first_dot + 1 >= text.size()) {
        return false;
    }
    const std::size_t second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos || second_dot + 1 >= text.size()) {
        return false;
    }
    Version parsed;
    if (!parse_number(text.substr(0, first_dot), parsed.major) ||
        !parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1), parsed.minor)) {
        return false;
    }
    std::size_t patch_end = second_dot + 1;
    // The patch ends at the first non-digit: "1.2.3-rc" yields patch 3 and label "-rc", while
    // "1.2.3x" is rejected below.
    while (patch_end < text.size() && is_digit(text[patch_end])) {
        ++patch_end;
    }
    if (!parse_number(text.substr(second_dot + 1, patch_end - second_dot - 1), parsed.patch)) {
        return false;
    }
    if (patch_end < text.size()) {
        if (text[patch_end] != '-' && text[patch_end] != '+') {
            return false;
        }
        parsed.label = std::string(text.substr(patch_end));
    }
    // out is written only here, so on any failure it keeps its earlier value.
    out = std::move(parsed);
    return true;
}

std::string Version::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + label;
}

const Version& get_project_version() {
    return project_version();
}

void set_project_version(const Version& version) {
    project_version() = version;
}

} // namespace tivra
