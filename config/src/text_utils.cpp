/*
 * Folds only ASCII a to z to upper case and compares equal-length text byte by byte under that
 * folding. A flag reads as true only for "true", "on" or "yes" in any case; anything else, "1"
 * included, is false.
 */
#include "tivra/config/text_utils.hpp"

namespace tivra::config {

char to_upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); i++) {
        if (to_upper_ascii(a[i]) != to_upper_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

bool parse_bool(std::string_view text) {
    return equals_ignore_case(text, "true") || equals_ignore_case(text, "on") || equals_ignore_case(text, "yes");
}

} // namespace tivra::config
