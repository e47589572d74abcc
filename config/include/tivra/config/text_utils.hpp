// ASCII case folding and the yes/no words of option texts.
#pragma once

#include <string_view>

namespace tivra::config {

// 'a'-'z' become 'A'-'Z'; every other byte is returned unchanged.
char to_upper_ascii(char c);

// Equal length and equal bytes after to_upper_ascii; non-ASCII letters compare exactly.
bool equals_ignore_case(std::string_view a, std::string_view b);

// True for "true", "on" and "yes" in any ASCII letter case; false for every other text.
bool parse_bool(std::string_view text);

} // namespace tivra::config
