/*
 * Labels are text-accepting divs whose typography comes either straight from a number or from a
 * LabelStyle looked up in kPresetOfStyle. The text overloads delegate to these constructors and
 * then set escaped text. The ContextId helpers create plain divs and labels through
 * create_element.
 */
#include "tivraui/label.h"

namespace tivraui {

namespace {

constexpr uint32_t kPresetOfStyle[] = {6, 7, 4, 2};

} // namespace

Label::Label(ResourceId id, Element* parent, LabelStyle label_style) : Element(id, parent, 0, "div", true)
{
    // A style beyond the table's end leaves typography unset.
    if (uint32_t(label_style) < std::size(kPresetOfStyle))
        set_typography(kPresetOfStyle[uint32_t(label_style)]);
}

Label::Label(ResourceId id, Element* parent, std::string_view text, LabelStyle label_style) : Label(id, parent, label_style)
{
    set_text(text);
}

Label::Label(ResourceId id, Element* parent, uint32_t typography) : Element(id, parent, 0, "div", true) { set_typography(typography); }

Label::Label(ResourceId id, Element* parent, std::string_view text, uint32_t typography) : Label(id, parent, typography)
{
    set_text(text);
}

Element* ContextId::create_div_element(Element* parent) const
{
    return create_element<Element>(parent, 0u, std::string_view("div"), false);
}

Label* ContextId::create_label_with_typography(Element* parent, std::string_view text, uint32_t typography) const
{
    return create_element<Label>(parent, text, typography);
}

Label* ContextId::create_label_with_style(Element* parent, std::string_view text, LabelStyle style) const
{
    return create_element<Label>(parent, text, style);
}

} // namespace tivraui
