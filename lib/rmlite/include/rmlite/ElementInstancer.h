/*
 * Interface for creating and freeing elements by tag, plus a generic template that pairs new with
 * delete.
 */
#pragma once
#include "Element.h"

namespace Rml {

class ElementInstancer {
public:
    virtual ~ElementInstancer() = default;
    virtual ElementPtr InstanceElement(Element* parent, const String& tag, const XMLAttributes& attributes) = 0;
    virtual void ReleaseElement(Element* element) = 0;
};

// Makes T(tag) with new and frees it with delete.
template <typename T> class ElementInstancerGeneric : public ElementInstancer {
public:
    ElementPtr InstanceElement(Element*, const String& tag, const XMLAttributes&) override { return ElementPtr(new T(tag)); }
    // Deleting through Element* reaches T's destructor because ~Element is virtual.
    void ReleaseElement(Element* element) override { delete element; }
};

} // namespace Rml
