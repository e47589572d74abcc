#pragma once
// Base of the form controls: a name, a value and the "disabled" attribute.

#include "Element.h"

namespace Rml {

class ElementFormControl : public Element {
public:
    explicit ElementFormControl(const String& tag);

    String GetName() const;
    void SetName(const String& name);
    virtual String GetValue() const = 0;
    virtual void SetValue(const String& value) = 0;
    virtual bool IsSubmitted() { return true; }
    // A disabled control takes neither focus nor user edits and matches :disabled.
    bool IsDisabled() const;
    void SetDisabled(bool disable);

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
};

} // namespace Rml
