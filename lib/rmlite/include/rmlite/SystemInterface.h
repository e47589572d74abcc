#pragma once
#include "Log.h"
#include "Types.h"

namespace Rml {

class SystemInterface {
public:
    SystemInterface();
    virtual ~SystemInterface();

    // Seconds since the program started.
    virtual double GetElapsedTime();
    // Returns the number of translations made; more than zero re-runs translation on the result.
    virtual int TranslateString(String& translated, const String& input);
    // Joins a resource path with the path of the document (file name included) that names it.
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
    // False asks the caller to break into a debugger.
    virtual bool LogMessage(Log::Type type, const String& message);
    virtual void SetMouseCursor(const String& cursor_name);
    virtual void SetClipboardText(const String& text);
    virtual void GetClipboardText(String& text);
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();

private:
    String clipboard_;
    double start_;
};

} // namespace Rml
