// Text with one of the theme's typography presets.
#pragma once

#include "tivraui/element.h"

namespace tivraui {

// Text sizes mapped to typography presets; other values apply none.
enum class LabelStyle : uint32_t { Small, Normal, Large, Huge };

class Label : public Element {
public:
    Label(ResourceId id, Element* parent, LabelStyle label_style);
    Label(ResourceId id, Element* parent, std::string_view text, LabelStyle label_style);
    Label(ResourceId id, Element* parent, uint32_t typography);
    Label(ResourceId id, Element* parent, std::string_view text, uint32_t typography);
    std::string_view get_type_name() const override { return "Label"; }
};

} // namespace tivraui
