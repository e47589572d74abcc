/*
 * Implements the input element: text and password fields are edited in place, and checkbox and
 * radio toggle on click. value_ holds UTF-8 text, and caret_ and anchor_ are byte offsets on
 * character boundaries, with the selection lying between them. Keys, text input and mouse presses
 * arrive as default actions and flow through HandleKey, ReplaceSelection and MoveCaret. These keep
 * text_scroll_ so the caret stays visible and mark layout dirty. Edits write back to the value
 * attribute with syncing_attribute_ set, so OnAttributeChange does not reset the caret. Rendering
 * measures prefixes of the display text through TextWidth.
 */
#include "rmlite/ElementFormControlInput.h"

#include <algorithm>

#include "core_state.h"
#include "element_painter.h"
#include "font_engine.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Input.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/SystemInterface.h"

namespace Rml {
namespace {

// The masking string is three bytes long. Password display offsets below multiply character counts
// by 3 to match it.
constexpr const char* kBullet = "\xE2\x80\xA2";
// Default width of a text field, counted in characters of the "0" glyph.
constexpr int kDefaultSize = 20;

// UTF-8 continuation bytes have the top two bits set to 10.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves to the start of the next character. Example: in "aé" (bytes 61 C3 A9), next_char(0) is 1
// and next_char(1) is 3. An offset at or past the end returns the size.
size_t next_char(const String& s, size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && is_continuation(s[i]))
        ++i;
    return i;
}

// Moves back over continuation bytes to the lead byte. Offset 0 stays at 0.
size_t previous_char(const String& s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && is_continuation(s[i]))
        --i;
    return i;
}

// Counts the characters whose lead byte lies in [begin, end). Both offsets are expected on
// character boundaries.
size_t count_chars(const String& s, size_t begin, size_t end)
{
    size_t n = 0;
    for (size_t i = begin; i < end; i = next_char(s, i))
        ++n;
    return n;
}

// Returns the byte offset of the index-th character, clamped to the string size. In "aé", index 2
// gives 3, and so does index 5.
size_t byte_of_char(const String& s, size_t index)
{
    size_t i = 0;
    while (index-- > 0 && i < s.size())
        i = next_char(s, i);
    return i;
}

// A single line: line breaks and tabs become spaces, other control characters go.
String single_line(const String& text)
{
    // Bytes below 0x20 and 0x7f are dropped. Bytes of 0x80 and up are kept, so multibyte
    // characters survive. The unsigned cast matters where char is signed.
    String out;
    for (char c : text) {
        if (c == '\n' || c == '\t')
            out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    }
    return out;
}

bool is_space_at(const String& s, size_t i) { return i < s.size() && s[i] == ' '; }

} // namespace

ElementFormControlInput::ElementFormControlInput(const String& tag) : ElementFormControl(tag)
{
    // The field listens to its own mousemove so a drag can extend the selection. The destructor
    // removes this listener.
    AddEventListener(EventId::Mousemove, &selection_drag_);
}

// The listener is a member, gone before the base class detaches what is left.
ElementFormControlInput::~ElementFormControlInput() { RemoveEventListener(EventId::Mousemove, &selection_drag_); }

void ElementFormControlInput::SelectionDrag::ProcessEvent(Event& event)
{
    // The caret is extended only while the field is the target and has the active pseudo-class,
    // which makes it a drag rather than a hover.
    if (event.GetTargetElement() == input && input->IsPseudoClassSet("active") && input->IsTextField())
        input->MoveCaret(input->ByteAtMouse(event.GetParameter<float>("mouse_x", 0)), true);
}

size_t ElementFormControlInput::ByteAtMouse(float mouse_x)
{
    // Converts an absolute mouse x to an x within the text by subtracting the content box's left
    // edge and adding the current scroll.
    return ByteAtX(mouse_x - GetAbsoluteOffset(BoxArea::Content).x + text_scroll_);
}

bool ElementFormControlInput::IsTextField() const
{
    // A missing type attribute counts as "text".
    const String type = GetAttribute<String>("type", "text");
    return type == "text" || type == "password";
}

bool ElementFormControlInput::IsPassword() const { return GetAttribute<String>("type", "text") == "password"; }

String ElementFormControlInput::GetValue() const { return value_; }

