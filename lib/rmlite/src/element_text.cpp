/*
 * Text node element: holds a string whose changes dirty layout and writes it back as escaped RML.
 * It draws its laid-out lines_ with the computed font, then adds one decoration bar per line for
 * underline, overline or line-through.
 */
#include "rmlite/ElementText.h"

#include "element_painter.h"
#include "font_engine.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

ElementText::ElementText(const String& tag) : Element(tag) {}
ElementText::~ElementText() = default;

void ElementText::SetText(const String& text)
{
    // Equal text returns early, so setting unchanged text costs no relayout.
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
    if (cv.text_decoration == Style::TextDecoration::None || !cv.font_face)
        return;
    const FontFace* face = cv.font_face;
    const float thickness = face->GetUnderlineThickness();
    // Offset of the line's top from the baseline.
    float offset = face->GetUnderlinePosition() - thickness / 2;
    // Overline sits at the full ascent above the baseline. Line-through is centred at 30% of the
    // ascent above it.
    if (cv.text_decoration == Style::TextDecoration::Overline)
        offset = -face->GetAscent();
    else if (cv.text_decoration == Style::TextDecoration::LineThrough)
        offset = -face->GetAscent() * 0.3f - thickness / 2;
    for (const TextLine& line : lines_) {
        const Vector2f start = painter.GetOrigin() + line.position + Vector2f{0.f, offset};
        // Each bar spans the line's width and is as thick as the font's underline.
        painter.AddRectangle(Rectanglef::FromPositionSize(start, {line.width, thickness}), cv.color, cv.opacity);
    }
}

} // namespace Rml
