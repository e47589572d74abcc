// A one-line text field, shown or masked, and a plain inline text span.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class TextInput : public Element {
public:
    TextInput(ResourceId id, Element* parent, bool text_visible);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "TextInput"; }
    // Shows the text without calling the text-changed callbacks.
    void set_text(std::string_view text) override;
    const std::string& get_text() const { return text; }
    void add_text_changed_callback(std::function<void(const std::string&)> callback);
    void set_focus_callback(std::function<void(bool)> callback);

private:
    std::string text;
    std::vector<std::function<void(const std::string&)>> text_changed_callbacks;
    std::function<void(bool)> focus_callback;
    Style focus_style{kNullResource};
};

class Span : public Element {
public:
    Span(ResourceId id, Element* parent);
    Span(ResourceId id, Element* parent, std::string_view text);
    std::string_view get_type_name() const override { return "Span"; }
};

} // namespace tivraui