void ElementFormControlInput::SetValue(const String& value) { SetAttribute("value", value); }

void ElementFormControlInput::OnAttributeChange(const ElementAttributes& changed)
{
    ElementFormControl::OnAttributeChange(changed);
    if (changed.count("type"))
        DirtyLayout();
    if (changed.count("checked"))
        SetPseudoClass("checked", HasAttribute("checked"));
    // The write-back from ReplaceSelection is skipped here through syncing_attribute_. Any other
    // change of value replaces the text, puts the caret at the end with no selection, and resets
    // scrolling.
    if (auto it = changed.find("value"); it != changed.end() && !syncing_attribute_) {
        String value = IsTextField() ? single_line(it->second.Get<String>()) : it->second.Get<String>();
        const int max_length = GetAttribute<int>("maxlength", -1);
        // maxlength counts characters, not bytes. For example, maxlength 2 on "aéb" keeps
        // byte_of_char = 3 bytes, which is "aé".
        if (IsTextField() && max_length >= 0)
            value.resize(byte_of_char(value, size_t(max_length)));
        value_ = value;
        caret_ = anchor_ = value_.size();
        text_scroll_ = 0;
        DirtyLayout();
    }
}

void ElementFormControlInput::Select()
{
    anchor_ = 0;
    caret_ = value_.size();
    DirtyLayout();
}

void ElementFormControlInput::SetSelectionRange(int selection_start, int selection_end)
{
    // Character indices become byte offsets. Negative values clamp to 0, an end before the start
    // becomes the start, and indices past the end clamp to the text size.
    const size_t start = byte_of_char(value_, size_t(std::max(0, selection_start)));
    const size_t end = byte_of_char(value_, size_t(std::max(0, std::max(selection_start, selection_end))));
    anchor_ = start;
    caret_ = end;
    KeepCaretVisible();
    DirtyLayout();
}

void ElementFormControlInput::GetSelection(int* selection_start, int* selection_end, String* selected_text) const
{
    // The selection may run backwards, with the caret before the anchor, so it is put in order
    // first. The results are character indices, and each output pointer may be null.
    const size_t begin = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
    if (selection_start)
        *selection_start = int(count_chars(value_, 0, begin));
    if (selection_end)
        *selection_end = int(count_chars(value_, 0, end));
    if (selected_text)
        *selected_text = value_.substr(begin, end - begin);
}

String ElementFormControlInput::DisplayText() const
{
    if (!IsPassword())
        return value_;
    String out;
    // One mask glyph per character, not per byte, so a password's visible length matches its
    // character count.
    for (size_t n = count_chars(value_, 0, value_.size()); n > 0; --n)
        out += kBullet;
    return out;
}

float ElementFormControlInput::TextWidth(size_t byte_end) const
{
    const Style::ComputedValues& cv = GetComputedValues();
    if (!cv.font_face || byte_end == 0)
        return 0;
    const String display = DisplayText();
    // For a password, a value byte offset maps to a display offset of 3 bytes per character.
    // Example: value "aé" with byte_end 3 is 2 characters, which is 6 display bytes.
    const size_t display_end = IsPassword()
        ? count_chars(value_, 0, byte_end) * 3
        : byte_end;
    return cv.font_face->Shape(display.substr(0, display_end), cv.letter_spacing, nullptr);
}

size_t ElementFormControlInput::ByteAtX(float x) const
{
    // The character boundary nearest to x.
    size_t best = 0;
    float best_x = 0;
    // A linear scan that stops at the first boundary whose midpoint with the previous one lies
    // beyond x. Example: with boundary widths 0, 8 and 16 and x = 11, the midpoint 4 is passed, so
    // best becomes 1; x is below 12, so the result is 1. Each step measures a whole prefix, so the
    // cost grows with the square of the length.
    while (best < value_.size()) {
        const size_t next = next_char(value_, best);
        const float next_x = TextWidth(next);
        if (x < (best_x + next_x) / 2)
            break;
        best = next;
        best_x = next_x;
    }
    return best;
}

