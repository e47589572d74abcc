// Inline formatting: text broken into lines, inline boxes and atomic inline-level boxes.

#include <algorithm>

#include "font_engine.h"
#include "layout_engine.h"
#include "rmlite/ElementText.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

using namespace Style;

namespace {

// One token of an inline run: Word is a run of non-whitespace bytes, Space is one space, Open and
// Close mark the start and end of an inline box, Atomic is a box placed as a whole, and Break
// forces a new line.
struct Item {
    enum Kind { Word, Space, Open, Close, Atomic, Break } kind;
    Element* element;
    String text;
    // Horizontal room the token takes. For Open and Close this is the margin, border and padding
    // on that side. For Atomic it is the margin-box width. For Break it is zero.
    float width = 0;
};

struct Metrics {
    float ascent, descent, line_height;
};

// Without a font face, ascent and descent fall back to 0.8 and 0.2 of the font size. For example,
// font size 20 gives ascent 16 and descent 4; line_height is taken from the computed value either
// way.
Metrics metrics_of(const Element* e)
{
    const ComputedValues& cv = e->GetComputedValues();
    const FontFace* face = cv.font_face;
    const float a = face ? face->GetAscent() : cv.font_size * 0.8f;
    const float d = face ? face->GetDescent() : cv.font_size * 0.2f;
    return {a, d, cv.line_height.value};
}

// Text in an element with no font face measures 0, so it takes no horizontal room on a line.
float text_width(const Element* e, const String& text)
{
    const ComputedValues& cv = e->GetComputedValues();
    if (!cv.font_face)
        return 0.f;
    return cv.font_face->Shape(text, cv.letter_spacing, nullptr);
}

String transform_text(const String& text, TextTransform t)
{
    switch (t) {
    case TextTransform::Uppercase: return StringUtilities::ToUpper(text);
    case TextTransform::Lowercase: return StringUtilities::ToLower(text);
    // Works byte by byte: the first letter after whitespace, or at the start, is uppercased. Any
    // other byte ends the word start, so "a-b" becomes "A-b", not "A-B".
    case TextTransform::Capitalize: {
        String out = text;
        bool start = true;
        for (char& c : out) {
            if (start && std::isalpha((unsigned char)c))
                c = char(std::toupper((unsigned char)c));
            start = StringUtilities::IsWhitespace(c);
        }
        return out;
    }
    default: return text;
    }
}

// Splits text into Word, Space and Break items. Every Space item is a single " " measured as such,
// whatever whitespace byte produced it, so a tab takes the width of one space.
void tokenize(Element* e, const String& raw, Vector<Item>& items)
{
    const ComputedValues& cv = e->GetComputedValues();
    const WhiteSpace ws = cv.white_space;
    // Normal, nowrap and pre-line merge runs of whitespace. Pre and pre-wrap keep one Space item
    // per whitespace byte.
    const bool collapse_spaces = ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::Preline;
    const bool keep_newlines = ws == WhiteSpace::Pre || ws == WhiteSpace::Prewrap || ws == WhiteSpace::Preline;
    const String text = transform_text(raw, cv.text_transform);
    String word;
    auto flush_word = [&]() {
        if (!word.empty())
            items.push_back({Item::Word, e, word, text_width(e, word)});
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only pre, pre-wrap and pre-line turn a newline into a Break. Under normal and nowrap, a
        // newline is ordinary whitespace.
        if (c == '\n' && keep_newlines) {
            flush_word();
            items.push_back({Item::Break, e, "", 0});
        } else if (StringUtilities::IsWhitespace(c)) {
            flush_word();
            // The check looks at the last item in the shared list, which may come from an earlier
            // text node. So "a " followed by a sibling " b" yields a single space.
            if (collapse_spaces && !items.empty() && items.back().kind == Item::Space)
                continue;
            items.push_back({Item::Space, e, " ", text_width(e, " ")});
        } else {
            word += c;
        }
    }
    flush_word();
}

// Percentage padding resolves to 0 here, because no containing width is at hand.
float resolve_padding(const LengthPercentage& v) { return v.type == LengthPercentage::Length ? v.value : 0.f; }

// If lo exceeds hi, lo wins.
float clamp_size_public(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

bool is_line_relative(VerticalAlign v) { return v == VerticalAlign::Top || v == VerticalAlign::Bottom || v == VerticalAlign::Center; }

// How far the bottom margin edge of an atomic box of height h sits above the baseline.
float baseline_raise(const Element* e, const Metrics& parent, float parent_font_size, float h)
{
    const ComputedValues& cv = e->GetComputedValues();
    switch (cv.vertical_align) {
    case VerticalAlign::Middle: return parent.ascent * 0.25f - h / 2; // centre on half the x-height, taken as half the ascent
    // Sub lowers the box by 0.2 of the parent font size and super raises it by 0.33; with font
    // size 20, that is -4 and 6.6.
    case VerticalAlign::Sub: return -parent_font_size * 0.2f;
    case VerticalAlign::Super: return parent_font_size * 0.33f;
    // Puts the box's top at the parent's ascent line; text-bottom puts its bottom at the parent's
    // descent line.
    case VerticalAlign::TextTop: return parent.ascent - h;
    case VerticalAlign::TextBottom: return -parent.descent;
    case VerticalAlign::Length: return cv.vertical_align_length;
    default: return 0.f;
    }
}

// Bytes of the longest prefix of word (whole characters) that fits in room; at least one character when
// must_place is set, else possibly none.
size_t fitting_prefix(const Element* e, const String& word, float room, bool must_place)
{
    // ends[k] is the byte offset just after character k+1; for example, "aé" gives {1, 3}.
    Vector<size_t> ends;
    for (size_t i = 0; i < word.size();) {
        StringUtilities::DecodeUtf8(word, i);
        ends.push_back(i);
    }
    size_t lo = 0, hi = ends.size(); // number of characters: lo fits, hi + 1 does not
    // Binary search over a count of characters, relying on the shaped width growing with the
    // prefix. mid rounds up so that lo = mid always moves forward. The 0.01 slack absorbs float
    // error.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (text_width(e, word.substr(0, ends[mid - 1])) <= room + 0.01f)
            lo = mid;
        else
            hi = mid - 1;
    }
    // When nothing fits and must_place is set, the first character is returned anyway, so a line
    // with no content always takes something; an empty word returns 0.
    if (lo == 0)
        return must_place && !ends.empty() ? ends[0] : 0;
    return ends[lo - 1];
}

bool wraps(const Element* e)
{
    const WhiteSpace ws = e->GetComputedValues().white_space;
    return ws == WhiteSpace::Normal || ws == WhiteSpace::Prewrap || ws == WhiteSpace::Preline;
}

bool collapses(const Element* e)
{
    const WhiteSpace ws = e->GetComputedValues().white_space;
    return ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::Preline;
}

// Builds the item list of an inline run; atomic_width lays out (or measures) atomic boxes on the way.
void collect_items(Element* e, Vector<Item>& items, const std::function<float(Element*)>& atomic_width)
{
    // Text nodes add only their tokens, with no Open or Close around them.
    if (auto* t = dynamic_cast<ElementText*>(e)) {
        tokenize(e, t->GetText(), items);
        return;
    }
    if (e->GetTagName() == "br") {
        items.push_back({Item::Break, e, "", 0});
        return;
    }
    const ComputedValues& cv = e->GetComputedValues();
    // A hidden element and all its descendants add nothing.
    if (cv.display == Display::None)
        return;
    Vector2f dims;
    float ratio = 0;
    // Any non-inline display, or an element reporting intrinsic dimensions, is placed whole: its
    // children are not collected, and its width comes from the callback.
    if (cv.display != Display::Inline || e->GetIntrinsicDimensions(dims, ratio)) {
        items.push_back({Item::Atomic, e, "", atomic_width(e)});
        return;
    }
    // Only fixed-length margins count; auto and percentage margins count as 0.
    const float open = cv.margin_left.type == LengthPercentageAuto::Length ? cv.margin_left.value : 0.f;
    const float close = cv.margin_right.type == LengthPercentageAuto::Length ? cv.margin_right.value : 0.f;
    items.push_back({Item::Open, e, "", open + cv.border_left_width + (cv.padding_left.type == LengthPercentage::Length ? cv.padding_left.value : 0.f)});
    for (int i = 0; i < e->GetNumChildren(); ++i)
        collect_items(e->GetChild(i), items, atomic_width);
    items.push_back({Item::Close, e, "", close + cv.border_right_width + (cv.padding_right.type == LengthPercentage::Length ? cv.padding_right.value : 0.f)});
}

} // namespace


