#pragma once
// A node of a document: tree, attributes, classes, style and the results of layout.

#include <functional>
#include "Box.h"
#include "Event.h"
#include "ComputedValues.h"
#include "ID.h"
#include "PropertyDictionary.h"
#include "Variant.h"

namespace Rml {

class Context;
class Element;
class ElementDocument;
class ElementInstancer;
class FontFace;
struct StyleRule;
class LayoutEngine;
class ElementPainter;
class ElementScroll;

enum class ScrollAlignment { Start, Center, End, Nearest };
enum class ScrollBehavior { Auto, Smooth, Instant };
enum class ScrollParentage { All, Closest };
struct ScrollIntoViewOptions {
    ScrollIntoViewOptions(ScrollAlignment vertical = ScrollAlignment::Start,
        ScrollAlignment horizontal = ScrollAlignment::Nearest, ScrollBehavior behavior = ScrollBehavior::Instant,
        ScrollParentage parentage = ScrollParentage::All)
        : vertical(vertical), horizontal(horizontal), behavior(behavior), parentage(parentage)
    {}
    ScrollAlignment vertical;
    ScrollAlignment horizontal;
    ScrollBehavior behavior;
    ScrollParentage parentage;
};

// Returns the element to the instancer that made it.
struct ElementDeleter {
    void operator()(Element* element) const;
};
using ElementPtr = std::unique_ptr<Element, ElementDeleter>;
using ElementList = Vector<Element*>;

// One laid-out line of a text node, relative to the text element's offset.
struct TextLine {
    String text;
    Vector2f position; // left end of the baseline
    float width = 0;
};

class Element {
public:
    explicit Element(const String& tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Tree. The parent owns its children; AppendChild/InsertBefore take ownership.
    Element* AppendChild(ElementPtr element, bool dom_element = true);
    Element* InsertBefore(ElementPtr element, Element* adjacent_element);
    ElementPtr ReplaceChild(ElementPtr inserted_element, Element* replaced_element);
    ElementPtr RemoveChild(Element* element);
    bool HasChildNodes() const { return !children_.empty(); }
    Element* GetParentNode() const { return parent_; }
    Element* GetChild(int index) const;
    int GetNumChildren(bool include_non_dom_elements = false) const;
    Element* GetFirstChild() const { return GetChild(0); }
    Element* GetLastChild() const { return GetChild(GetNumChildren() - 1); }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    ElementDocument* GetOwnerDocument() const;
    Context* GetContext() const;
    bool Contains(const Element* element) const;

    Element* GetElementById(const String& id);
    void GetElementsByTagName(ElementList& elements, const String& tag);
    void GetElementsByClassName(ElementList& elements, const String& class_name);
    Element* QuerySelector(const String& selector);
    void QuerySelectorAll(ElementList& elements, const String& selector);
    bool Matches(const String& selector);
    Element* Closest(const String& selectors);

    // Attributes.
    template <typename T> void SetAttribute(const String& name, const T& value)
    {
        SetAttributeVariant(name, Variant(value));
    }
    Variant* GetAttribute(const String& name);
    const Variant* GetAttribute(const String& name) const;
    template <typename T> T GetAttribute(const String& name, const T& default_value) const
    {
        const Variant* v = GetAttribute(name);
        return v ? v->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String& name) const;
    void RemoveAttribute(const String& name);
    void SetAttributes(const ElementAttributes& attributes);
    const ElementAttributes& GetAttributes() const { return attributes_; }
    int GetNumAttributes() const { return int(attributes_.size()); }

    // Content as RML.
    virtual void SetInnerRML(const String& rml);
    String GetInnerRML() const;

    // Identity.
    void SetId(const String& id);
    const String& GetId() const { return id_; }
    const String& GetTagName() const { return tag_; }
    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    void SetClassNames(const String& class_names);
    String GetClassNames() const;
    const StringList& GetClassList() const { return classes_; }
    void SetPseudoClass(const String& pseudo_class, bool activate);
    bool IsPseudoClassSet(const String& pseudo_class) const;
    const StringList& GetActivePseudoClasses() const { return pseudo_classes_; }

    // Style. Local properties beat every style-sheet rule.
    bool SetProperty(const String& name, const String& value);
    bool SetProperty(PropertyId id, const Property& property);
    void RemoveProperty(const String& name);
    void RemoveProperty(PropertyId id);
    const Property* GetProperty(const String& name);
    const Property* GetProperty(PropertyId id);
    template <typename T> T GetProperty(const String& name)
    {
        const Property* p = GetProperty(name);
        return p ? p->Get<T>() : T();
    }
    const Property* GetLocalProperty(const String& name);
    const Property* GetLocalProperty(PropertyId id);
    const PropertyDictionary& GetLocalStyleProperties() const { return local_properties_; }
    // Computed values as of the last update.
    const Style::ComputedValues& GetComputedValues() const { return computed_; }
    // A length in pixels for this element (em from its font size, dp from the context).
    float ResolveLength(NumericValue value) const;
    float ResolveNumericValue(NumericValue value, float base_value) const;
    float GetDpRatio() const;

    // Geometry from the last layout.
    const Box& GetBox();
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content);
    Vector2f GetRelativeOffset(BoxArea area = BoxArea::Content);
    Element* GetOffsetParent();
    float GetOffsetLeft();
    float GetOffsetTop();
    float GetOffsetWidth();
    float GetOffsetHeight();
    float GetClientLeft();
    float GetClientTop();
    float GetClientWidth();
    float GetClientHeight();
    float GetScrollLeft();
    float GetScrollTop();
    float GetScrollWidth();
    float GetScrollHeight();
    void SetScrollLeft(float scroll_left);
    void SetScrollTop(float scroll_top);
    void ScrollTo(Vector2f offset);
    // Visible by its computed visibility (and display), optionally also every ancestor's.
    bool IsVisible(bool include_ancestors = false) const;
    float GetZIndex() const;