void ElementFormControlInput::KeepCaretVisible()
{
    // Scrolls only as far as needed. Example: width 100, scroll 0 and caret at 130 gives a scroll
    // of 30. A caret left of the view scrolls back to it, and the scroll never goes below 0.
    const float caret_x = TextWidth(caret_);
    const float width = box_.GetSize(BoxArea::Content).x;
    if (caret_x - text_scroll_ > width)
        text_scroll_ = caret_x - width;
    if (caret_x < text_scroll_)
        text_scroll_ = caret_x;
    text_scroll_ = std::max(0.f, text_scroll_);
}

void ElementFormControlInput::MoveCaret(size_t position, bool extend)
{
    // The position is clamped to the text end. With extend, the anchor stays put and the selection
    // grows or shrinks.
    caret_ = std::min(position, value_.size());
    if (!extend)
        anchor_ = caret_;
    KeepCaretVisible();
    DirtyLayout();
}

void ElementFormControlInput::ReplaceSelection(const String& text)
{
    const size_t begin = std::min(anchor_, caret_), end = std::max(anchor_, caret_);
    String insert = single_line(text);
    const int max_length = GetAttribute<int>("maxlength", -1);
    if (max_length >= 0) {
        // The room left is maxlength minus the characters that survive removing the selection.
        // Example: maxlength 5 with 4 characters, 1 of them selected, keeps 3, so at most 2
        // characters are inserted.
        const size_t kept = count_chars(value_, 0, value_.size()) - count_chars(value_, begin, end);
        const size_t room = kept >= size_t(max_length) ? 0 : size_t(max_length) - kept;
        insert.resize(byte_of_char(insert, room));
    }
    // Nothing to insert and nothing selected means no change and no event. Backspace at offset 0
    // ends here, because previous_char(0) is 0.
    if (insert.empty() && begin == end)
        return;
    value_.replace(begin, end - begin, insert);
    caret_ = anchor_ = begin + insert.size();
    // Set around the attribute write so OnAttributeChange does not treat the field's own edit as
    // an outside value.
    syncing_attribute_ = true;
    SetAttribute("value", value_);
    syncing_attribute_ = false;
    KeepCaretVisible();
    DirtyLayout();
    // A change event follows every edit that altered the text.
    DispatchEvent(EventId::Change, {{"value", Variant(value_)}});
}

bool ElementFormControlInput::HandleKey(int key, int modifiers)
{
    const bool shift = modifiers & Input::KM_SHIFT, ctrl = modifiers & Input::KM_CTRL;
    const bool password = IsPassword();
    const bool has_selection = anchor_ != caret_;
    // Skips spaces leftward, then non-spaces, landing at the start of a word. Only ' ' counts as a
    // separator.
    auto word_left = [&](size_t i) {
        while (i > 0 && is_space_at(value_, previous_char(value_, i)))
            i = previous_char(value_, i);
        while (i > 0 && !is_space_at(value_, previous_char(value_, i)))
            i = previous_char(value_, i);
        return i;
    };
    // Skips the rest of the current word, then the spaces after it, landing at the start of the
    // next word.
    auto word_right = [&](size_t i) {
        while (i < value_.size() && !is_space_at(value_, i))
            i = next_char(value_, i);
        while (i < value_.size() && is_space_at(value_, i))
            i = next_char(value_, i);
        return i;
    };
    switch (key) {
    case Input::KI_LEFT:
        // Without Shift, an existing selection collapses to its left edge instead of moving the
        // caret.
        if (has_selection && !shift)
            MoveCaret(std::min(anchor_, caret_), false);
        else
            MoveCaret(ctrl ? word_left(caret_) : previous_char(value_, caret_), shift);
        return true;
    case Input::KI_RIGHT:
        if (has_selection && !shift)
            MoveCaret(std::max(anchor_, caret_), false);
        else
            MoveCaret(ctrl ? word_right(caret_) : next_char(value_, caret_), shift);
        return true;
    case Input::KI_HOME: MoveCaret(0, shift); return true;
    case Input::KI_END: MoveCaret(value_.size(), shift); return true;
    case Input::KI_BACK:
        // With no selection, the text to delete becomes a selection from the new anchor to the
        // caret. ReplaceSelection("") then removes it, syncs the attribute and sends change.
        if (!has_selection)
            anchor_ = ctrl ? word_left(caret_) : previous_char(value_, caret_);
        ReplaceSelection("");
        return true;
    case Input::KI_DELETE:
        if (!has_selection)
            anchor_ = ctrl ? word_right(caret_) : next_char(value_, caret_);
        ReplaceSelection("");
        return true;
    case Input::KI_SPACE: return true; // the space itself arrives as text input
    default: break;
    }
    // Other keys without Ctrl return false, so the keydown keeps propagating.
    if (!ctrl)
        return false;
    String selected;
    GetSelection(nullptr, nullptr, &selected);
    switch (key) {
    // Select all: anchor at 0 and caret at the end.
    case Input::KI_A: anchor_ = 0; MoveCaret(value_.size(), true); return true;
    // A password never leaves the field through the clipboard.
    case Input::KI_C:
        if (!password && has_selection)
            system_interface()->SetClipboardText(selected);
        return true;
    case Input::KI_X:
        if (!password && has_selection) {
            system_interface()->SetClipboardText(selected);
            ReplaceSelection("");
        }
        return true;
    // A paste goes through ReplaceSelection, so line breaks become spaces and maxlength applies.
    // Pasting into a password field is allowed.
    case Input::KI_V: {
        String text;
        system_interface()->GetClipboardText(text);
        ReplaceSelection(text);
        return true;
    }
    default: return false;
    }
}

