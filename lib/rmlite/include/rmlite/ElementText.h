#pragma once
#include "Element.h"

namespace Rml {

// A run of text; made for the "#text" tag.
class ElementText : public Element {
public:
    explicit ElementText(const String& tag);
    ~ElementText() override;

    void SetText(const String& text);
    const String& GetText() const { return text_; }
    const Vector<TextLine>& GetLines() const { return lines_; }

protected:
    void GetRML(String& content) const override;
    void OnRenderContent(ElementPainter& painter) override;

private:
    friend class LayoutEngine;
    String text_;
    Vector<TextLine> lines_;
};

} // namespace Rml
