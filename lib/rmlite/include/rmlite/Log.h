#pragma once
#include "Types.h"

namespace Rml {

class Log {
public:
    enum Type { LT_ALWAYS = 0, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG, LT_MAX };
    // printf-style; goes to the system interface, or standard error without one.
    static void Message(Type type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void ParseError(const String& source, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

} // namespace Rml
