// Flexible box layout: lines, flexible lengths, main-axis justification and cross-axis alignment.

#include <algorithm>

#include "layout_engine.h"

namespace Rml {

using namespace Style;

namespace {

// Same rule as resolve in layout: a percentage of an indefinite or zero base gives 0.
float gap_of(const LengthPercentage& v, float base)
{
    return v.type == LengthPercentage::Percentage ? (base > 0 ? v.value * base / 100.f : 0.f) : v.value;
}

// base is the flex base size and hypothetical is base clamped to min/max, both as main-axis
// content sizes; target is the resolved main size. frozen marks items whose size no longer flexes.
struct FlexItem {
    Element* element;
    LayoutEngine::BoxSpec sizing;
    float base = 0, hypothetical = 0, target = 0;
    float main_frame = 0, main_margins = 0, cross_margins = 0;
    float min_main = 0, max_main = 1e30f;
    bool frozen = false;
    float cross = 0; // border-box cross size
    AlignSelf align = AlignSelf::Stretch;
};

} // namespace

// Runs in four phases: it collects the items and their base sizes, breaks them into lines,
// resolves flexible lengths and lays each item out to learn its cross size, and then positions
// lines and items. H is -1 when the height is auto.
void LayoutEngine::LayoutFlex(Element* e, BoxSpec& sizing)
{
    const ComputedValues& cv = e->GetComputedValues();
    const bool row = cv.flex_direction == FlexDirection::Row || cv.flex_direction == FlexDirection::RowReverse;
    const bool reverse = cv.flex_direction == FlexDirection::RowReverse || cv.flex_direction == FlexDirection::ColumnReverse;
    const Vector2f content = sizing.box.GetSize();
    const float W = content.x, H = sizing.height_auto ? -1.f : content.y;
    const float main_avail = row ? W : H;
    const float cross_avail = row ? H : W;
    const float main_gap = gap_of(row ? cv.column_gap : cv.row_gap, row ? W : H);
    const float cross_gap = gap_of(row ? cv.row_gap : cv.column_gap, row ? H : W);
    const Vector2f origin = sizing.box.GetPosition(BoxArea::Content);
    auto main_of = [row](Vector2f v) { return row ? v.x : v.y; };
    auto cross_of = [row](Vector2f v) { return row ? v.y : v.x; };

    Vector<FlexItem> items;
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* c = e->GetChild(i);
        const ComputedValues& ccv = c->GetComputedValues();
        // Text nodes directly inside a flex container are hidden, not laid out.
        if (c->GetTagName() == "#text" || ccv.display == Display::None) {
            Hide(c);
            continue;
        }
        if (ccv.position == Position::Absolute || ccv.position == Position::Fixed) {
            // The static position of an absolute child is the content origin.
            c->relative_offset_ = origin;
            pending_absolute_[ContainingBlock(c)].push_back(c);
            continue;
        }
        FlexItem it{c, MakeBox(c, W, H)};
        const Vector2f frame = it.sizing.Frame(), margins = it.sizing.Margins();
        it.main_frame = row ? frame.x : frame.y;
        it.main_margins = row ? margins.x : margins.y;
        it.cross_margins = row ? margins.y : margins.x;
        it.min_main = row ? it.sizing.min_w : it.sizing.min_h;
        it.max_main = row ? it.sizing.max_w : it.sizing.max_h;
        // align-items is mapped onto align-self by enum position, offset by one.
        it.align = ccv.align_self == AlignSelf::Auto ? AlignSelf(int(cv.align_items) + 1) : ccv.align_self;
        const bool border_box = ccv.box_sizing == BoxSizing::BorderBox;
        float basis = -1.f;
        // The order of preference is a length basis, then a percentage of a definite main size,
        // then a definite main size; a border-box basis has the frame removed. Anything else stays
        // at -1, which means content-sized.
        if (ccv.flex_basis.type == LengthPercentageAuto::Length)
            basis = ccv.flex_basis.value - (border_box ? it.main_frame : 0.f);
        else if (ccv.flex_basis.type == LengthPercentageAuto::Percentage && main_avail >= 0)
            basis = ccv.flex_basis.value * main_avail / 100.f - (border_box ? it.main_frame : 0.f);
        else if (!(row ? it.sizing.width_auto : it.sizing.height_auto))
            basis = row ? it.sizing.box.GetSize().x : it.sizing.box.GetSize().y;
        // Column items of auto height that do not scroll keep at least their content height.
        const bool auto_min = !row && it.sizing.height_auto && ccv.overflow_x == Overflow::Visible &&
                              ccv.overflow_y == Overflow::Visible && ccv.min_height.value == 0.f;
        // A row item with no basis uses its max-content width.
        if (row && basis < 0) {
            basis = MaxContentWidth(c);
        } else if (!row && (basis < 0 || auto_min)) {
            // Content height at the item's cross size.
            BoxSpec probe = it.sizing;
            Vector2f size = probe.box.GetSize();
            if (probe.width_auto)
                size.x = std::max(0.f, W - frame.x - margins.x);
            probe.box.SetContent(size);
            LayoutElement(c, probe, H);
            const float content_height = c->box_.GetSize().y;
            if (basis < 0)
                basis = content_height;
            if (auto_min)
                it.min_main = std::max(it.min_main, std::min(content_height, it.max_main));
        }
        it.base = std::max(0.f, basis);
        // The std::max keeps std::clamp's lower bound at or below its upper bound when min exceeds
        // max.
        it.hypothetical = std::clamp(it.base, it.min_main, std::max(it.min_main, it.max_main));
        items.push_back(it);
    }