void ElementFormControlInput::ProcessDefaultAction(Event& event)
{
    ElementFormControl::ProcessDefaultAction(event);
    // Only events whose target is the input itself are handled, and a disabled input ignores all
    // of them.
    if (event.GetTargetElement() != this || IsDisabled())
        return;
    const String type = GetAttribute<String>("type", "text");
    if (!IsTextField()) {
        // A checkbox toggles. A radio only turns on, so clicking one that is already checked
        // returns without a change event.
        if (event == EventId::Click && (type == "checkbox" || type == "radio")) {
            if (type == "checkbox" && HasAttribute("checked"))
                RemoveAttribute("checked");
            else if (!HasAttribute("checked")) {
                if (type == "radio" && GetOwnerDocument()) {
                    ElementList radios;
                    // Every other radio in the document with the same name attribute is unchecked.
                    // Radios with no name share the empty name and form one group.
                    GetOwnerDocument()->QuerySelectorAll(radios, "input[type=radio]");
                    for (Element* radio : radios)
                        if (radio != this && radio->GetAttribute<String>("name", "") == GetName())
                            radio->RemoveAttribute("checked");
                }
                SetAttribute("checked", String());
            } else
                return;
            // The change event carries the value attribute, defaulting to "on", and the new
            // checked state.
            DispatchEvent(EventId::Change, {{"value", Variant(GetAttribute<String>("value", "on"))},
                                               {"checked", Variant(HasAttribute("checked"))}});
        }
        return;
    }
    switch (event.GetId()) {
    case EventId::Keydown: {
        // Modifier flags are rebuilt from the event's ctrl_key and shift_key parameters.
        const int key = event.GetParameter<int>("key_identifier", 0);
        int modifiers = 0;
        modifiers |= event.GetParameter<int>("ctrl_key", 0) ? Input::KM_CTRL : 0;
        modifiers |= event.GetParameter<int>("shift_key", 0) ? Input::KM_SHIFT : 0;
        // Keys the field uses do not also move focus.
        if (HandleKey(key, modifiers))
            event.StopPropagation();
        break;
    }
    case EventId::Textinput:
        // Typed text replaces the selection, and the event goes no further.
        ReplaceSelection(event.GetParameter<String>("text", ""));
        event.StopPropagation();
        break;
    case EventId::Mousedown: {
        // Only the primary button moves the caret. Shift extends the selection from the anchor.
        if (event.GetParameter<int>("button", 0) != 0)
            break;
        MoveCaret(ByteAtMouse(event.GetParameter<float>("mouse_x", 0)), event.GetParameter<int>("shift_key", 0) != 0);
        break;
    }
    case EventId::Focus: {
        // The on-screen keyboard is placed at the caret's absolute position, with the field's line
        // height.
        const Vector2f caret = GetAbsoluteOffset(BoxArea::Content) + Vector2f{TextWidth(caret_) - text_scroll_, 0.f};
        system_interface()->ActivateKeyboard(caret, GetComputedValues().line_height.value);
        DirtyLayout();
        break;
    }
    case EventId::Blur:
        system_interface()->DeactivateKeyboard();
        DirtyLayout();
        break;
    default: break;
    }
}