// Breaks the run into lines of the given width, positions text, atomic boxes and inline-box
// fragments, and returns the height used below y0.
float LayoutEngine::LayoutInline(Element* container, const Vector<Element*>& run, float y0, float width, Vector2f origin)
{
    Vector<Item> items;
    // Lays the atomic box out before line breaking, with the line width as its limit and no height
    // limit. An auto width shrinks to fit, and the returned margin-box width becomes the item's
    // width.
    auto atomic = [&](Element* e) {
        BoxSpec s = MakeBox(e, width, -1.f);
        Vector2f content = s.box.GetSize();
        if (s.width_auto)
            content.x = ShrinkToFit(e, s, width);
        s.box.SetContent(content);
        LayoutElement(e, s, -1.f);
        return e->box_.GetSize(BoxArea::Margin).x;
    };
    // Text of this run (not of atomic boxes inside it, which lay out their own) starts empty.
    std::function<void(Element*)> clear_text = [&](Element* e) {
        // Recursion stops at non-inline elements, so text inside atomic boxes keeps the lines
        // their own layout produced.
        if (auto* t = dynamic_cast<ElementText*>(e))
            t->lines_.clear();
        else if (e->GetComputedValues().display == Display::Inline)
            for (int i = 0; i < e->GetNumChildren(); ++i)
                clear_text(e->GetChild(i));
    };
    for (Element* e : run)
        clear_text(e);
    for (Element* e : run) {
        // Absolutely and fixed positioned elements of the run produce no items, so they take no
        // room on any line.
        if (e->GetComputedValues().position == Position::Absolute || e->GetComputedValues().position == Position::Fixed)
            continue;
        collect_items(e, items, atomic);
    }

    // x is the offset from the line's start before text-align shift is applied.
    struct Placed {
        size_t item;
        float x;
    };
    struct Line {
        Vector<Placed> placed;
        float width = 0;
    };
    // lines starts with one empty line; x is the pen position on the last line.
    Vector<Line> lines(1);
    float x = 0;
    auto end_line = [&]() {
        Line& line = lines.back();
        // Collapsible spaces at the end of a line take no room.
        while (!line.placed.empty() && items[line.placed.back().item].kind == Item::Space &&
               collapses(items[line.placed.back().item].element)) {
            // Rolls x back to where the trimmed space began, so the recorded width leaves the
            // space out.
            x = line.placed.back().x;
            line.placed.pop_back();
        }
        line.width = x;
        lines.emplace_back();
        x = 0;
    };
    // Only words and atomic boxes count, so a line holding just spaces or inline box edges is
    // still empty for wrapping purposes.
    auto line_has_content = [&]() {
        for (const Placed& p : lines.back().placed)
            if (items[p.item].kind == Item::Word || items[p.item].kind == Item::Atomic)
                return true;
        return false;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.kind == Item::Break) {
            // The Break is kept on its line even though it is zero width, so a line made only of
            // breaks is not empty and still gets strut height later.
            lines.back().placed.push_back({i, x});
            end_line();
            continue;
        }
        // Collapsible spaces at the start of a line are dropped.
        if (it.kind == Item::Space && collapses(it.element) && !line_has_content())
            continue;
        const WordBreak word_break = it.element->GetComputedValues().word_break;
        const bool too_wide = x + it.width > width + 0.01f;
        // Wraps before a word or atomic box that overflows a line that already has content.
        // Overflowing spaces never wrap; they are trimmed at the line end. Break-all words skip
        // this step so they can fill the current line below.
        if ((it.kind == Item::Word || it.kind == Item::Atomic) && too_wide && line_has_content() && wraps(it.element) &&
            !(it.kind == Item::Word && word_break == WordBreak::BreakAll))
            end_line();
        // A word that still does not fit may break between characters.
        if (it.kind == Item::Word && x + it.width > width + 0.01f && wraps(it.element) && word_break != WordBreak::Normal) {
            // Room is what remains on this line. must_place is set only when the line is still
            // empty, which guarantees that progress is made.
            const size_t cut = fitting_prefix(it.element, it.text, width - x, !line_has_content());
            // Nothing fits after the existing content, so the line ends. The --i retries the same
            // word on the new line, where must_place makes fitting_prefix take at least one
            // character.
            if (cut == 0) {
                end_line();
                --i;
                continue;
            }
            // The word is split in place, and the remainder is inserted next so the following
            // iteration places or wraps it. Both halves are measured again rather than subtracting
            // widths. For example, with width 100, x 60 and "abcdefgh" at 10 per character, the
            // cut is 4: "abcd" ends at 100, and "efgh" then wraps.
            if (cut < it.text.size()) {
                Item rest = it;
                rest.text = it.text.substr(cut);
                rest.width = text_width(rest.element, rest.text);
                items[i].text.resize(cut);
                items[i].width = text_width(items[i].element, items[i].text);
                items.insert(items.begin() + std::ptrdiff_t(i) + 1, std::move(rest));
            }
        }
        lines.back().placed.push_back({i, x});
        x += items[i].width;
    }
    // Closes the last line the same way end_line does, but without starting another.
    lines.back().width = x;
    while (!lines.back().placed.empty() && items[lines.back().placed.back().item].kind == Item::Space &&
           collapses(items[lines.back().placed.back().item].element)) {
        lines.back().width = lines.back().placed.back().x;
        lines.back().placed.pop_back();
    }

    // Vertical metrics per line, then positions.
    const Metrics strut = metrics_of(container);
    // open_x holds, for each inline box open on the current line, the x where its fragment on this
    // line starts.
    std::map<Element*, Vector2f> positions; // border-box origins in the container's coordinates
    std::map<Element*, Vector<Rectanglef>> fragments;
    std::map<Element*, float> open_x;

    // Fraction of the free space added on the left. For example, with width 300, a 200-wide line
    // centred shifts by 50; any other alignment gives 0.
    const float align = container->GetComputedValues().text_align == TextAlign::Right ? 1.f
                      : container->GetComputedValues().text_align == TextAlign::Center ? 0.5f : 0.f;
    float y = y0;
    bool any_line = false;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // A trailing empty line, left by a final break or wrap, is skipped unless no line has been
        // laid out yet; an empty run still gets one strut-high line.
        if (line.placed.empty() && li + 1 == lines.size() && any_line)
            break;
        float above = 0, below = 0;
        auto add_metrics = [&](const Metrics& m) {
            // Half-leading: with line height 24, ascent 16 and descent 4, the leading is 4, giving
            // 18 above and 6 below the baseline.
            const float leading = m.line_height - (m.ascent + m.descent);
            above = std::max(above, m.ascent + leading / 2);
            below = std::max(below, m.descent + leading / 2);
        };
        add_metrics(strut);
        // Atomic boxes aligned to the line's top, bottom or centre wait until the rest has set the line.
        float edge_aligned = 0;
        for (const Placed& p : line.placed) {
            const Item& it = items[p.item];
            if (it.kind == Item::Atomic) {
                const float h = it.element->box_.GetSize(BoxArea::Margin).y;
                if (is_line_relative(it.element->GetComputedValues().vertical_align)) {
                    edge_aligned = std::max(edge_aligned, h);
                    continue;
                }
                // A baseline-aligned box of height 30 with raise 0 needs 30 above and 0 below.
                // Words and Open items add their element's metrics instead, while spaces, Close
                // and Break add nothing.
                const float raise = baseline_raise(it.element, strut, container->GetComputedValues().font_size, h);
                above = std::max(above, h + raise);
                below = std::max(below, -raise);
            } else if (it.kind == Item::Word || it.kind == Item::Open) {
                add_metrics(metrics_of(it.element));
            }
        }
        // A tall edge-aligned box grows the line below the baseline.
        below = std::max(below, edge_aligned - above);
        const float baseline = y + above;
        const float line_top = y, line_bottom = baseline + below;
        const float shift = std::max(0.f, width - line.width) * align;
        // Inline boxes still open from a previous line start again at the line's left.
        for (auto& [e, ox] : open_x)
            ox = shift;
        for (const Placed& p : line.placed) {
            const Item& it = items[p.item];
            Element* e = it.element;
            const float px = p.x + shift;
            if (it.kind == Item::Word || it.kind == Item::Space) {
                auto* t = static_cast<ElementText*>(e);
                const Metrics m = metrics_of(e);
                // A text node's origin is the start of its first piece, at the top of its ascent.
                if (!positions.count(e))
                    positions[e] = {px, baseline - m.ascent};
                // A piece continues the previous entry when it sits on the same baseline and
                // starts where that entry ends. Otherwise a new entry is made, so each text node
                // ends up with one entry per line it touches.
                if (!t->lines_.empty() && t->lines_.back().position.y == baseline &&
                    std::abs(t->lines_.back().position.x + t->lines_.back().width - px) < 0.01f) {
                    t->lines_.back().text += it.text;
                    t->lines_.back().width += it.width;
                } else {
                    t->lines_.push_back({it.text, {px, baseline}, it.width});
                }
            } else if (it.kind == Item::Atomic) {
                const Box& b = e->box_;
                const float h = b.GetSize(BoxArea::Margin).y;
                float top = 0;
                // Top, bottom and centre align to the line box just computed. Other values use the
                // same raise as the height pass, so the box fits the space reserved for it. The
                // margin edges are added because positions holds border-box origins.
                switch (e->GetComputedValues().vertical_align) {
                case VerticalAlign::Top: top = line_top; break;
                case VerticalAlign::Bottom: top = line_bottom - h; break;
                case VerticalAlign::Center: top = (line_top + line_bottom - h) / 2; break;
                default: top = baseline - h - baseline_raise(e, strut, container->GetComputedValues().font_size, h); break;
                }
                positions[e] = {px + b.GetEdge(BoxArea::Margin, BoxEdge::Left), top + b.GetEdge(BoxArea::Margin, BoxEdge::Top)};
            } else if (it.kind == Item::Open) {
                open_x[e] = px;
            } else if (it.kind == Item::Close) {
                const ComputedValues& cv = e->GetComputedValues();
                const Metrics m = metrics_of(e);
                // Falls back to the line's start when no Open was recorded.
                const float left = open_x.count(e) ? open_x[e] : shift;
                open_x.erase(e);
                const float ml = cv.margin_left.type == LengthPercentageAuto::Length ? cv.margin_left.value : 0.f;
                const float mr = cv.margin_right.type == LengthPercentageAuto::Length ? cv.margin_right.value : 0.f;
                const float pt = resolve_padding(cv.padding_top), pb = resolve_padding(cv.padding_bottom);
                // The fragment spans the border box: the left margin is skipped only on the first
                // fragment, and the right margin is taken off at the close. Its height follows the
                // element's own font metrics, padding and border, not the line height.
                Rectanglef r{{left + (fragments[e].empty() ? ml : 0.f), baseline - m.ascent - pt - cv.border_top_width},
                    {px + it.width - mr, baseline + m.descent + pb + cv.border_bottom_width}};
                fragments[e].push_back(r);
            }
        }
        // Close fragments of boxes that continue on the next line.
        for (auto& [e, ox] : open_x) {
            const ComputedValues& cv = e->GetComputedValues();
            const Metrics m = metrics_of(e);
            const float ml = cv.margin_left.type == LengthPercentageAuto::Length ? cv.margin_left.value : 0.f;
            fragments[e].push_back({{ox + (fragments[e].empty() ? ml : 0.f), baseline - m.ascent - cv.border_top_width - resolve_padding(cv.padding_top)},
                {shift + line.width, baseline + m.descent + cv.border_bottom_width + resolve_padding(cv.padding_bottom)}});
        }
        y = baseline + below;
        any_line = true;
    }
    // Fragments come out per line in order; sort each element's by line.
    std::function<void(Element*, Vector2f)> finalise = [&](Element* e, Vector2f parent_pos) {
        Vector2f pos = parent_pos;
        if (auto fit = fragments.find(e); fit != fragments.end() && !fit->second.empty()) {
            std::sort(fit->second.begin(), fit->second.end(), [](const Rectanglef& a, const Rectanglef& b) { return a.Top() < b.Top(); });
            // The topmost fragment gives the element's origin and box size; the content is that
            // fragment less border and padding, floored at 0.
            pos = fit->second.front().Position();
            const ComputedValues& cv = e->GetComputedValues();
            Box box;
            box.SetEdge(BoxArea::Border, BoxEdge::Top, cv.border_top_width);
            box.SetEdge(BoxArea::Border, BoxEdge::Bottom, cv.border_bottom_width);
            box.SetEdge(BoxArea::Border, BoxEdge::Left, cv.border_left_width);
            box.SetEdge(BoxArea::Border, BoxEdge::Right, cv.border_right_width);
            box.SetEdge(BoxArea::Padding, BoxEdge::Top, resolve_padding(cv.padding_top));
            box.SetEdge(BoxArea::Padding, BoxEdge::Bottom, resolve_padding(cv.padding_bottom));
            box.SetEdge(BoxArea::Padding, BoxEdge::Left, resolve_padding(cv.padding_left));
            box.SetEdge(BoxArea::Padding, BoxEdge::Right, resolve_padding(cv.padding_right));
            const Rectanglef& f = fit->second.front();
            box.SetContent({std::max(0.f, f.Width() - box.GetFrameSize(BoxArea::Border).x - box.GetFrameSize(BoxArea::Padding).x),
                std::max(0.f, f.Height() - box.GetFrameSize(BoxArea::Border).y - box.GetFrameSize(BoxArea::Padding).y)});
            e->box_ = box;
            e->laid_out_ = true;
            e->inline_fragments_.clear();
            for (const Rectanglef& r : fit->second)
                e->inline_fragments_.push_back({r.p0 - pos, r.p1 - pos});
        } else if (auto pit = positions.find(e); pit != positions.end()) {
            pos = pit->second;
            // Line positions become relative to the text node's origin. Its width reaches the
            // farthest line end, and its height is one line of ascent plus descent.
            if (auto* t = dynamic_cast<ElementText*>(e)) {
                float w = 0;
                for (TextLine& l : t->lines_) {
                    l.position -= pos;
                    w = std::max(w, l.position.x + l.width);
                }
                const Metrics m = metrics_of(e);
                t->box_ = Box({w, m.ascent + m.descent});
                t->laid_out_ = true;
            }
        } else if (dynamic_cast<ElementText*>(e)) {
            // A text node that placed nothing, for example all of its spaces trimmed, is left
            // empty and not laid out.
            e->box_ = Box();
            e->laid_out_ = false;
        }
        e->relative_offset_ = pos - parent_pos;
        // Only inline boxes pass their position down to their children; atomic boxes positioned
        // their own content in LayoutElement.
        if (e->GetComputedValues().display == Display::Inline && !dynamic_cast<ElementText*>(e)) {
            for (int i = 0; i < e->GetNumChildren(); ++i)
                finalise(e->GetChild(i), pos);
            ApplyRelative(e, width, -1.f);
        } else if (!dynamic_cast<ElementText*>(e)) {
            ApplyRelative(e, width, -1.f);
        }
    };
    // Positions above are in content coordinates; offsets end up relative to the container's border origin.
    for (Element* e : run)
        finalise(e, -origin);
    return y - y0;
}

