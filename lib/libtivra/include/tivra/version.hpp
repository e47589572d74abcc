// Version records: the program's own version and the versions mods declare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tivra {

struct Version {
    // -1.-1.-1 with an empty label stands for "any version" where a bound is expected.
    int32_t major = -1;
    int32_t minor = -1;
    int32_t patch = -1;
    std::string label; // text after the patch number, starting with '-' or '+', or empty

    // "major.minor.patch" with numbers of at most 65535, optionally followed by a label
    // that starts with '-' or '+'. On false `out` is unchanged.
    static bool from_string(std::string_view text, Version& out);
    std::string to_string() const;

    bool operator==(const Version&) const = default;
};

const Version& get_project_version();
void set_project_version(const Version& version);

} // namespace tivra
