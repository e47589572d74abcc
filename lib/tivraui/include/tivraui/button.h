// Buttons with a focus ring and colour schemes, SVG icons and the pulsing focus colour.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"
#include "tivraui/layout.h"

namespace tivraui {

class Label;
class Svg;

enum class ButtonStyle : uint32_t { Primary, Secondary, Tertiary, Success, Warning, Danger, Basic };

// What text and icon buttons share: a colour scheme painted on the element and its state styles,
// and the callbacks a click runs while the button is enabled.
class ButtonBase : public Element {
public:
    void add_pressed_callback(std::function<void()> callback);
    ButtonStyle get_style() const { return style; }

protected:
    ButtonBase(ResourceId id, Element* parent, ButtonStyle style);
    // Paints the scheme of the style; false for a style without one (the colours then stay).
    bool paint_scheme(ButtonStyle new_style, bool disabled_states);
    // A focusable flex box of a fixed height with rounded ends, dim text and the state styles' looks.
    void set_round_look(float height);
    void register_state_styles();
    void press();

    ButtonStyle style;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource}, hover_disabled_style{kNullResource};

private:
    std::vector<std::function<void()>> pressed_callbacks;
};

class Button : public ButtonBase {
public:
    Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle style, int32_t height);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Button"; }
    void set_text(std::string_view text) override;
    void set_style(ButtonStyle style);

private:
    int32_t height;
    Label* label = nullptr;
};

// A circular button that shows one SVG icon.
class IconButton : public ButtonBase {
public:
    IconButton(ResourceId id, Element* parent, const std::string& svg_source, ButtonStyle style, int32_t size);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "IconButton"; }
    void set_style(ButtonStyle style);

private:
    int32_t size;
    Svg* icon = nullptr;
};

class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "Svg"; }
};

// The look of an enabled or disabled control: the "disabled" state, the pointer cursor and focusability.
void show_enabled_state(Element& element, bool enabled);

Color lerp_color(Color a, Color b, float t);
// Secondary-light at the start of each period, Secondary at its middle.
Color get_pulse_color(uint32_t period_ms);

} // namespace tivraui
