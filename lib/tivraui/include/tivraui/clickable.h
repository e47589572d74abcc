// An invisible hit area that turns pointer input into callbacks with the pointer's position.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Clickable : public Element {
public:
    Clickable(ResourceId id, Element* parent, bool draggable);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Clickable"; }

    void add_clicked_callback(std::function<void(float x, float y)> callback);
    // Runs when the primary button goes down.
    void add_pressed_callback(std::function<void(float x, float y)> callback);
    void add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback);

private:
    std::vector<std::function<void(float, float)>> clicked_callbacks;
    std::vector<std::function<void(float, float)>> pressed_callbacks;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks;
};

} // namespace tivraui
