/*
 * Wraps a library element, mirroring its properties in the Style base and tracking its child
 * Elements. Construction creates the library element in the current context's document. Given a
 * parent, it hands that element to the parent's library element and joins the parent's children
 * list. Styles registered for named states apply only while all of their states are active, after
 * the element's own properties and in registration order. Disabled state flows down to children,
 * and text is queued on the context rather than written at once.
 */
#include "tivraui/element.h"

#include <algorithm>
#include <stdexcept>

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/ElementFormControlSelect.h"
#include "tivraui/document.h"

namespace tivraui {

using Rml::PropertyId;

// Newlines become line-break tags, and quote, ampersand and angle brackets become entities, so
// "a<b\n" turns into "a&lt;b<br/>"; other bytes pass unchanged.
std::string escape_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n': out += "<br/>"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// With a parent, the library takes the new element and owned_element is left empty; without one,
// this object keeps it in owned_element. element must be set before set_events_enabled attaches
// listeners to it.
Element::Element(ResourceId id, Element* parent_element, uint32_t mask, std::string_view tag, bool text_allowed)
    : Style(id), can_set_text(text_allowed)
{
    Rml::ElementDocument* document = get_current_context().get_document();
    owned_element = document->CreateElement(Rml::String(tag));
    if (parent_element) {
        element = parent_element->element->AppendChild(std::move(owned_element));
        parent_element->add_child(this);
        parent = parent_element;
    } else {
        element = owned_element.get();
    }
    set_display(Display::Block);
    set_property(PropertyId::BoxSizing, Rml::Property(int(Rml::Style::BoxSizing::BorderBox), Rml::Unit::KEYWORD));
    set_events_enabled(mask);
}

// Wraps an existing library element; wrapper makes the destructor leave it and its children alone.
Element::Element(ResourceId id, Rml::Element* library_element) : Style(id), element(library_element), wrapper(true) {}

// After the children go, a library-owned element is detached from its library parent, while one
// still in owned_element goes with that member.
Element::~Element()
{
    if (wrapper)
        return;
    clear_children();
    if (!owned_element && element)
        if (Rml::Element* library_parent = element->GetParentNode())
            library_parent->RemoveChild(element);
}

void Element::set_property(PropertyId property_id, const Rml::Property& property)
{
    element->SetProperty(property_id, property);
    Style::set_property(property_id, property);
}

void Element::remove_property(PropertyId property_id)
{
    element->RemoveProperty(property_id);
    Style::remove_property(property_id);
}

bool Element::handle_navigation_key(Rml::Event&) { return false; }

void Element::process_event(const Event&) {}

void Element::clear_children()
{
    if (children.empty())
        return;
    ContextId context = get_current_context();
    // Destroying a child removes nothing from this list, so walk a copy and empty it afterwards.
    const std::vector<Element*> doomed = std::move(children);
    // A moved-from vector is only valid but unspecified, hence the explicit clear.
    children.clear();
    for (Element* child : doomed)
        context.destroy_element(child);
}

// Returns false when no child has the id. With destroy false only the list entry goes, as
// set_parent needs.
bool Element::remove_child(ResourceId child_id, bool destroy)
{
    ContextId context = get_current_context();
    const auto it = std::find_if(children.begin(), children.end(), [&](Element* c) { return c->get_resource_id() == child_id; });
    if (it == children.end())
        return false;
    Element* child = *it;
    children.erase(it);
    if (destroy)
        context.destroy_element(child);
    return true;
}

// Parentless elements stay put. The order matters: leave the old list, reclaim the library element
// into owned_element, then append it to new_parent, which must be non-null.
void Element::set_parent(Element* new_parent)
{
    if (!parent)
        return;
    parent->remove_child(resource_id, false);
    owned_element = parent->element->RemoveChild(element);
    parent = new_parent;
    element = parent->element->AppendChild(std::move(owned_element));
    parent->add_child(this);
}

void Element::add_child(Element* child)
{
    // Elements that accept text keep no children list.
    if (can_set_text)
        return;
    children.push_back(child);
    if (wrapper)
        get_current_context().add_wrapper_child(child);
}

void Element::add_style(Style* style, std::string_view state) { add_style_for_states(style, {state}); }

// The style's inactive count starts at its number of states minus those already active, and
// nothing is applied yet. For example, states {"hover", "focus"} with focus active give 1, which
// reaches 0 once hover turns on.
void Element::add_style_for_states(Style* style, const std::vector<std::string_view>& states)
{
    const size_t position = styles.size();
    int32_t inactive = int32_t(states.size());
    for (std::string_view state : states) {
        state_index.emplace(state, position);
        inactive -= int32_t(active_states.count(state));
    }
    styles.push_back(style);
    inactive_counts.push_back(inactive);
}

void Element::set_style_enabled(std::string_view state, bool on)
{
    // An unchanged state returns early, so repeated calls cannot make the counts drift.
    if (on == (active_states.count(state) != 0))
        return;
    if (on)
        active_states.insert(state);
    else
        active_states.erase(state);
    const auto [begin, end] = state_index.equal_range(state);
    for (auto it = begin; it != end; ++it)
        inactive_counts[it->second] += on ? -1 : 1;
    apply_styles();
}

bool Element::is_style_enabled(std::string_view state) const { return active_states.count(state) != 0; }

void Element::apply_style(const Style& style)
{
    for (const auto& [property_id, property] : style.get_properties()) {
        // Equal local values are skipped, so reapplying everything writes only what differs.
        const Rml::Property* current = element->GetLocalProperty(property_id);
        if (!current || *current != property)
            element->SetProperty(property_id, property);
    }
}

void Element::apply_styles()
{
    apply_style(*this);
    for (size_t i = 0; i < styles.size(); ++i)
        if (inactive_counts[i] == 0)
            apply_style(*styles[i]);
}

void Element::set_enabled(bool value)
{
    enabled = value;
    update_disabled(disabled_by_parent);
}

bool Element::is_enabled() const { return enabled && !disabled_by_parent; }

void Element::update_disabled(bool parent_disabled)
{
    disabled_by_parent = parent_disabled;
    const bool now_disabled = parent_disabled || !enabled;
    // Only real transitions set the attribute, send Enable and walk the children;
    // disabled_by_parent is stored either way.
    if (now_disabled == disabled)
        return;
    disabled = now_disabled;
    if (disabled)
        element->SetAttribute("disabled", true);
    else
        element->RemoveAttribute("disabled");
    if (events_mask & event_bit(EventType::Enable))
        dispatch_event(Event::enable(!disabled));
    for (Element* child : children)
        child->update_disabled(disabled);
}

void Element::set_text(std::string_view text)
{
    // Only text-allowed elements take text; it is escaped and queued on the context, not written
    // here.
    if (can_set_text)
        get_current_context().queue_set_text(this, escape_text(text));
}

void Element::set_text_unsafe(std::string_view text)
{
    if (can_set_text)
        get_current_context().queue_set_text(this, std::string(text));
}

std::string Element::get_input_text() const
{
    const Rml::Variant* value = element->GetAttribute("value");
    return value ? value->Get<Rml::String>() : std::string();
}

void Element::set_input_text(std::string_view text) { element->SetAttribute("value", Rml::String(text)); }

void Element::set_src(std::string_view src) { element->SetAttribute("src", Rml::String(src)); }

void Element::set_id(std::string new_id)
{
    id = std::move(new_id);
    element->SetId(id);
}

namespace {

template <typename T>
T convert_input(const InputValue& value)
{
    return std::visit(
        [](const auto& v) -> T {
            using V = std::decay_t<decltype(v)>;
            // Empty input gives 0. uint32_t is the only integral target here, which matches the
            // UINT32_MAX bound: -2.5 gives 0, 7.9 gives 7 and 5e9 gives UINT32_MAX.
            if constexpr (std::is_same_v<V, std::monostate>)
                return T(0);
            else if constexpr (std::is_floating_point_v<V> && std::is_integral_v<T>)
                // Negative and out-of-range values saturate rather than wrap.
                return v <= V(0) ? T(0) : v >= V(UINT32_MAX) ? T(UINT32_MAX) : T(v);
            else
                return T(v);
        },
        value);
}

} // namespace

uint32_t Element::get_input_value_u32() const { return convert_input<uint32_t>(get_input_value()); }
float Element::get_input_value_float() const { return convert_input<float>(get_input_value()); }
double Element::get_input_value_double() const { return convert_input<double>(get_input_value()); }

float Element::get_absolute_left() const { return element->GetAbsoluteOffset(Rml::BoxArea::Border).x; }
float Element::get_absolute_top() const { return element->GetAbsoluteOffset(Rml::BoxArea::Border).y; }
float Element::get_offset_left() const { return element->GetOffsetLeft(); }
float Element::get_offset_top() const { return element->GetOffsetTop(); }
float Element::get_scroll_left() const { return element->GetScrollLeft(); }
float Element::get_scroll_top() const { return element->GetScrollTop(); }
float Element::get_client_left() const { return element->GetClientLeft(); }
float Element::get_client_top() const { return element->GetClientTop(); }
float Element::get_client_width() const { return element->GetClientWidth(); }
float Element::get_client_height() const { return element->GetClientHeight(); }

float Element::get_dp_ratio() const
{
    const Rml::Context* context = element->GetContext();
    // Falls back to 1 outside a library context.
    return context ? context->GetDensityIndependentPixelRatio() : 1.f;
}

bool Element::focus() { return element->Focus(false); }

void Element::blur() { element->Blur(); }

void Element::enable_focus()
{
    set_tab_index_auto();
    set_focusable(true);
    for (NavDirection d : {NavDirection::Up, NavDirection::Down, NavDirection::Left, NavDirection::Right})
        set_nav_auto(d);
}

bool Element::is_pseudo_class_set(const std::string& name) const { return element->IsPseudoClassSet(name); }

void Element::scroll_into_view(bool smooth)
{
    Rml::ScrollIntoViewOptions options(Rml::ScrollAlignment::Nearest, Rml::ScrollAlignment::Nearest,
        smooth ? Rml::ScrollBehavior::Smooth : Rml::ScrollBehavior::Instant);
    element->ScrollIntoView(options);
}

void Element::queue_update() { get_current_context().queue_update(resource_id); }

void Element::register_callback(ContextId context, uint32_t callback, uint32_t userdata)
{
    // Duplicates are kept; dispatch_event queues one call per entry.
    callbacks.push_back({context, callback, userdata});
}

Element* Element::add_option(std::string_view text, std::string_view value)
{
    // Non-select elements return null. The option accepts text, so its label is escaped and its
    // value goes to the value attribute.
    if (element->GetTagName() != "select")
        return nullptr;
    Element* option = get_current_context().create_element<Element>(this, 0u, std::string_view("option"), true);
    option->set_text(text);
    option->set_input_text(value);
    return option;
}

void Element::set_select_value(std::string_view value)
{
    // The tag check is what makes the static_cast valid; other elements ignore the call.
    if (element->GetTagName() == "select")
        static_cast<Rml::ElementFormControlSelect*>(element)->SetValue(Rml::String(value));
}

Element Element::get_select_child_by_tag(std::string_view tag) const
{
    // The count includes non-DOM children too. The result is a wrapper with resource id 0 that
    // owns nothing, so discarding it leaves the library element in place; no match throws.
    for (int i = 0; i < element->GetNumChildren(true); ++i)
        if (Rml::Element* child = element->GetChild(i); child->GetTagName() == tag)
            return Element(ResourceId{0}, child);
    throw std::runtime_error("Select element has no child with the specified tag name");
}

} // namespace tivraui
