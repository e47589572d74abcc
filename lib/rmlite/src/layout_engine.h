#pragma once
// Block, inline and flex layout of a document.

#include <map>
#include "rmlite/Element.h"

namespace Rml {

class ElementDocument;
class ElementText;
class FontFace;

class LayoutEngine {
public:
    // Lays the document out in a viewport (the context's dimensions).
    void LayoutDocument(ElementDocument* document, Vector2f viewport);

    struct BoxSpec {
        Box box;
        bool width_auto = true, height_auto = true;
        bool margin_auto[4] = {}; // top, right, bottom, left
        float min_w = 0, max_w = 1e30f, min_h = 0, max_h = 1e30f; // content-box limits
        Vector2f Frame() const { return box.GetFrameSize(BoxArea::Border) + box.GetFrameSize(BoxArea::Padding); }
        Vector2f Margins() const { return box.GetFrameSize(BoxArea::Margin); }
    };

private:
    BoxSpec MakeBox(Element* e, float cb_w, float cb_h);
    // Lays out e's content with the content width of sizing fixed; sets e's box.
    void LayoutElement(Element* e, BoxSpec sizing, float cb_h);
    // Lays out e's children, making room for e's scrollbars when it scrolls.
    void LayoutScrolledChildren(Element* e, BoxSpec& sizing);
    void LayoutBlockChildren(Element* e, BoxSpec& sizing);
    void LayoutFlex(Element* e, BoxSpec& sizing);
    float LayoutInline(Element* container, const Vector<Element*>& run, float y, float width, Vector2f origin);
    // Places the absolutely positioned boxes waiting for this containing block and returns them.
    Vector<Element*> LayoutAbsolute(Element* containing_block);
    void PlaceAbsolute(Element* e, Element* containing_block);
    float MaxContentWidth(Element* e);
    float ShrinkToFit(Element* e, const BoxSpec& sizing, float available);
    Element* ContainingBlock(Element* e);
    void FinishBox(Element* e, BoxSpec& sizing, float content_height);
    void ComputeOverflow(Element* e, const Vector<Element*>& absolute);
    void ApplyRelative(Element* e, float cb_w, float cb_h);
    void Hide(Element* e);

    std::map<Element*, Vector<Element*>> pending_absolute_;
};

bool is_inline_level(const Element* e);

} // namespace Rml
