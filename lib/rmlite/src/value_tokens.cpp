/*
 * Splits at white space outside parentheses and quotes, keeping quotes and brackets: "rgb(1, 2) 'a
 * b' 4px" gives three tokens.
 */
#include "value_tokens.h"

#include "rmlite/StringUtilities.h"

namespace Rml {

StringList split_value_tokens(const String& value)
{
    StringList tokens;
    String current;
    int depth = 0;
    char quote = 0;
    for (char c : value) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0 && StringUtilities::IsWhitespace(c)) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

} // namespace Rml
