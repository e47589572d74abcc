/*
 * Default platform services: elapsed time from a monotonic clock, string translation that copies
 * its input, relative path joining, logging to standard error and a clipboard held in memory.
 * Cursor and keyboard calls do nothing.
 */
#include "rmlite/SystemInterface.h"

#include <chrono>
#include <cstdio>

namespace Rml {

namespace {
double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SystemInterface::SystemInterface() : start_(now_seconds()) {}
SystemInterface::~SystemInterface() = default;

// Measured from construction, so an early call returns a value near zero.
double SystemInterface::GetElapsedTime() { return now_seconds() - start_; }

int SystemInterface::TranslateString(String& translated, const String& input)
{
    translated = input;
    // Returns 0 and passes input through unchanged.
    return 0;
}

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path)
{
    // Absolute paths stand alone; others are relative to the document's folder.
    if (!path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))) {
        translated_path = path;
        return;
    }
    // For example, document "ui/main.rml" with path "img/a.png" gives "ui/img/a.png". A document
    // path without any slash leaves path as is.
    const size_t slash = document_path.find_last_of("/\\");
    translated_path = slash == String::npos ? path : document_path.substr(0, slash + 1) + path;
}

bool SystemInterface::LogMessage(Log::Type type, const String& message)
{
    static const char* const names[] = {"", "error", "assert", "warning", "info", "debug"};
    // A type outside 0 up to LT_MAX prints an empty label.
    std::fprintf(stderr, "[rmlite %s] %s\n", type >= 0 && type < Log::LT_MAX ? names[type] : "", message.c_str());
    return true;
}

void SystemInterface::SetMouseCursor(const String&) {}
void SystemInterface::SetClipboardText(const String& text) { clipboard_ = text; }
void SystemInterface::GetClipboardText(String& text) { text = clipboard_; }
void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

} // namespace Rml
