// A numeric slider: a value label and a bar with a round handle, moved by clicks, drags and the
// left and right keys. Only the user's changes reach the value-changed callbacks.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Clickable;
class Label;

enum class SliderType : int32_t { Double, Percent, Integer };

class Slider : public Element {
public:
    Slider(ResourceId id, Element* parent, SliderType type);
    void process_event(const Event& event) override;
    InputValue get_input_value() const override { return value; }
    void set_input_value(const InputValue& input) override;
    std::string_view get_type_name() const override { return "Slider"; }

    void set_value(double new_value) { set_value_internal(new_value, false, false); }
    double get_value() const { return value; }
    double get_min_value() const { return min_value; }
    double get_max_value() const { return max_value; }
    double get_step_value() const { return step_value; }
    int get_precision() const { return precision; }
    void set_min_value(double v) { min_value = v; }
    void set_max_value(double v) { max_value = v; }
    void set_step_value(double v) { step_value = v; }
    void set_precision(int p) { precision = p; }
    void add_value_changed_callback(std::function<void(double)> callback);
    void set_focus_callback(std::function<void(bool)> callback);
    // The label's text for the current value.
    std::string format_value() const;
    // Where the circle sits, in percent of the track.
    float circle_position() const;
    // The value for a window x position over the bar, as a click there would set it (before rounding).
    void set_value_from_x(float x);

private:
    void set_value_internal(double x, bool force, bool notify);
    void step(bool increase);
    void update_circle_position();

    SliderType type;
    Label* value_label = nullptr;
    Clickable* bar = nullptr;
    Clickable* track = nullptr;
    Clickable* circle = nullptr;
    double value = 50.0, min_value = 0.0, max_value = 100.0, step_value = 0.0;
    int precision = 0;
    std::vector<std::function<void(double)>> value_changed_callbacks;
    std::function<void(bool)> focus_callback;
};

} // namespace tivraui
