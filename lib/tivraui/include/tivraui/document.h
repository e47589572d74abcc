// The root element of every context: wraps the context's library document and moves focus with the
// arrow keys through the navigation containers that elements declare.
#pragma once

#include "rmlite/ElementDocument.h"
#include "tivraui/element.h"

namespace tivraui {

class Document : public Element {
public:
    Document(ResourceId id, Rml::ElementDocument* document);
    ~Document() override;

    bool handle_navigation_key(Rml::Event& event) override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Document"; }

    // Records the focused element at the next update pass, when the library has applied the change.
    void request_focus_record();
    void on_element_hovered(Element* element);
    void forget_element(const Element* element);
    Element* get_last_focused_element() const { return last_focused_element; }
    Element* get_last_hovered_element() const { return last_hovered_element; }

private:
    Element* last_focused_element = nullptr;
    Element* last_hovered_element = nullptr;
    bool focus_record_pending = false;
};

// The next focusable library element in tab order after current, wrapping around the document.
Rml::Element* find_next_focusable(Rml::Element* current, bool forward);

} // namespace tivraui
