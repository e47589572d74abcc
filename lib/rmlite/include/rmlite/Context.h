#pragma once
#include "ElementDocument.h"
#include "Input.h"

namespace Rml {

class RenderInterface;
class ElementPainter;

class Context {
public:
    Context(const String& name, RenderInterface* render_interface);
    ~Context();

    const String& GetName() const { return name_; }
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    // Pixels per dp; re-resolves dp lengths and lays out again.
    void SetDensityIndependentPixelRatio(float dp_ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }

    // Styles, layout and deferred unloads.
    bool Update();
    // Draws every visible document through the render interface.
    bool Render();

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& document_rml,
        const String& source_url = "[document from memory]");
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();
    int GetNumDocuments() const;
    ElementDocument* GetDocument(int index);
    ElementDocument* GetDocument(const String& id);
    Element* GetRootElement() { return root_.get(); }
    RenderInterface* GetRenderInterface() const { return render_interface_; }

    Element* GetFocusElement() const { return focus_; }
    Element* GetHoverElement() const { return hover_; }
    // The topmost element under a point that takes pointer events, or null.
    Element* GetElementAtPoint(Vector2f point);
    Vector2i GetMousePosition() const { return mouse_position_; }
    // Listens on the root element, above every document.
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);

    // Key, text and wheel input: true when no listener stopped the event.
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessTextInput(Character character);
    bool ProcessTextInput(char character);
    bool ProcessTextInput(const String& string);
    // Mouse input: true when the mouse is not interacting with any element (nothing hovered or pressed).
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    // Negative is up.
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    // +x right, +y down, in lines.
    bool ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool IsMouseInteracting() const;

    // Internal: moves focus; false when the element refuses it.
    bool OnFocusChange(Element* element, bool focus_visible);
    // Internal: an element leaves the tree; drops every reference into its subtree.
    void OnElementDetach(Element* element);

private:
    friend class ElementDocument;
    ElementDocument* AddDocument(ElementPtr element, const String& source_url);
    void ReleaseUnloadedDocuments();
    static void notify_dp_ratio_change(Element* element);
    Vector<ElementDocument*> DocumentsInStackOrder();
    void UpdateHoverChain(int key_modifier_state);
    void BeginDrag(int key_modifier_state);
    void EndDrag(int key_modifier_state);
    void CreateDragClone();
    void MoveDragClone();
    void ReleaseDragClone();
    Dictionary MouseParameters(int key_modifier_state) const;
    bool Navigate(Input::KeyIdentifier key, int key_modifier_state);
    Element* FindNavigationTarget(Element* from, Input::KeyIdentifier key);
    static Element* HitTest(Element* element, Vector2f point, const Element* excluded);
    // Moves a chain to start at element: clears and sets the pseudo-class, then sends out_event to each element
    // that left and in_event to each that entered (innermost first).
    void ChangeChain(Vector<Element*>& chain, Element* element, const char* pseudo_class, EventId out_event,
        EventId in_event, const Dictionary& parameters);
    // Sends an event to each element in turn; elements removed meanwhile are skipped.
    void SendToEach(Vector<Element*> elements, EventId id, const Dictionary& parameters);

    String name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.f;
    RenderInterface* render_interface_;
    ElementPtr root_;
    Vector<ElementPtr> unloaded_;
    UniquePtr<ElementPainter> painter_;

    // Input state. Chains run from the element outwards to its document.
    Element* focus_ = nullptr;
    Element* hover_ = nullptr;
    Element* active_ = nullptr;
    Vector<Element*> hover_chain_;
    Vector<Element*> focus_chain_;
    Vector<Element*> active_chain_;
    Vector2i mouse_position_;
    bool mouse_inside_ = false;
    bool focus_visible_ = false;
    // Dragging: the element whose drag property applies, whether it started, and the drop target under it.
    Element* drag_ = nullptr;
    bool drag_started_ = false;
    Element* drag_hover_ = nullptr;
    // With drag: clone, a copy of the dragged element (with :drag) that follows the cursor; offset from it.
    Element* drag_clone_ = nullptr;
    Vector2f drag_clone_offset_;
    Vector2i press_position_;
    Vector<Element*> drag_hover_chain_;
    // Elements still waiting for an event from SendToEach (nested sends stack up).
    Vector<Vector<Element*>*> pending_sends_;
    Element* last_click_ = nullptr;
    double last_click_time_ = -1;
    bool double_clicked_ = false;
};

} // namespace Rml
