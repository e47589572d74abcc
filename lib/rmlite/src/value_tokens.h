#pragma once
#include "rmlite/Types.h"

namespace Rml {

// Splits a property value at white space outside parentheses and quotes.
StringList split_value_tokens(const String& value);

} // namespace Rml
