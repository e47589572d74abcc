#pragma once
#include "Element.h"
#include "StyleSheet.h"

namespace Rml {

class ElementInstancer;

class Factory {
public:
    // Non-owning; the instancer must outlive every element it made.
    static void RegisterElementInstancer(const String& name, ElementInstancer* instancer);
    static ElementInstancer* GetElementInstancer(const String& tag);
    // Uses the instancer named instancer, else the one for tag, else the plain element's.
    static ElementPtr InstanceElement(Element* parent, const String& instancer, const String& tag,
        const XMLAttributes& attributes);
    // Parses RML into children of parent; false on a hard failure.
    static bool InstanceElementText(Element* parent, const String& text);
    // Non-owning; makes the listeners of "on<event>" attributes in documents loaded afterwards.
    static void RegisterEventListenerInstancer(EventListenerInstancer* instancer);
    static SharedPtr<StyleSheetContainer> InstanceStyleSheetString(const String& string);
    static SharedPtr<StyleSheetContainer> InstanceStyleSheetFile(const String& file_name);
};

} // namespace Rml
