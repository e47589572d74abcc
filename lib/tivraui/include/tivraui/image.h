// A picture: an "img" element whose source names a file or a texture registered with the UI.
#pragma once

#include "tivraui/element.h"

namespace tivraui {

class Image : public Element {
public:
    Image(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "ImageView"; }
};

} // namespace tivraui