    // Events. Listeners are not owned; they hear OnDetach when removed or when the element is destroyed.
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    // True when no listener stopped the event.
    bool DispatchEvent(const String& type, const Dictionary& parameters);
    bool DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles = true);
    bool DispatchEvent(EventId id, const Dictionary& parameters);

    // Focus; false when this element cannot take it (focus: none, disabled, hidden, not in a context).
    bool Focus(bool focus_visible = false);
    void Blur();
    // A click from the program, as the primary button would make it.
    void Click();
    // Scrolls the scrolling ancestors so this element's border box comes into view (scrolling is instant).
    void ScrollIntoView(ScrollIntoViewOptions options);
    void ScrollIntoView(bool align_with_top = true);

    // Size a replaced element wants; false when it has none.
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio);

    // Internal: the document-wide style sheet changed or a rule input changed.
    void DirtyDefinition(bool include_children = true);
    void DirtyLayout();
    // Internal: brings style up to date (this element, then the subtree).
    void UpdateStyle(bool parent_changed = false);

protected:
    virtual void OnAttributeChange(const ElementAttributes& changed_attributes);
    // Behaviour of the element itself after listeners heard an event (in the type's default-action phase).
    virtual void ProcessDefaultAction(Event& event);
    virtual void OnChildAdd(Element* child);
    virtual void OnChildRemove(Element* child);
    virtual void OnLayout();
    virtual void OnDpRatioChange();
    // Serialises this element for GetInnerRML.
    virtual void GetRML(String& content) const;
    // Extra drawing after background and border (images, text).
    virtual void OnRenderContent(ElementPainter& painter);

private:
    friend class ElementDocument;
    friend class Context;
    friend class LayoutEngine;
    friend class ElementPainter;
    friend class Factory;
    friend struct ElementDeleter;
    friend class ElementScroll;

    struct ListenerEntry {
        EventId id;
        EventListener* listener;
        bool in_capture_phase;
        bool from_attribute;
    };
    bool DispatchEvent(const EventSpecification& event_type, const Dictionary& parameters, bool interruptible, bool bubbles);
    void CallListeners(Event& event, EventPhase phase);
    void SetEventAttribute(const String& name, const Variant& value);
    void DetachAllListeners();

    void SetAttributeVariant(const String& name, Variant value);
    void SetParent(Element* parent);
    void SetOwnerDocument(ElementDocument* document);
    void DirtyComputed();
    void MarkAncestorsStyleDirty();
    void DirtySiblingDependentStyle();
    void RecomputeMatches();
    const Property* ResolveProperty(PropertyId id);
    void ComputeValues();
    Vector2f GetAbsoluteBorderOrigin();
    void ClampScroll();

    String tag_;
    String id_;
    StringList classes_;
    StringList pseudo_classes_;
    ElementAttributes attributes_;
    PropertyDictionary local_properties_;

    Element* parent_ = nullptr;
    ElementDocument* owner_document_ = nullptr;
    Vector<ElementPtr> children_;
    int num_non_dom_children_ = 0;
    ElementInstancer* instancer_ = nullptr;
    Vector<ListenerEntry> listeners_;
    // Expires when the element is destroyed, so a dispatch can skip elements its listeners destroyed.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);

    // Style state.
    bool definition_dirty_ = true;
    bool computed_dirty_ = true;
    bool child_style_dirty_ = true; // some descendant needs a style update
    Vector<const StyleRule*> matched_rules_;
    const Property* rule_values_[size_t(PropertyId::MaxNumIds)] = {};
    Style::ComputedValues computed_;

protected:
    // Layout results (positions relative to the parent's border-box origin).
    Box box_;
    Vector2f relative_offset_;
    Vector2f scroll_offset_;
    Vector2f scrollable_size_;
    Vector<Rectanglef> inline_fragments_; // border boxes of an inline element's lines, relative to its offset
    bool laid_out_ = false;
    // Scrollbars of this element; made when it first scrolls.
    UniquePtr<ElementScroll> scroll_;
    // This element is a scrollbar of its parent: it does not move with the parent's scrolling.
    bool scrollbar_ = false;
};

} // namespace Rml
