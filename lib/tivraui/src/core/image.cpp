/*
 * An image is an img element with no events, with its src set at construction.
 */
#include "tivraui/image.h"

namespace tivraui {

Image::Image(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "img", false) { set_src(src); }

} // namespace tivraui
