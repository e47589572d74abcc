#pragma once
// The scrollbars of an element with overflow auto or scroll: non-DOM "scrollbarvertical" and "scrollbarhorizontal"
// children holding "sliderarrowdec", "slidertrack", "sliderbar" and "sliderarrowinc", styled by RCSS. The bar's
// width (vertical) or height (horizontal) is its thickness; arrows take their own height or width (0 hides them).

#include "rmlite/Element.h"

namespace Rml {

class ElementScroll : public EventListener {
public:
    enum Orientation { Vertical = 0, Horizontal = 1 };

    explicit ElementScroll(Element* element);

    // Shows or hides a bar; the bar's parts are made on first use.
    void Enable(Orientation orientation, bool enable);
    bool IsEnabled(Orientation orientation) const { return bars_[orientation].enabled; }
    // Space the bar takes from the client area; 0 when it is hidden.
    float GetThickness(Orientation orientation) const;
    // Sizes and places every part from the element's box and scroll position.
    void FormatBars();

    void ProcessEvent(Event& event) override;

private:
    struct Bar {
        Element* root = nullptr;
        Element* dec = nullptr;
        Element* track = nullptr;
        Element* slider = nullptr;
        Element* inc = nullptr;
        bool enabled = false;
    };
    void Create(Orientation orientation);
    void FormatBar(Orientation orientation);
    // Scroll distance per pixel of slider travel.
    float ScrollPerPixel(Orientation orientation) const;
    void ScrollBy(Orientation orientation, float delta);

    Element* element_;
    Bar bars_[2];
    float drag_start_mouse_ = 0;
    float drag_start_scroll_ = 0;
};

} // namespace Rml
