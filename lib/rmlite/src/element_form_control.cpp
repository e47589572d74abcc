/*
 * Base for form controls, keeping the name and disabled state in attributes. A control is disabled
 * when the "disabled" attribute is present, whatever its value. A change to it updates the
 * :disabled pseudo-class, and a control that becomes disabled gives up focus held by it or its
 * descendants.
 */
#include "rmlite/ElementFormControl.h"

namespace Rml {

ElementFormControl::ElementFormControl(const String& tag) : Element(tag) {}

String ElementFormControl::GetName() const { return GetAttribute<String>("name", ""); }

void ElementFormControl::SetName(const String& name) { SetAttribute("name", name); }

bool ElementFormControl::IsDisabled() const { return HasAttribute("disabled"); }

void ElementFormControl::SetDisabled(bool disable)
{
    if (disable)
        SetAttribute("disabled", String());
    else
        RemoveAttribute("disabled");
}

void ElementFormControl::OnAttributeChange(const ElementAttributes& changed)
{
    Element::OnAttributeChange(changed);
    if (changed.count("disabled")) {
        SetPseudoClass("disabled", IsDisabled());
        if (IsDisabled())
            Blur();
    }
}

} // namespace Rml