// Width the element's content needs without any wrapping: inline content is summed line by line,
// and block children are measured on their own.
float LayoutEngine::MaxContentWidth(Element* e)
{
    const ComputedValues& cv = e->GetComputedValues();
    const bool flex = cv.display == Display::Flex || cv.display == Display::InlineFlex;
    const bool row = cv.flex_direction == FlexDirection::Row || cv.flex_direction == FlexDirection::RowReverse;
    float result = 0, inline_width = 0, flex_sum = 0;
    int flex_items = 0;
    // Outer width of a child with no limits: an auto width recurses, then the result is clamped to
    // min and max, and frame and margins are added.
    auto outer = [&](Element* c) {
        BoxSpec s = MakeBox(c, -1.f, -1.f);
        float w = s.box.GetSize().x;
        if (s.width_auto)
            w = MaxContentWidth(c);
        return clamp_size_public(w, s.min_w, s.max_w) + s.Frame().x + s.Margins().x;
    };
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* c = e->GetChild(i);
        const ComputedValues& ccv = c->GetComputedValues();
        if (ccv.display == Display::None || ccv.position == Position::Absolute || ccv.position == Position::Fixed)
            continue;
        if (flex) {
            // Text children of a flex container are ignored.
            if (c->GetTagName() == "#text")
                continue;
            const float w = outer(c);
            flex_sum += w;
            ++flex_items;
            result = std::max(result, w);
            continue;
        }
        // Adjacent inline children add to one running line until a Break or a block child ends it.
        // Every Space item counts at its full width here.
        if (is_inline_level(c) || c->GetTagName() == "br") {
            Vector<Item> items;
            collect_items(c, items, [&](Element* a) { return outer(a); });
            for (const Item& it : items) {
                if (it.kind == Item::Break) {
                    result = std::max(result, inline_width);
                    inline_width = 0;
                } else {
                    inline_width += it.width;
                }
            }
            continue;
        }
        // A block child ends the running inline line before it is measured itself.
        result = std::max(result, inline_width);
        inline_width = 0;
        result = std::max(result, outer(c));
    }
    result = std::max(result, inline_width);
    if (flex && row) {
        const float gap = cv.column_gap.type == LengthPercentage::Length ? cv.column_gap.value : 0.f;
        // A row flex container needs all its items side by side: for example, items of 50, 60 and
        // 70 with a gap of 10 need 200. This replaces the maximum taken above.
        result = flex_sum + gap * float(std::max(0, flex_items - 1));
    }
    return result;
}

} // namespace Rml
