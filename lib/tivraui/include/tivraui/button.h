// Buttons with a focus ring and colour schemes, SVG icons, the pulsing focus colour and the outline
// elements that draw rings around their parent.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Label;
class Svg;

enum class ButtonStyle : uint32_t { Primary, Secondary, Tertiary, Success, Warning, Danger, Basic };

class Button : public Element {
public:
    Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle style, int32_t height);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Button"; }
    void set_text(std::string_view text) override;
    void set_style(ButtonStyle style);
    void add_pressed_callback(std::function<void()> callback);
    ButtonStyle get_style() const { return style; }

private:
    ButtonStyle style;
    int32_t height;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource}, hover_disabled_style{kNullResource};
    std::vector<std::function<void()>> pressed_callbacks;
    Label* label = nullptr;
};

// A circular button that shows one SVG icon.
class IconButton : public Element {
public:
    IconButton(ResourceId id, Element* parent, const std::string& svg_source, ButtonStyle style, int32_t size);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "IconButton"; }
    void set_style(ButtonStyle style);
    void add_pressed_callback(std::function<void()> callback);

private:
    ButtonStyle style;
    int32_t size;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource}, hover_disabled_style{kNullResource};
    std::vector<std::function<void()>> pressed_callbacks;
    Svg* icon = nullptr;
};

class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "Svg"; }
};

// An outline inside or around its parent; draws no colour of its own.
class PseudoBorder : public Element {
public:
    PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float offset);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

// A ring around its parent that pulses while the parent has the "focus" state.
class FocusBorder : public PseudoBorder {
public:
    FocusBorder(ResourceId id, Element* parent, bool wide);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "FocusBorder"; }

private:
    Element* owner;
};

Color lerp_color(Color a, Color b, float t);
// Secondary-light at the start of each period, Secondary at its middle.
Color get_pulse_color(uint32_t period_ms);

} // namespace tivraui
