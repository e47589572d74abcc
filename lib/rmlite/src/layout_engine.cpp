/*
 * Computes every element's box and its offset from its parent, starting from the computed style.
 * LayoutDocument sizes the root against the viewport. LayoutElement fixes an element's content
 * width, and LayoutScrolledChildren hands the children to flex or block layout, running it a
 * second time when an automatic vertical scrollbar turns out to be needed. Block layout stacks
 * block children with collapsed margins and passes runs of inline children to LayoutInline.
 * Absolutely and fixed positioned boxes are queued in pending_absolute_ under their containing
 * block, with their static position, during flow. They are placed once that block's children are
 * done, and any left over at the end are placed against the document.
 */
#include "layout_engine.h"

#include <algorithm>
#include <cmath>

#include "element_scroll.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/ElementText.h"

namespace Rml {

using namespace Style;

namespace {

// Sentinel used both as "no maximum" and, passed as the auto value to resolve, as "this inset is
// auto"; callers test for it with exact equality.
constexpr float kInfinity = 1e30f;

// A percentage of a zero or negative (unknown) base resolves to 0; for example 50% of 200 gives
// 100.
float resolve(const LengthPercentage& v, float base)
{
    return v.type == LengthPercentage::Percentage ? (base > 0 ? v.value * base / 100.f : 0.f) : v.value;
}

// A percentage against a negative base (an indefinite size, passed as -1) falls back to
// auto_value, while a base of 0 still yields 0.
float resolve(const LengthPercentageAuto& v, float base, float auto_value)
{
    if (v.type == LengthPercentageAuto::Auto)
        return auto_value;
    if (v.type == LengthPercentageAuto::Percentage)
        return base >= 0 ? v.value * base / 100.f : auto_value;
    return v.value;
}

// Adjoining margins: two positive margins give the larger, two negative ones give the more
// negative, and mixed signs give the sum. For example, 20 and 10 give 20, while 20 and -5 give 15.
float collapse(float a, float b)
{
    if (a >= 0 && b >= 0)
        return std::max(a, b);
    if (a < 0 && b < 0)
        return std::min(a, b);
    return a + b;
}

bool is_positioned_out_of_flow(const ComputedValues& cv)
{
    return cv.position == Position::Absolute || cv.position == Position::Fixed;
}

} // namespace

// Text nodes count as inline whatever their display value.
bool is_inline_level(const Element* e)
{
    const Display d = e->GetComputedValues().display;
    return e->GetTagName() == "#text" || d == Display::Inline || d == Display::InlineBlock || d == Display::InlineFlex ||
           d == Display::InlineTable;
}

// Resolves padding, border and margins into the box, with percentage padding and margins on every
// side taken from the containing width. Width and height use -1 for auto, and min/max limits are
// converted to content-box sizes.
LayoutEngine::BoxSpec LayoutEngine::MakeBox(Element* e, float cb_w, float cb_h)
{
    const ComputedValues& cv = e->GetComputedValues();
    BoxSpec s;
    Box& b = s.box;
    // A negative (unknown) containing width is clamped so that percentage padding and margins
    // become 0.
    const float base = std::max(cb_w, 0.f);
    b.SetEdge(BoxArea::Padding, BoxEdge::Top, resolve(cv.padding_top, base));
    b.SetEdge(BoxArea::Padding, BoxEdge::Right, resolve(cv.padding_right, base));
    b.SetEdge(BoxArea::Padding, BoxEdge::Bottom, resolve(cv.padding_bottom, base));
    b.SetEdge(BoxArea::Padding, BoxEdge::Left, resolve(cv.padding_left, base));
    b.SetEdge(BoxArea::Border, BoxEdge::Top, cv.border_top_width);
    b.SetEdge(BoxArea::Border, BoxEdge::Right, cv.border_right_width);
    b.SetEdge(BoxArea::Border, BoxEdge::Bottom, cv.border_bottom_width);
    b.SetEdge(BoxArea::Border, BoxEdge::Left, cv.border_left_width);
    const LengthPercentageAuto* margins[4] = {&cv.margin_top, &cv.margin_right, &cv.margin_bottom, &cv.margin_left};
    for (int i = 0; i < 4; ++i) {
        s.margin_auto[i] = margins[i]->type == LengthPercentageAuto::Auto;
        b.SetEdge(BoxArea::Margin, BoxEdge(i), resolve(*margins[i], base, 0.f));
    }
    // The frame is read once the edges are set and before the content size exists; it turns
    // border-box sizes into content sizes.
    const Vector2f frame = s.Frame();
    Vector2f intrinsic;
    float ratio = 0;
    const bool replaced = e->GetIntrinsicDimensions(intrinsic, ratio);
    // Replaced elements size their border box.
    const bool border_box = replaced || cv.box_sizing == BoxSizing::BorderBox;
    // Under border-box sizing the frame is subtracted, never going below 0. For example, width 100
    // with 10+10 padding and 2+2 border gives 76.
    auto to_content = [&](float v, float f) { return std::max(0.f, border_box ? v - f : v); };
    // A percentage against an indefinite containing size resolves to -1 here, so it is treated as
    // auto.
    float w = resolve(cv.width, cb_w, -1.f), h = resolve(cv.height, cb_h, -1.f);
    s.width_auto = w < 0;
    s.height_auto = h < 0;
    s.min_w = to_content(resolve(cv.min_width, base), frame.x);
    // min-height resolves against cb_h, so with an indefinite height a percentage minimum becomes
    // 0.
    s.min_h = to_content(resolve(cv.min_height, cb_h), frame.y);
    const float max_w = resolve(cv.max_width, cb_w, -1.f), max_h = resolve(cv.max_height, cb_h, -1.f);
    s.max_w = max_w < 0 ? kInfinity : to_content(max_w, frame.x);
    s.max_h = max_h < 0 ? kInfinity : to_content(max_h, frame.y);
    Vector2f content{s.width_auto ? 0.f : to_content(w, frame.x), s.height_auto ? 0.f : to_content(h, frame.y)};
    // For example, with an intrinsic size of 200×100, a ratio of 2 and a height of 50, the width
    // becomes 100; without a ratio, the intrinsic width of 200 is used.
    if (replaced) {
        // Missing sizes come from the intrinsic size, keeping its aspect ratio when one side is given.
        if (s.width_auto && s.height_auto)
            content = intrinsic;
        else if (s.width_auto)
            content.x = ratio > 0 ? content.y * ratio : intrinsic.x;
        else if (s.height_auto)
            content.y = ratio > 0 ? content.x / ratio : intrinsic.y;
        // Replaced elements leave with both flags cleared, so callers treat their size as given.
        s.width_auto = s.height_auto = false;
    }
    b.SetContent(content);
    return s;
}

namespace {
float clamp_size(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
} // namespace

// Clears the geometry of the whole subtree, non-DOM children included; ComputeOverflow skips
// elements whose laid_out_ flag is false.
void LayoutEngine::Hide(Element* e)
{
    e->box_ = Box();
    e->laid_out_ = false;
    e->inline_fragments_.clear();
    for (int i = 0; i < e->GetNumChildren(true); ++i)
        Hide(e->GetChild(i));
}

// Returns the nearest ancestor that is positioned or has a transform, stopping at the owner
// document. Fixed boxes take the same path as absolute ones.
Element* LayoutEngine::ContainingBlock(Element* e)
{
    for (Element* p = e->GetParentNode(); p; p = p->GetParentNode()) {
        const ComputedValues& cv = p->GetComputedValues();
        if (cv.position != Position::Static || cv.transform || p == e->GetOwnerDocument())
            return p;
    }
    return e->GetOwnerDocument();
}

// Only the height is settled here: an auto height takes the content height, and either kind is
// clamped to min/max before the box is stored on the element.
void LayoutEngine::FinishBox(Element* e, BoxSpec& sizing, float content_height)
{
    Vector2f content = sizing.box.GetSize();
    if (sizing.height_auto)
        content.y = content_height;
    content.y = clamp_size(content.y, sizing.min_h, sizing.max_h);
    sizing.box.SetContent(content);
    e->box_ = sizing.box;
    e->laid_out_ = true;
}

// The width is clamped before the children are laid out so that they see the final width. A
// definite height is clamped now; an auto height waits for FinishBox.
void LayoutEngine::LayoutElement(Element* e, BoxSpec sizing, float cb_h)
{
    Vector2f content = sizing.box.GetSize();
    content.x = clamp_size(content.x, sizing.min_w, sizing.max_w);
    if (!sizing.height_auto)
        content.y = clamp_size(content.y, sizing.min_h, sizing.max_h);
    sizing.box.SetContent(content);
    e->inline_fragments_.clear();
    LayoutScrolledChildren(e, sizing);
    e->OnLayout();
}

namespace {
bool scrolls(Overflow overflow) { return overflow == Overflow::Auto || overflow == Overflow::Scroll; }
} // namespace

// The children's layout writes e->box_ through FinishBox, so the element's own box is known only
// after layout_children has run.
void LayoutEngine::LayoutScrolledChildren(Element* e, BoxSpec& sizing)
{
    const ComputedValues& cv = e->GetComputedValues();
    const bool flex = cv.display == Display::Flex || cv.display == Display::InlineFlex;
    Vector<Element*> placed;
    // reserved_width narrows the content width given to the children; the element's width is
    // restored right after, because FinishBox stored the narrowed box.
    auto layout_children = [&](float reserved_width) {
        BoxSpec s = sizing;
        const Vector2f content = s.box.GetSize();
        s.box.SetContent({std::max(0.f, content.x - reserved_width), content.y});
        flex ? LayoutFlex(e, s) : LayoutBlockChildren(e, s);
        // The vertical bar narrows the children, not the element.
        e->box_.SetContent({content.x, e->box_.GetSize().y});
        // Absolutely positioned boxes are placed before the overflow is measured: they extend it.
        placed = pending_absolute_.count(e) ? LayoutAbsolute(e) : Vector<Element*>();
        // Runs after the absolute boxes are placed, so their border boxes count toward the
        // scrollable size.
        ComputeOverflow(e, placed);
    };
    // Bars left over from an earlier layout with scrolling overflow are switched off, and the
    // children are laid out once with nothing reserved.
    if (!scrolls(cv.overflow_x) && !scrolls(cv.overflow_y)) {
        if (e->scroll_) {
            e->scroll_->Enable(ElementScroll::Vertical, false);
            e->scroll_->Enable(ElementScroll::Horizontal, false);
        }
        layout_children(0);
        return;
    }
    if (!e->scroll_)
        e->scroll_ = std::make_unique<ElementScroll>(e);
    ElementScroll& bars = *e->scroll_;
    bars.Enable(ElementScroll::Vertical, cv.overflow_y == Overflow::Scroll);
    bars.Enable(ElementScroll::Horizontal, cv.overflow_x == Overflow::Scroll);
    // Snapshot taken before the first pass. Restoring it before a second pass rebuilds e's own
    // queue, which LayoutAbsolute consumed, and stops boxes queued for outer containing blocks
    // from being queued twice.
    const auto pending = pending_absolute_;
    layout_children(bars.GetThickness(ElementScroll::Vertical));
    // An auto bar appears when the content overflows; a vertical one takes width, so the content is laid out again.
    if (cv.overflow_y == Overflow::Auto && !bars.IsEnabled(ElementScroll::Vertical) &&
        e->scrollable_size_.y > e->GetClientHeight() + 0.5f) {
        // The 0.5 px tolerance above keeps rounding from switching the bar on.
        bars.Enable(ElementScroll::Vertical, true);
        pending_absolute_ = pending;
        layout_children(bars.GetThickness(ElementScroll::Vertical));
    }
    // Checked after any vertical relayout, so content narrowed by a vertical bar can still bring
    // in a horizontal one. A horizontal bar does not narrow the children, so only the scrollable
    // size is measured again.
    if (cv.overflow_x == Overflow::Auto && !bars.IsEnabled(ElementScroll::Horizontal) &&
        e->scrollable_size_.x > e->GetClientWidth() + 0.5f) {
        bars.Enable(ElementScroll::Horizontal, true);
        ComputeOverflow(e, placed);
    }
    // Runs once the enabled state of both bars is final.
    bars.FormatBars();
}

// Stacks block children vertically, with y running from the content top. Consecutive inline-level
// children and br elements are gathered into runs, and LayoutInline lays each run out.
void LayoutEngine::LayoutBlockChildren(Element* e, BoxSpec& sizing)
{
    const Vector2f content_origin = sizing.box.GetPosition(BoxArea::Content);
    const float content_w = sizing.box.GetSize().x;
    // -1 marks an indefinite height, so percentage heights of children resolve as auto.
    const float content_h = sizing.height_auto ? -1.f : sizing.box.GetSize().y;
    float y = 0, prev_mb = 0;
    bool first = true;
    Vector<Element*> run;

    // The pending bottom margin is added in full before a run, since it does not collapse with
    // inline content. LayoutInline returns the height the run adds.
    auto flush = [&]() {
        if (run.empty())
            return;
        y += prev_mb;
        prev_mb = 0;
        first = false;
        y += LayoutInline(e, run, y, content_w, content_origin);
        run.clear();
    };

    // Non-DOM children (the parts of controls) flow after the DOM children.
    for (int i = 0; i < e->GetNumChildren(true); ++i) {
        Element* child = e->GetChild(i);
        // Scrollbar elements take no part in flow layout.
        if (child->scrollbar_)
            continue;
        const ComputedValues& cv = child->GetComputedValues();
        if (cv.display == Display::None) {
            Hide(child);
            continue;
        }
        if (is_positioned_out_of_flow(cv)) {
            // Static position: where the box would begin in flow, pending margin included.
            // PlaceAbsolute uses it when both insets on an axis are auto.
            child->relative_offset_ = content_origin + Vector2f{0.f, y + prev_mb};
            pending_absolute_[ContainingBlock(child)].push_back(child);
            continue;
        }
        if (is_inline_level(child) || child->GetTagName() == "br") {
            run.push_back(child);
            continue;
        }
        flush();
        BoxSpec cs = MakeBox(child, content_w, content_h);
        const float frame_w = cs.Frame().x;
        float ml = cs.box.GetEdge(BoxArea::Margin, BoxEdge::Left), mr = cs.box.GetEdge(BoxArea::Margin, BoxEdge::Right);
        float w = cs.box.GetSize().x;
        // An auto width fills the line: content 300, margins 10+10 and frame 20 give 260, then
        // clamped to min/max.
        if (cs.width_auto)
            w = clamp_size(content_w - ml - mr - frame_w, cs.min_w, cs.max_w);
        else {
            w = clamp_size(w, cs.min_w, cs.max_w);
            // free is what remains after the width, the frame and the non-auto margins. If both
            // margins are auto they split it; if only the left one is, it takes all of it;
            // otherwise the right margin keeps its resolved value. For example, content 300 and
            // width 200 with both margins auto give 50 each.
            const float free = content_w - w - frame_w - (cs.margin_auto[3] ? 0 : ml) - (cs.margin_auto[1] ? 0 : mr);
            if (cs.margin_auto[3] && cs.margin_auto[1])
                ml = mr = free / 2;
            else if (cs.margin_auto[3])
                ml = free;
        }
        cs.box.SetEdge(BoxArea::Margin, BoxEdge::Left, ml);
        cs.box.SetEdge(BoxArea::Margin, BoxEdge::Right, mr);
        cs.box.SetContent({std::max(0.f, w), cs.box.GetSize().y});
        const float mt = cs.box.GetEdge(BoxArea::Margin, BoxEdge::Top);
        // The first child's top margin is used as is, with no collapsing through the parent; later
        // ones collapse with the previous bottom margin, so 20 and -5 give 15.
        const float gap = first ? mt : collapse(prev_mb, mt);
        first = false;
        child->relative_offset_ = content_origin + Vector2f{ml, y + gap};
        LayoutElement(child, cs, content_h);
        // The relative shift is applied after layout and does not change y, so the following
        // siblings keep their places.
        ApplyRelative(child, content_w, content_h);
        y += gap + child->box_.GetSize(BoxArea::Border).y;
        // The bottom margin is held back so that it can collapse with the next block's top margin.
        prev_mb = child->box_.GetEdge(BoxArea::Margin, BoxEdge::Bottom);
    }
    flush();
    // The last bottom margin counts toward the content height, since it does not collapse with the
    // parent.
    y += prev_mb;
    FinishBox(e, sizing, std::max(0.f, y));
}

// left takes precedence over right, and top over bottom. A percentage against an indefinite cb_h
// falls back to kInfinity, which means no shift: left 10 moves the box by +10, and right 10 with
// left auto moves it by -10.
void LayoutEngine::ApplyRelative(Element* e, float cb_w, float cb_h)
{
    const ComputedValues& cv = e->GetComputedValues();
    if (cv.position != Position::Relative)
        return;
    const float l = resolve(cv.left, cb_w, kInfinity), r = resolve(cv.right, cb_w, kInfinity);
    const float t = resolve(cv.top, cb_h, kInfinity), b = resolve(cv.bottom, cb_h, kInfinity);
    e->relative_offset_.x += l != kInfinity ? l : r != kInfinity ? -r : 0.f;
    e->relative_offset_.y += t != kInfinity ? t : b != kInfinity ? -b : 0.f;
}

void LayoutEngine::ComputeOverflow(Element* e, const Vector<Element*>& absolute)
{
    // Scrollable size: the padding box, extended by the in-flow children's margin boxes and line boxes plus the
    // end padding, and by the border boxes of the absolutely positioned boxes this element contains.
    const Vector2f padding_origin = e->box_.GetPosition(BoxArea::Padding);
    const Vector2f end_padding{e->box_.GetEdge(BoxArea::Padding, BoxEdge::Right), e->box_.GetEdge(BoxArea::Padding, BoxEdge::Bottom)};
    // Starts from the client size, so the scrollable size is never smaller than the visible area.
    Vector2f extent{e->GetClientWidth(), e->GetClientHeight()};
    auto extend = [&extent](Vector2f far) {
        extent.x = std::max(extent.x, far.x);
        extent.y = std::max(extent.y, far.y);
    };
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* c = e->GetChild(i);
        if (!c->laid_out_ || is_positioned_out_of_flow(c->GetComputedValues()))
            continue;
        const Vector2f margin_end{c->box_.GetEdge(BoxArea::Margin, BoxEdge::Right), c->box_.GetEdge(BoxArea::Margin, BoxEdge::Bottom)};
        // For example, a child whose offset is padding_origin + (0, 500), with a border height of
        // 100, a bottom margin of 10 and bottom padding of 5, extends the height to 615.
        extend(c->relative_offset_ - padding_origin + c->box_.GetSize(BoxArea::Border) + margin_end + end_padding);
        for (const Rectanglef& r : c->inline_fragments_)
            extend(c->relative_offset_ - padding_origin + Vector2f{r.Right(), r.Bottom()} + end_padding);
    }
    for (Element* a : absolute) {
        // Fixed boxes do not extend the scrollable size.
        if (a->GetComputedValues().position != Position::Absolute)
            continue;
        Vector2f offset = a->relative_offset_;
        // Offsets of the parents in between are summed to bring the box into e's coordinates.
        for (Element* p = a->GetParentNode(); p && p != e; p = p->GetParentNode())
            offset += p->relative_offset_;
        extend(offset - padding_origin + a->box_.GetSize(BoxArea::Border));
    }
    e->scrollable_size_ = extent;
    // The scroll position is clamped again because the scrollable size may have shrunk.
    e->ClampScroll();
}

// Takes the max-content width, capped by the available width less frame and margins, then applies
// min/max. For example, max-content 500, available 300 and frame 20 give 280.
float LayoutEngine::ShrinkToFit(Element* e, const BoxSpec& sizing, float available)
{
    const float preferred = MaxContentWidth(e);
    return clamp_size(std::min(preferred, std::max(0.f, available - sizing.Frame().x - sizing.Margins().x)), sizing.min_w, sizing.max_w);
}

Vector<Element*> LayoutEngine::LayoutAbsolute(Element* cb)
{
    // The entry is moved out and erased; the returned list lets the caller count these boxes in
    // its overflow.
    Vector<Element*> list = std::move(pending_absolute_[cb]);
    pending_absolute_.erase(cb);
    for (Element* e : list)
        PlaceAbsolute(e, cb);
    return list;
}

void LayoutEngine::PlaceAbsolute(Element* e, Element* cb)
{
    const ComputedValues& cv = e->GetComputedValues();
    const Vector2f pad = cb->box_.GetSize(BoxArea::Padding);
    const Vector2f pad_origin = cb->box_.GetPosition(BoxArea::Padding);
    // Percentages and insets resolve against the containing block's padding box.
    BoxSpec s = MakeBox(e, pad.x, pad.y);
    const Vector2f frame = s.Frame();
    float l = resolve(cv.left, pad.x, kInfinity), r = resolve(cv.right, pad.x, kInfinity);
    float t = resolve(cv.top, pad.y, kInfinity), b = resolve(cv.bottom, pad.y, kInfinity);
    float ml = s.box.GetEdge(BoxArea::Margin, BoxEdge::Left), mr = s.box.GetEdge(BoxArea::Margin, BoxEdge::Right);
    float mt = s.box.GetEdge(BoxArea::Margin, BoxEdge::Top), mb = s.box.GetEdge(BoxArea::Margin, BoxEdge::Bottom);
    // Auto margins share the room left between two insets only when the size along that axis is given.
    const bool centre_x = l != kInfinity && r != kInfinity && !s.width_auto && (s.margin_auto[3] || s.margin_auto[1]);
    const bool centre_y = t != kInfinity && b != kInfinity && !s.height_auto && (s.margin_auto[0] || s.margin_auto[2]);
    Vector2f content = s.box.GetSize();
    // An auto width with both insets given fills the space between them; otherwise the box shrinks
    // to fit the room beside whichever inset is given.
    if (s.width_auto) {
        if (l != kInfinity && r != kInfinity)
            content.x = std::max(0.f, pad.x - l - r - ml - mr - frame.x);
        else
            content.x = ShrinkToFit(e, s, pad.x - (l != kInfinity ? l : 0.f) - (r != kInfinity ? r : 0.f));
    }
    // An auto height stretches only when both vertical insets are given; otherwise it comes from
    // the content during LayoutElement.
    if (s.height_auto && t != kInfinity && b != kInfinity) {
        content.y = std::max(0.f, pad.y - t - b - mt - mb - frame.y);
        s.height_auto = false;
    }
    s.box.SetContent(content);
    LayoutElement(e, s, pad.y);
    const Vector2f border = e->box_.GetSize(BoxArea::Border);
    // Uses the final border width. For example, a padding width of 400, insets of 0 and a border
    // width of 100 with both margins auto give 150 and 150; here the left margin is kept at 0 or
    // more and the right one takes the rest.
    if (centre_x) {
        const float free = pad.x - l - r - border.x - (s.margin_auto[3] ? 0.f : ml) - (s.margin_auto[1] ? 0.f : mr);
        if (s.margin_auto[3] && s.margin_auto[1]) {
            ml = std::max(0.f, free / 2);
            mr = free - ml;
        }
        else if (s.margin_auto[3])
            ml = free;
        else
            mr = free;
    }
    if (centre_y) {
        const float free = pad.y - t - b - border.y - (s.margin_auto[0] ? 0.f : mt) - (s.margin_auto[2] ? 0.f : mb);
        if (s.margin_auto[0] && s.margin_auto[2])
            mt = mb = free / 2;
        else if (s.margin_auto[0])
            mt = free;
        else
            mb = free;
    }
    e->box_.SetEdge(BoxArea::Margin, BoxEdge::Left, ml);
    e->box_.SetEdge(BoxArea::Margin, BoxEdge::Right, mr);
    e->box_.SetEdge(BoxArea::Margin, BoxEdge::Top, mt);
    e->box_.SetEdge(BoxArea::Margin, BoxEdge::Bottom, mb);

    // Where the parent's border origin lies in the containing block's border coordinates.
    Vector2f parent_in_cb;
    for (Element* p = e->GetParentNode(); p && p != cb; p = p->GetParentNode())
        parent_in_cb += p->relative_offset_;
    const Vector2f static_pos = parent_in_cb + e->relative_offset_; // recorded during flow
    Vector2f pos;
    // The left inset is used first, then the right one, aligning the border box to the far edge;
    // with neither, the static position is used. For example, with a padding origin of 5, a
    // padding width of 400, right 10 and a border width of 100, x becomes 295.
    pos.x = l != kInfinity ? pad_origin.x + l + ml
          : r != kInfinity ? pad_origin.x + pad.x - r - mr - border.x
                           : static_pos.x + ml;
    pos.y = t != kInfinity ? pad_origin.y + t + mt
          : b != kInfinity ? pad_origin.y + pad.y - b - mb - border.y
                           : static_pos.y + mt;
    // Stored back relative to the parent, as flow layout stores it.
    e->relative_offset_ = pos - parent_in_cb;
}

void LayoutEngine::LayoutDocument(ElementDocument* document, Vector2f viewport)
{
    // Clears queue entries that a previous layout may have left behind.
    pending_absolute_.clear();
    Element* e = document;
    const ComputedValues& cv = e->GetComputedValues();
    if (cv.display == Display::None) {
        Hide(e);
        return;
    }
    BoxSpec s = MakeBox(e, viewport.x, viewport.y);
    const Vector2f frame = s.Frame();
    const float l = resolve(cv.left, viewport.x, kInfinity), r = resolve(cv.right, viewport.x, kInfinity);
    const float t = resolve(cv.top, viewport.y, kInfinity), b = resolve(cv.bottom, viewport.y, kInfinity);
    Vector2f content = s.box.GetSize();
    // The document is sized like an absolutely positioned box in the viewport: it stretches
    // between two given insets, and otherwise shrinks to fit.
    if (s.width_auto) {
        if (l != kInfinity && r != kInfinity)
            content.x = std::max(0.f, viewport.x - l - r - s.Margins().x - frame.x);
        else
            content.x = ShrinkToFit(e, s, viewport.x);
    }
    if (s.height_auto && t != kInfinity && b != kInfinity) {
        content.y = std::max(0.f, viewport.y - t - b - s.Margins().y - frame.y);
        s.height_auto = false;
    }
    s.box.SetContent(content);
    LayoutElement(e, s, viewport.y);
    const Vector2f border = e->box_.GetSize(BoxArea::Border);
    const float ml = s.box.GetEdge(BoxArea::Margin, BoxEdge::Left), mt = s.box.GetEdge(BoxArea::Margin, BoxEdge::Top);
    // The document's offset is taken from the insets against the viewport edges, falling back to
    // its margins.
    e->relative_offset_.x = l != kInfinity ? l + ml : r != kInfinity ? viewport.x - r - border.x - s.box.GetEdge(BoxArea::Margin, BoxEdge::Right) : ml;
    e->relative_offset_.y = t != kInfinity ? t + mt : b != kInfinity ? viewport.y - b - border.y - s.box.GetEdge(BoxArea::Margin, BoxEdge::Bottom) : mt;
    // Anything whose containing block was never laid out falls back to the document.
    while (!pending_absolute_.empty()) {
        // Entries are taken out before placing because PlaceAbsolute can queue more boxes; the
        // loop repeats until none remain.
        const Vector<Element*> list = std::move(pending_absolute_.begin()->second);
        pending_absolute_.erase(pending_absolute_.begin());
        for (Element* a : list)
            PlaceAbsolute(a, document);
    }
}

} // namespace Rml
