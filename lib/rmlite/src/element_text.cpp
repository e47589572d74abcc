#include "rmlite/ElementText.h"

#include "element_painter.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

ElementText::ElementText(const String& tag) : Element(tag) {}
ElementText::~ElementText() = default;

void ElementText::SetText(const String& text)
{
    if (text_ == text)
        return;
    text_ = text;
    DirtyLayout();
}

void ElementText::GetRML(String& content) const { content += StringUtilities::EncodeRml(text_); }

void ElementText::OnRenderContent(ElementPainter& painter)
{
    const Style::ComputedValues& cv = GetComputedValues();
    painter.AddText(cv.font_face, lines_, cv.letter_spacing, cv.color, cv.opacity);
}

} // namespace Rml
