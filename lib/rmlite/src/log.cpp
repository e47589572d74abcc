/*
 * Formats printf-style log text into a string and hands it to the system interface's LogMessage.
 * Message sends the text as given, while ParseError prefixes it with "source:line: " and always
 * reports it as an error.
 */
#include "rmlite/Log.h"

#include <cstdarg>
#include <cstdio>

#include "core_state.h"
#include "rmlite/SystemInterface.h"

namespace Rml {

namespace {

void emit(Log::Type type, const String& text)
{
    system_interface()->LogMessage(type, text);
}

String vformat(const char* format, va_list args)
{
    // Output longer than 1023 characters is cut short, because vsnprintf stops at the buffer size
    // and still ends the string.
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, format, args);
    return buf;
}

} // namespace

void Log::Message(Type type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const String text = vformat(format, args);
    va_end(args);
    emit(type, text);
}

void Log::ParseError(const String& source, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const String text = vformat(format, args);
    va_end(args);
    emit(LT_ERROR, source + ":" + std::to_string(line) + ": " + text);
}

} // namespace Rml