bool ElementFormControlInput::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    const Style::ComputedValues& cv = GetComputedValues();
    const FontFace* face = cv.font_face;
    // Without a font face, the line height falls back to 1.2 times the font size.
    const float line = face ? face->GetLineHeight() : cv.font_size * 1.2f;
    if (!IsTextField()) {
        // A checkbox or radio is a square one font-size wide, with ratio 1.
        dimensions = {cv.font_size, cv.font_size};
        ratio = 1;
        return true;
    }
    // The size attribute is at least 1. The width is size times the width of "0". For example, 20
    // × 8 px gives 160, and ratio 0 leaves the aspect free.
    const int size = std::max(1, GetAttribute<int>("size", kDefaultSize));
    const float char_width = face ? face->Shape("0", cv.letter_spacing, nullptr) : cv.font_size * 0.5f;
    dimensions = {float(size) * char_width, line};
    ratio = 0;
    return true;
}

void ElementFormControlInput::OnRenderContent(ElementPainter& painter)
{
    const Style::ComputedValues& cv = GetComputedValues();
    if (!IsTextField() || !cv.font_face)
        return;
    const FontFace* face = cv.font_face;
    const Vector2f content_pos = box_.GetPosition(BoxArea::Content);
    const Vector2f content_size = box_.GetSize(BoxArea::Content);
    // Centers the ascent plus descent in the content box. Example: height 20, ascent 12 and
    // descent 4 give a top gap of (20 − 16) / 2 = 2, so the baseline is at 2 + 12 = 14.
    const float baseline = content_pos.y + (content_size.y - (face->GetAscent() + face->GetDescent())) / 2 + face->GetAscent();
    const Vector2f origin = painter.GetOrigin();

    // Character boundaries and their x positions; only whole characters inside the field are drawn.
    Vector<size_t> bounds{0};
    while (bounds.back() < value_.size())
        bounds.push_back(next_char(value_, bounds.back()));
    Vector<float> xs;
    for (size_t b : bounds)
        xs.push_back(TextWidth(b) - text_scroll_);
    // Half a pixel of tolerance, so a character ending exactly at the edge is still drawn.
    const float right = content_size.x + 0.5f;

    const bool focused = IsPseudoClassSet("focus");
    if (focused && anchor_ != caret_) {
        // The selection highlight is clipped to the content box and uses the text colour at one
        // third of its alpha.
        const float x0 = std::max(0.f, TextWidth(std::min(anchor_, caret_)) - text_scroll_);
        const float x1 = std::min(content_size.x, TextWidth(std::max(anchor_, caret_)) - text_scroll_);
        if (x1 > x0) {
            Colourb highlight = cv.color;
            highlight.alpha = byte(highlight.alpha / 3);
            painter.AddRectangle(Rectanglef::FromPositionSize(origin + content_pos + Vector2f{x0, 0.f}, {x1 - x0, content_size.y}),
                highlight, cv.opacity);
        }
    }

    size_t first = 0, last = 0;
    // first is the first boundary not left of the view, and last is the last boundary not past its
    // right edge. The text between them is drawn.
    while (first < xs.size() && xs[first] < -0.5f)
        ++first;
    for (size_t k = first; k < xs.size() && xs[k] <= right; ++k)
        last = k;
    // last > first means at least one whole character is visible.
    if (last > first) {
        const String display = DisplayText();
        const bool password = IsPassword();
        // Boundary index k is k characters in. A password maps it to 3k display bytes, and other
        // text uses the byte offset itself.
        const size_t d0 = password ? first * 3 : bounds[first], d1 = password ? last * 3 : bounds[last];
        const TextLine line{display.substr(d0, d1 - d0), Vector2f{content_pos.x + xs[first], baseline}, xs[last] - xs[first]};
        painter.AddText(face, {line}, cv.letter_spacing, cv.color, cv.opacity);
    }

    if (focused) {
        // A 1-pixel caret is drawn whenever the field is focused, even while text is selected.
        const float caret_x = TextWidth(caret_) - text_scroll_;
        painter.AddRectangle(Rectanglef::FromPositionSize(origin + content_pos + Vector2f{caret_x, 0.f}, {1.f, content_size.y}),
            cv.color, cv.opacity);
    }
}

} // namespace Rml
