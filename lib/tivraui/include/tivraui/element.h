// The base of every frontend element: wraps one library element, keeps the frontend's own tree
// beside the library tree, applies state styles and turns library events into frontend events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "rmlite/Element.h"
#include "rmlite/Event.h"
#include "tivraui/event.h"
#include "tivraui/style.h"

namespace tivraui {

// Kinds of navigation container, chosen through set_as_navigation_container; an element starts as
// Spatial but is no container until that call.
enum class NavigationType : int32_t { None, Spatial, Vertical, Horizontal, GridColumn, GridRow };
enum class Focusability : int32_t { NotTarget, Target, Skip };

using InputValue = std::variant<uint32_t, float, double, std::monostate>;

// An element is a Style, so the context stores it among its other resources and property calls go
// through the Style interface; as a library event listener it receives library events in
// ProcessEvent.
class Element : public Style, public Rml::EventListener {
public:
    // events_mask is a set of event_bit(EventType) bits, the same form set_events_enabled takes.
    Element(ResourceId id, Element* parent, uint32_t events_mask, std::string_view tag, bool can_set_text);
    // A non-owning wrapper over an existing library element.
    Element(ResourceId id, Rml::Element* element);
    ~Element() override;
    // Copies are deleted because an element holds pointers into both trees. With no move
    // constructor either, a by-value return such as get_select_child_by_tag must be a prvalue.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    void set_property(Rml::PropertyId id, const Rml::Property& property) override;
    void remove_property(Rml::PropertyId id) override;
    bool is_element() const override { return true; }
    virtual bool handle_navigation_key(Rml::Event& event);
    virtual void process_event(const Event& event);
    // monostate means the element has no input value; input elements override this pair.
    virtual InputValue get_input_value() const { return std::monostate{}; }
    virtual void set_input_value(const InputValue&) {}
    virtual std::string_view get_type_name() const { return "Element"; }
    virtual void set_text(std::string_view text);

    void ProcessEvent(Rml::Event& event) override;
    void dispatch_event(const Event& event);
    void set_events_enabled(uint32_t mask);
    // Keeps a UICallback in callbacks; the sink from the event header runs such callbacks later on
    // the game thread.
    void register_callback(ContextId context, uint32_t callback, uint32_t userdata);

    void clear_children();
    bool remove_child(ResourceId id, bool destroy);
    void set_parent(Element* new_parent);
    void add_child(Element* child);

    // State names are kept as views: callers pass string constants.
    void add_style(Style* style, std::string_view state);
    // One style may serve several states; state_index then holds one entry per state for it.
    void add_style_for_states(Style* style, const std::vector<std::string_view>& states);
    void set_style_enabled(std::string_view state, bool enabled);
    bool is_style_enabled(std::string_view state) const;
    void apply_styles();

    void set_enabled(bool enabled);
    bool is_enabled() const;
    void update_disabled(bool parent_disabled);

    void set_text_unsafe(std::string_view text);
    std::string get_input_text() const;
    void set_input_text(std::string_view text);
    void set_src(std::string_view src);
    void set_id(std::string id);
    const std::string& get_id() const { return id; }
    uint32_t get_input_value_u32() const;
    float get_input_value_float() const;
    double get_input_value_double() const;

    float get_absolute_left() const;
    float get_absolute_top() const;
    float get_offset_left() const;
    float get_offset_top() const;
    float get_scroll_left() const;
    float get_scroll_top() const;
    float get_client_left() const;
    float get_client_top() const;
    float get_client_width() const;
    float get_client_height() const;
    float get_dp_ratio() const;

    bool focus();
    void blur();
    void enable_focus();
    bool is_pseudo_class_set(const std::string& name) const;
    void scroll_into_view(bool smooth);
    void queue_update();

    Element* add_option(std::string_view text, std::string_view value);
    void set_select_value(std::string_view value);
    // A wrapper over the first library child with this tag, the library's own parts included; throws
    // std::runtime_error when there is none.
    Element get_select_child_by_tag(std::string_view tag) const;

    // Navigation containers.
    void set_as_navigation_container(NavigationType type);
    void set_nav_wrapping(bool wrapping) { nav_wrapping = wrapping; }
    void set_as_primary_focus(bool primary) { primary_focus = primary; }
    Element* find_nav_container();
    Focusability focusability() const;
    void collect_focusable(Element* container);
    void rebuild_nav_children(Element* container, Element* kept);

    Rml::Element* get_library_element() const { return element; }
    Element* get_parent() const { return parent; }
    const std::vector<Element*>& get_children() const { return children; }
    const std::vector<Element*>& get_nav_children() const { return nav_children; }
    bool is_navigation_container() const { return navigation_container; }
    NavigationType get_navigation_type() const { return navigation_type; }
    bool get_nav_wrapping() const { return nav_wrapping; }
    bool is_primary_focus() const { return primary_focus; }
    uint32_t get_events_mask() const { return events_mask; }

protected:
    // element is what every accessor works through. owned_element has the library's owning pointer
    // type, while the non-owning constructor keeps only the raw pointer.
    Rml::Element* element = nullptr;
    Rml::ElementPtr owned_element;
    uint32_t events_mask = 0;
    std::vector<Style*> styles;
    std::vector<int32_t> inactive_counts;
    // These sets hold string_views, so a state name passed as a temporary string would leave
    // dangling keys.
    std::unordered_set<std::string_view> active_states;
    // Maps a state name to indices into styles; it is a multimap because one state can select
    // several styles.
    std::unordered_multimap<std::string_view, size_t> state_index;
    std::vector<UICallback> callbacks;
    // parent and children form the frontend tree beside the library's; nav_children is a separate
    // list kept apart from children.
    Element* parent = nullptr;
    std::vector<Element*> children;
    std::string id;
    std::string debug_name;
    bool wrapper = false;
    bool enabled = true;
    bool disabled = false;
    bool disabled_by_parent = false;
    bool can_set_text = false;
    bool navigation_container = false;
    bool nav_wrapping = false;
    NavigationType navigation_type = NavigationType::Spatial;
    bool primary_focus = false;
    std::vector<Element*> nav_children;

    // Document may read and change these protected and private fields directly.
    friend class Document;

private:
    void apply_style(const Style& style);
};

// Escapes text for inner RML: newlines become line breaks, markup characters entities.
std::string escape_text(std::string_view text);

template <typename T, typename... Args>
T* ContextId::create_element(Element* parent, Args&&... args) const
{
    // The id is drawn first, as an element id, because T's constructor takes it as its first
    // argument.
    const ResourceId id = create_resource_id(true);
    auto element = std::make_unique<T>(id, parent, std::forward<Args>(args)...);
    // The unique_ptr<T> converts to unique_ptr<Style> and the context takes ownership, deleting
    // through Element's virtual destructor. The cast back to T relies on add_resource returning
    // the object it was given.
    return static_cast<T*>(add_resource(id, std::move(element)));
}

} // namespace tivraui
