// The two-state switch: a rounded track whose knob slides right when checked, and its variant with an
// icon at each end of the track.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class FocusBorder;
class PseudoBorder;
class Svg;

// Sizes in dp.
struct ToggleSize {
    float width, height, knob_width, knob_height, knob_inset;
};

// Theme colour indices of one state.
struct ToggleColors {
    uint32_t border, highlight, knob, disabled_knob;
};

class Toggle : public Element {
public:
    Toggle(ResourceId id, Element* parent, bool large);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Toggle"; }

    virtual const ToggleColors& get_unchecked_colors() const;
    virtual const ToggleColors& get_checked_colors() const;
    virtual void set_checked(bool checked, bool animate, bool force, bool notify);
    // Shows a state without animating or calling back.
    void set_checked(bool checked) { set_checked(checked, false, false, false); }
    bool is_checked() const { return checked; }
    // Runs with the new state after each change the user makes.
    void add_checked_callback(std::function<void(bool)> callback);

    const ToggleSize& size() const;
    // The knob's left offset in dp.
    float knob_position() const { return knob_pos; }
    float target_knob_position() const;

protected:
    void apply_colors(bool for_checked);

private:
    // One style of each part (the toggle, its border, its knob) for every state combination.
    struct PartStyles {
        Style hover{kNullResource}, focus{kNullResource}, disabled{kNullResource}, checked{kNullResource};
        Style checked_hover{kNullResource}, checked_focus{kNullResource}, checked_disabled{kNullResource};
    };
    static void register_styles(Element& part, PartStyles& styles);
    void set_state(std::string_view state, bool on);
    void step_animation();

    Element* knob = nullptr;
    PseudoBorder* border = nullptr;
    FocusBorder* focus_border = nullptr;
    float knob_pos = 0;
    int64_t last_update_time = 0;
    std::vector<std::function<void(bool)>> checked_callbacks;
    PartStyles own_styles, border_styles, knob_styles;
    bool checked = false;
    bool large;
};

// A toggle between two choices, with the first choice's icon at the left end and the second's at the
// right; the icon under the knob shows at full opacity.
class IconToggle : public Toggle {
public:
    IconToggle(ResourceId id, Element* parent, std::string_view first_icon, std::string_view second_icon, bool large);
    std::string_view get_type_name() const override { return "IconToggle"; }
    const ToggleColors& get_unchecked_colors() const override;
    using Toggle::set_checked;
    void set_checked(bool checked, bool animate, bool force, bool notify) override;

private:
    void show_icons();

    Svg* first_icon = nullptr;
    Svg* second_icon = nullptr;
};

} // namespace tivraui
