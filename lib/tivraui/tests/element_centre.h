// Where a test's synthetic mouse lands on an element: the middle of its border box, read
// under the UI lock.
#pragma once

#include <mutex>

#include "rmlite/Element.h"
#include "tivraui/element.h"
#include "tivraui/ui_state.h"

namespace tivraui_test {

inline Rml::Vector2f element_centre(tivraui::Element* element)
{
    std::lock_guard lock(tivraui::get_ui_mutex());
    Rml::Element* e = element->get_library_element();
    return e->GetAbsoluteOffset(Rml::BoxArea::Border) + e->GetBox().GetSize(Rml::BoxArea::Border) / 2.f;
}

} // namespace tivraui_test
