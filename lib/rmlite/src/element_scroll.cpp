/*
 * Builds and drives the scrollbars of one element. Enable creates a bar's child elements on first
 * use and shows or hides the bar. FormatBars sizes and places the parts from the element's box and
 * scroll offsets. ProcessEvent turns presses and drags on a bar into scroll changes: arrows scroll
 * by a fixed step, the track by a page, and slider drags by mouse travel times ScrollPerPixel,
 * which reads the sizes FormatBar last set. drag_start_mouse_ and drag_start_scroll_ carry state
 * from a dragstart to the drag events after it.
 */
#include "element_scroll.h"

#include <algorithm>

#include "rmlite/Factory.h"

namespace Rml {
namespace {

// The arrows scroll by this many density-independent pixels per press.
constexpr float kArrowStepDp = 40.f;

// Only a plain length counts. Auto and percentages fall back, so a bar width given as a percentage
// yields a thickness of 0.
float length_or(const Style::LengthPercentageAuto& v, float fallback)
{
    return v.type == Style::LengthPercentageAuto::Length ? v.value : fallback;
}

} // namespace

ElementScroll::ElementScroll(Element* element) : element_(element) {}

void ElementScroll::Create(Orientation orientation)
{
    Bar& bar = bars_[orientation];
    auto make = [this](Element* parent, const char* tag) {
        return parent->AppendChild(Factory::InstanceElement(parent, "*", tag, {}), parent != element_);
    };
    bar.root = make(element_, orientation == Vertical ? "scrollbarvertical" : "scrollbarhorizontal");
    // The flag makes the painter skip the bar in normal flow and paint it through PaintScrollbars
    // instead.
    bar.root->scrollbar_ = true;
    bar.dec = make(bar.root, "sliderarrowdec");
    bar.track = make(bar.root, "slidertrack");
    bar.slider = make(bar.root, "sliderbar");
    bar.inc = make(bar.root, "sliderarrowinc");
    bar.slider->SetProperty(PropertyId::Drag, Property(Style::Drag::Drag));
    // Listeners sit on the bar root only. The handler tells parts apart by target element and
    // tells bars apart by current element.
    for (const char* type : {"mousedown", "dragstart", "drag"})
        bar.root->AddEventListener(type, this);
}

void ElementScroll::Enable(Orientation orientation, bool enable)
{
    Bar& bar = bars_[orientation];
    // Disabling a bar that was never created does nothing; enabling creates it first.
    if (enable && !bar.root)
        Create(orientation);
    if (!bar.root)
        return;
    bar.enabled = enable;
    if (enable)
        bar.root->RemoveProperty(PropertyId::Display);
    else
        bar.root->SetProperty(PropertyId::Display, Property(Style::Display::None));
    // Parts made or changed during layout take their style at once.
    bar.root->UpdateStyle(true);
}

float ElementScroll::GetThickness(Orientation orientation) const
{
    const Bar& bar = bars_[orientation];
    if (!bar.enabled)
        return 0;
    const Style::ComputedValues& cv = bar.root->GetComputedValues();
    // A vertical bar's thickness is its width and a horizontal bar's is its height. Negative
    // values and anything that is not a length give 0.
    return std::max(0.f, length_or(orientation == Vertical ? cv.width : cv.height, 0.f));
}

void ElementScroll::FormatBars()
{
    for (Orientation o : {Vertical, Horizontal}) {
        Bar& bar = bars_[o];
        if (!bar.root)
            continue;
        if (!bar.enabled) {
            // A hidden bar is flagged as not laid out, so PaintScrollbars skips it.
            bar.root->laid_out_ = false;
            continue;
        }
        FormatBar(o);
    }
}

void ElementScroll::FormatBar(Orientation o)
{
    Bar& bar = bars_[o];
    const bool vertical = o == Vertical;
    auto place = [](Element* part, Vector2f offset, Vector2f size) {
        // Negative sizes are clamped to 0. The offset is relative to the parent's border origin,
        // which is how the painter's Enter places it.
        part->box_ = Box(Vector2f{std::max(0.f, size.x), std::max(0.f, size.y)});
        part->relative_offset_ = offset;
        part->laid_out_ = true;
    };
    // Along and across the bar, in the bar's own axis.
    auto vec = [vertical](float along, float across) { return vertical ? Vector2f{across, along} : Vector2f{along, across}; };

    const Box& box = element_->box_;
    const Vector2f padding_pos = box.GetPosition(BoxArea::Padding);
    const Vector2f padding = box.GetSize(BoxArea::Padding);
    const float thickness = GetThickness(o);
    const float length = vertical ? element_->GetClientHeight() : element_->GetClientWidth();
    // The bar sits against the far inner edge of the padding box and runs the client length. For
    // example, with the padding box at (5,5), a width of 300 and a thickness of 12, a vertical bar
    // sits at x 293.
    place(bar.root, vertical ? padding_pos + Vector2f{padding.x - thickness, 0.f} : padding_pos + Vector2f{0.f, padding.y - thickness},
        vec(length, thickness));

    auto part_length = [vertical](Element* part) {
        const Style::ComputedValues& cv = part->GetComputedValues();
        return std::max(0.f, length_or(vertical ? cv.height : cv.width, 0.f));
    };
    const float dec = part_length(bar.dec), inc = part_length(bar.inc);
    // The track takes whatever the arrows leave and never goes below 0; for example, a length of
    // 200 with 16-pixel arrows gives a 168 track.
    const float track = std::max(0.f, length - dec - inc);
    place(bar.dec, {}, vec(dec, thickness));
    place(bar.track, vec(dec, 0), vec(track, thickness));
    place(bar.inc, vec(dec + track, 0), vec(inc, thickness));

    // The slider shows the visible fraction; its own size or limits override or clamp that.
    const float client = vertical ? element_->GetClientHeight() : element_->GetClientWidth();
    const float total = vertical ? element_->GetScrollHeight() : element_->GetScrollWidth();
    const Style::ComputedValues& sv = bar.slider->GetComputedValues();
    // For example, a track of 168, a client size of 200 and content of 800 give a 42 slider. With
    // no content size, the slider fills the track.
    float slider = total > 0 ? track * client / total : track;
    const auto& own = vertical ? sv.height : sv.width;
    if (own.type == Style::LengthPercentageAuto::Length)
        slider = own.value;
    const auto& min_size = vertical ? sv.min_height : sv.min_width;
    const auto& max_size = vertical ? sv.max_height : sv.max_width;
    if (min_size.type == Style::LengthPercentage::Length)
        slider = std::max(slider, min_size.value);
    if (max_size.type == Style::LengthPercentageAuto::Length)
        slider = std::min(slider, max_size.value);
    // Whatever the style says, the slider never ends up longer than the track.
    slider = std::min(slider, track);
    const float range = total - client;
    const float scroll = vertical ? element_->scroll_offset_.y : element_->scroll_offset_.x;
    // The slider's offset is proportional to scroll. For example, a scroll of 300 in a range of
    // 600, with a track of 168 and a slider of 42, puts it 63 past the dec arrow.
    const float position = range > 0 ? (track - slider) * scroll / range : 0.f;
    place(bar.slider, vec(dec + position, 0), vec(slider, thickness));
}

float ElementScroll::ScrollPerPixel(Orientation o) const
{
    const Bar& bar = bars_[o];
    const bool vertical = o == Vertical;
    const float track = vertical ? bar.track->box_.GetSize().y : bar.track->box_.GetSize().x;
    const float slider = vertical ? bar.slider->box_.GetSize().y : bar.slider->box_.GetSize().x;
    const float range = vertical ? element_->GetScrollHeight() - element_->GetClientHeight()
                                 : element_->GetScrollWidth() - element_->GetClientWidth();
    // This inverts the mapping in FormatBar. For example, a range of 600 over 126 pixels of travel
    // gives about 4.76 per pixel. A slider that fills the track gives 0, so dragging it does
    // nothing.
    return track > slider ? range / (track - slider) : 0.f;
}

void ElementScroll::ScrollBy(Orientation o, float delta)
{
    // Nothing is clamped here, and a Scroll event follows every call.
    if (o == Vertical)
        element_->SetScrollTop(element_->GetScrollTop() + delta);
    else
        element_->SetScrollLeft(element_->GetScrollLeft() + delta);
    element_->DispatchEvent(EventId::Scroll, {});
}

void ElementScroll::ProcessEvent(Event& event)
{
    // Any event whose current element is not the vertical root is handled as horizontal.
    const Orientation o = event.GetCurrentElement() == bars_[Vertical].root ? Vertical : Horizontal;
    Bar& bar = bars_[o];
    const bool vertical = o == Vertical;
    const float mouse = event.GetParameter<float>(vertical ? "mouse_y" : "mouse_x", 0);
    const float scroll = vertical ? element_->GetScrollTop() : element_->GetScrollLeft();
    Element* target = event.GetTargetElement();
    switch (event.GetId()) {
    case EventId::Mousedown: {
        if (event.GetParameter<int>("button", 0) != 0)
            return;
        // For example, at a dp ratio of 2 an arrow press scrolls 80 pixels.
        const float step = kArrowStepDp * element_->GetDpRatio();
        if (target == bar.dec)
            ScrollBy(o, -step);
        else if (target == bar.inc)
            ScrollBy(o, step);
        else if (target == bar.track) {
            // A press on the track pages towards it.
            const Vector2f slider_pos = bar.slider->GetAbsoluteOffset(BoxArea::Border);
            const float page = vertical ? element_->GetClientHeight() : element_->GetClientWidth();
            // The press is compared with the slider's absolute border top or left. Any press not
            // before that edge pages forward, including presses on the slider's own span.
            ScrollBy(o, mouse < (vertical ? slider_pos.y : slider_pos.x) ? -page : page);
        }
        break;
    }
    case EventId::Dragstart:
        // The start is recorded so each drag event sets an absolute scroll instead of adding up
        // deltas.
        drag_start_mouse_ = mouse;
        drag_start_scroll_ = scroll;
        break;
    case EventId::Drag:
        if (target == bar.slider)
            ScrollBy(o, drag_start_scroll_ + (mouse - drag_start_mouse_) * ScrollPerPixel(o) - scroll);
        break;
    default: break;
    }
}

} // namespace Rml