    // Lines.
    Vector<std::pair<size_t, size_t>> lines;
    {
        // A line breaks when the next item plus the gap would overflow, with 0.01 tolerance. The
        // first item on a line never breaks, and nowrap or an indefinite main size gives a single
        // line. For example, avail 300, gap 10 and items of 120 each give lines [0,2) and [2,3).
        size_t begin = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const float outer = items[i].hypothetical + items[i].main_frame + items[i].main_margins;
            if (cv.flex_wrap != FlexWrap::Nowrap && i > begin && main_avail >= 0 && used + main_gap + outer > main_avail + 0.01f) {
                lines.emplace_back(begin, i);
                begin = i;
                used = 0;
            }
            used += (i > begin ? main_gap : 0.f) + outer;
        }
        // lines.empty() guarantees one line even when there are no items.
        if (begin < items.size() || lines.empty())
            lines.emplace_back(begin, items.size());
    }

    float total_cross = 0;
    Vector<float> line_cross(lines.size(), 0.f);
    float main_extent = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [b, en] = lines[li];
        float used = 0;
        for (size_t i = b; i < en; ++i)
            used += items[i].hypothetical + items[i].main_frame + items[i].main_margins + (i > b ? main_gap : 0.f);
        // Resolve flexible lengths, freezing items clamped by min/max.
        const bool grow = main_avail >= 0 && used < main_avail;
        for (size_t i = b; i < en; ++i) {
            FlexItem& it = items[i];
            it.target = it.hypothetical;
            const float factor = grow ? it.element->GetComputedValues().flex_grow : it.element->GetComputedValues().flex_shrink;
            it.frozen = main_avail < 0 || factor == 0.f;
        }
        // Each pass shares the free space, measured from the base sizes of unfrozen items, among
        // those items, and freezes any that min/max clamps; there are at most 8 passes. For
        // example, avail 300 and bases of 100 with grow 1 and 2 give 133.3 and 166.7.
        for (int pass = 0; pass < 8 && main_avail >= 0; ++pass) {
            float free = main_avail;
            float factors = 0;
            for (size_t i = b; i < en; ++i) {
                const FlexItem& it = items[i];
                free -= (it.frozen ? it.target : it.base) + it.main_frame + it.main_margins + (i > b ? main_gap : 0.f);
                if (!it.frozen) {
                    const ComputedValues& icv = it.element->GetComputedValues();
                    // Shrinking is weighted by flex_shrink times the base: avail 150 with bases
                    // 100 and 200, both shrink 1, gives 50 and 100.
                    factors += grow ? icv.flex_grow : icv.flex_shrink * it.base;
                }
            }
            // With no flexing factor there is nothing to distribute, and targets stay
            // hypothetical.
            if (factors <= 0)
                break;
            bool clamped = false;
            for (size_t i = b; i < en; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                const ComputedValues& icv = it.element->GetComputedValues();
                const float share = grow ? icv.flex_grow / factors : icv.flex_shrink * it.base / factors;
                const float want = it.base + free * share;
                it.target = std::clamp(want, it.min_main, std::max(it.min_main, it.max_main));
                if (it.target != want) {
                    it.frozen = true;
                    clamped = true;
                }
            }
            if (!clamped)
                break;
        }
        // Lay out each item at its main size to learn its cross size.
        float cross_max = 0;
        for (size_t i = b; i < en; ++i) {
            FlexItem& it = items[i];
            BoxSpec s = it.sizing;
            Vector2f size = s.box.GetSize();
            const float target = std::max(0.f, it.target);
            if (row) {
                size.x = target;
                s.width_auto = false;
            } else {
                size.y = target;
                s.height_auto = false;
                if (s.width_auto) {
                    const float avail = std::max(0.f, W - s.Frame().x - s.Margins().x);
                    // A stretched column item takes the full width; any other one shrinks to fit.
                    size.x = it.align == AlignSelf::Stretch ? avail : ShrinkToFit(it.element, s, W);
                    s.width_auto = false;
                }
            }
            s.box.SetContent(size);
            // Main-axis limits are dropped because the target already honours them; the cross-axis
            // limits still apply.
            s.min_w = row ? 0.f : s.min_w;
            s.max_w = row ? 1e30f : s.max_w;
            s.min_h = row ? s.min_h : 0.f;
            s.max_h = row ? s.max_h : 1e30f;
            LayoutElement(it.element, s, H);
            it.sizing = s;
            it.cross = row ? it.element->box_.GetSize(BoxArea::Border).y : it.element->box_.GetSize(BoxArea::Border).x;
            cross_max = std::max(cross_max, it.cross + it.cross_margins);
        }
        // A single line in a container with a definite cross size takes the whole cross size.
        line_cross[li] = lines.size() == 1 && cross_avail >= 0 ? cross_avail : cross_max;
        total_cross += line_cross[li] + (li > 0 ? cross_gap : 0.f);
    }

    // Cross-axis placement of lines.
    float cross_free = cross_avail >= 0 ? cross_avail - total_cross : 0.f;
    float cross_pos = 0, cross_between = 0;
    // align-content acts only with several lines and positive free space; Stretch adds an equal
    // share to each line.
    if (lines.size() > 1 && cross_free > 0) {
        const float n = float(lines.size());
        switch (cv.align_content) {
        case AlignContent::FlexEnd: cross_pos = cross_free; break;
        case AlignContent::Center: cross_pos = cross_free / 2; break;
        case AlignContent::SpaceBetween: cross_between = cross_free / (n - 1); break;
        case AlignContent::SpaceAround: cross_between = cross_free / n; cross_pos = cross_between / 2; break;
        case AlignContent::SpaceEvenly: cross_between = cross_free / (n + 1); cross_pos = cross_between; break;
        case AlignContent::Stretch:
            for (float& c : line_cross)
                c += cross_free / n;
            break;
        default: break;
        }
    }
    Vector<float> line_start(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        line_start[li] = cross_pos;
        cross_pos += line_cross[li] + cross_gap + cross_between;
    }
    const float container_cross = cross_avail >= 0 ? cross_avail : total_cross;
    // wrap-reverse mirrors each line within the container's cross size: in a cross size of 100, a
    // line starting at 0 with height 30 moves to 70.
    if (cv.flex_wrap == FlexWrap::WrapReverse)
        for (size_t li = 0; li < lines.size(); ++li)
            line_start[li] = container_cross - line_start[li] - line_cross[li];

    for (size_t li = 0; li < lines.size(); ++li) {
        auto [b, en] = lines[li];
        float used = 0;
        int auto_margins = 0;
        for (size_t i = b; i < en; ++i) {
            const FlexItem& it = items[i];
            // Measured from the laid-out border sizes, not from the targets.
            used += main_of(it.element->box_.GetSize(BoxArea::Border)) + it.main_margins + (i > b ? main_gap : 0.f);
            auto_margins += row ? it.sizing.margin_auto[3] + it.sizing.margin_auto[1] : it.sizing.margin_auto[0] + it.sizing.margin_auto[2];
        }
        const float main_size = main_avail >= 0 ? main_avail : used;
        main_extent = std::max(main_extent, used);
        const float free = std::max(0.f, main_size - used);
        const float n = float(en - b);
        float pos = 0, between = 0, auto_share = 0;
        // Auto main-axis margins take all free space in equal shares, and justify-content is then
        // ignored. For example, 90 free with two auto margins gives 45 each.
        if (auto_margins > 0) {
            auto_share = free / float(auto_margins);
        } else {
            switch (cv.justify_content) {
            case JustifyContent::FlexEnd: pos = free; break;
            case JustifyContent::Center: pos = free / 2; break;
            // With a single item, space-between leaves it at the start.
            case JustifyContent::SpaceBetween: between = n > 1 ? free / (n - 1) : 0.f; break;
            case JustifyContent::SpaceAround: between = free / n; pos = between / 2; break;
            case JustifyContent::SpaceEvenly: between = free / (n + 1); pos = between; break;
            default: break;
            }
        }
        for (size_t i = b; i < en; ++i) {
            FlexItem& it = items[i];
            Element* c = it.element;
            Box& box = c->box_;
            const BoxEdge lead = row ? BoxEdge::Left : BoxEdge::Top, trail = row ? BoxEdge::Right : BoxEdge::Bottom;
            if (it.sizing.margin_auto[int(lead)])
                box.SetEdge(BoxArea::Margin, lead, auto_share);
            if (it.sizing.margin_auto[int(trail)])
                box.SetEdge(BoxArea::Margin, trail, auto_share);
            const float border_main = main_of(box.GetSize(BoxArea::Border));
            const float m_lead = box.GetEdge(BoxArea::Margin, lead), m_trail = box.GetEdge(BoxArea::Margin, trail);
            float main_pos = pos + m_lead;
            // Reversal mirrors each item within the line while pos keeps counting forward, so the
            // first item ends up at the far end.
            if (reverse)
                main_pos = main_size - main_pos - border_main;
            pos += m_lead + border_main + m_trail + main_gap + between;

            // Cross axis. Auto margins there take the line's free space before any alignment, and stop stretching.
            const BoxEdge c_lead = row ? BoxEdge::Top : BoxEdge::Left, c_trail = row ? BoxEdge::Bottom : BoxEdge::Right;
            const bool auto_lead = it.sizing.margin_auto[int(c_lead)], auto_trail = it.sizing.margin_auto[int(c_trail)];
            float mc_lead = box.GetEdge(BoxArea::Margin, c_lead);
            // For columns the computed width is checked, since the item pass cleared width_auto.
            const bool cross_auto = row ? it.sizing.height_auto : c->GetComputedValues().width.type == LengthPercentageAuto::Auto;
            float cross_size = it.cross;
            if (it.align == AlignSelf::Stretch && cross_auto && !auto_lead && !auto_trail) {
                const float stretched = std::max(0.f, line_cross[li] - it.cross_margins);
                Vector2f csize = box.GetSize();
                const Vector2f frame = it.sizing.Frame();
                if (row)
                    csize.y = std::clamp(stretched - frame.y, it.sizing.min_h, std::max(it.sizing.min_h, it.sizing.max_h));
                else
                    csize.x = std::clamp(stretched - frame.x, it.sizing.min_w, std::max(it.sizing.min_w, it.sizing.max_w));
                box.SetContent(csize);
                cross_size = cross_of(box.GetSize(BoxArea::Border));
            }
            const float space = line_cross[li] - cross_size - it.cross_margins;
            float cross_off = 0;
            if (auto_lead || auto_trail) {
                // Auto cross margins split the non-negative free space; a lone trailing auto
                // margin takes the raw space.
                const float share = std::max(0.f, space) / float(int(auto_lead) + int(auto_trail));
                if (auto_lead)
                    mc_lead = share;
                box.SetEdge(BoxArea::Margin, c_lead, auto_lead ? share : mc_lead);
                if (auto_trail)
                    box.SetEdge(BoxArea::Margin, c_trail, auto_lead ? share : space);
            } else if (it.align == AlignSelf::Center) {
                cross_off = space / 2;
            } else if ((it.align == AlignSelf::FlexEnd) != (cv.flex_wrap == FlexWrap::WrapReverse)) {
                // Under wrap-reverse the cross start is the far edge of the line, so the ends swap.
                cross_off = space;
            }
            const float cpos = line_start[li] + cross_off + mc_lead;
            c->relative_offset_ = origin + (row ? Vector2f{main_pos, cpos} : Vector2f{cpos, main_pos});
            // The relative shift comes after alignment and does not affect the other items.
            ApplyRelative(c, W, H);
        }
    }
    // A row container's content height is its cross size, and a column container's is the longest
    // line; FinishBox uses this only when the height is auto.
    const float content_height = row ? container_cross : main_extent;
    FinishBox(e, sizing, content_height);
}

} // namespace Rml
