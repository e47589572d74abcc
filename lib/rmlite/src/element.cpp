/*
 * Implements the element tree node. It covers ownership of children, attributes and classes,
 * selector queries, style resolution with dirty flags, and box, offset and scroll geometry.
 * Children live in one vector whose last num_non_dom_children_ entries are the non-DOM children.
 * Attribute, class and pseudo-class changes mark the definition dirty, and local property changes
 * mark the computed values dirty. Each also flags the ancestors as having dirty children, so
 * UpdateStyle walks only into changed branches. Structural changes also flag the owning document's
 * layout and geometry as dirty.
 */
#include "rmlite/Element.h"

#include <algorithm>

#include "core_state.h"
#include "element_scroll.h"
#include "rcss_parser.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Factory.h"
#include "rmlite/Log.h"
#include "rmlite/Plugin.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/StyleSheet.h"
#include "rmlite/StyleSheetSpecification.h"
#include "selector.h"

namespace Rml {

// The tag is lowercased once here, and GetElementsByTagName lowercases its query too, so tag
// lookups ignore case.
Element::Element(const String& tag) : tag_(StringUtilities::ToLower(tag)) {}

Element::~Element()
{
    // Plugins heard of the element's creation only when the factory made it.
    if (instancer_)
        for_each_plugin(Plugin::EVT_ELEMENT, [this](Plugin* p) { p->OnElementDestroy(this); });
    // Children go first, while this element is still whole.
    while (!children_.empty())
        children_.pop_back();
    DetachAllListeners();
}

// DOM children are inserted just before the non-DOM tail, keeping that tail last. For example,
// with children [a, b, s] where s is the one non-DOM child, a new DOM child lands at index 2,
// before s. Non-DOM children go at the very end and raise the count. A null element returns null
// and changes nothing.
Element* Element::AppendChild(ElementPtr element, bool dom_element)
{
    if (!element)
        return nullptr;
    Element* raw = element.get();
    if (dom_element)
        children_.insert(children_.end() - num_non_dom_children_, std::move(element));
    else {
        children_.push_back(std::move(element));
        ++num_non_dom_children_;
    }
    raw->SetParent(this);
    OnChildAdd(raw);
    return raw;
}

// A null element returns null. An adjacent element that is not a child falls back to appending as
// a DOM child. Otherwise the new element takes the role of the slot it lands in: inserting before
// the first non-DOM child counts it as non-DOM.
Element* Element::InsertBefore(ElementPtr element, Element* adjacent_element)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == adjacent_element; });
    if (!element)
        return nullptr;
    if (it == children_.end())
        return AppendChild(std::move(element));
    const bool dom = (it - children_.begin()) < GetNumChildren();
    Element* raw = element.get();
    children_.insert(it, std::move(element));
    if (!dom)
        ++num_non_dom_children_;
    raw->SetParent(this);
    OnChildAdd(raw);
    return raw;
}

// If the replaced element is not a child, the new one is appended and null is returned. Otherwise
// the new element is inserted in front of the old one first, so it takes its place, and the old
// one is then removed and handed back.
ElementPtr Element::ReplaceChild(ElementPtr inserted_element, Element* replaced_element)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == replaced_element; });
    if (it == children_.end()) {
        AppendChild(std::move(inserted_element));
        return nullptr;
    }
    InsertBefore(std::move(inserted_element), replaced_element);
    return RemoveChild(replaced_element);
}

// Hands ownership back to the caller, or returns null if element is not a direct child.
ElementPtr Element::RemoveChild(Element* element)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c.get() == element; });
    if (it == children_.end())
        return nullptr;
    // The role is read from the index before the erase, because the position is lost afterwards.
    const bool dom = (it - children_.begin()) < GetNumChildren();
    // The context lets go of hover, focus and drag state inside the removed subtree.
    if (Context* context = GetContext())
        context->OnElementDetach(element);
    OnChildRemove(element);
    ElementPtr out = std::move(*it);
    children_.erase(it);
    if (!dom)
        --num_non_dom_children_;
    // A null parent gives a null owner document across the whole detached subtree, through
    // SetOwnerDocument.
    out->SetParent(nullptr);
    DirtySiblingDependentStyle();
    DirtyLayout();
    return out;
}

// Pushes the new parent's owner document down the whole subtree. It then flags the ancestors and
// the parent, so the next style pass reaches this branch and layout runs again.
void Element::SetParent(Element* parent)
{
    parent_ = parent;
    SetOwnerDocument(parent ? parent->owner_document_ : nullptr);
    if (parent) {
        MarkAncestorsStyleDirty();
        parent->DirtySiblingDependentStyle();
        parent->DirtyLayout();
    }
}

void Element::DirtySiblingDependentStyle()
{
    // Only structural selectors and sibling combinators look at other children.
    const StyleSheet* sheet = owner_document_ ? owner_document_->GetStyleSheet() : nullptr;
    if (sheet && sheet->HasStructuralSelectors())
        DirtyDefinition();
}

// A document always owns itself, so a document nested under a root passes itself, not the root's
// owner, down to its children. All style flags are set because matching depends on the owner's
// style sheet.
void Element::SetOwnerDocument(ElementDocument* document)
{
    if (auto* self = dynamic_cast<ElementDocument*>(this))
        document = self;
    owner_document_ = document;
    definition_dirty_ = computed_dirty_ = child_style_dirty_ = true;
    for (auto& child : children_)
        child->SetOwnerDocument(document);
}

Element* Element::GetChild(int index) const
{
    // Indexes the full list, non-DOM children included. A negative or out-of-range index gives
    // null.
    return index >= 0 && size_t(index) < children_.size() ? children_[size_t(index)].get() : nullptr;
}

int Element::GetNumChildren(bool include_non_dom_elements) const
{
    return int(children_.size()) - (include_non_dom_elements ? 0 : num_non_dom_children_);
}

Element* Element::GetNextSibling() const
{
    if (!parent_)
        return nullptr;
    // Linear scan of the parent's children as counted by GetNumChildren(); the last of them has no
    // next sibling.
    for (int i = 0; i + 1 < parent_->GetNumChildren(); ++i)
        if (parent_->GetChild(i) == this)
            return parent_->GetChild(i + 1);
    return nullptr;
}

Element* Element::GetPreviousSibling() const
{
    if (!parent_)
        return nullptr;
    for (int i = 1; i < parent_->GetNumChildren(); ++i)
        if (parent_->GetChild(i) == this)
            return parent_->GetChild(i - 1);
    return nullptr;
}

ElementDocument* Element::GetOwnerDocument() const { return owner_document_; }

Context* Element::GetContext() const { return owner_document_ ? owner_document_->context_ : nullptr; }

bool Element::Contains(const Element* element) const
{
    // Walks up from element, so an element contains itself and a null element gives false.
    for (; element; element = element->parent_)
        if (element == this)
            return true;
    return false;
}

namespace {

// Depth-first pre-order walk over the descendants of e, not e itself. It stops the whole walk as
// soon as f returns true, which lets the single-result lookups return the first match in document
// order.
template <typename F> bool visit_descendants(Element* e, F&& f)
{
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        Element* c = e->GetChild(i);
        if (f(c) || visit_descendants(c, f))
            return true;
    }
    return false;
}

} // namespace

// Returns the first pre-order match; this element itself is never checked.
Element* Element::GetElementById(const String& id)
{
    Element* found = nullptr;
    visit_descendants(this, [&](Element* e) { return e->id_ == id ? (found = e, true) : false; });
    return found;
}

void Element::GetElementsByTagName(ElementList& elements, const String& tag)
{
    const String lower = StringUtilities::ToLower(tag);
    visit_descendants(this, [&](Element* e) {
        if (e->tag_ == lower)
            elements.push_back(e);
        return false;
    });
}

void Element::GetElementsByClassName(ElementList& elements, const String& class_name)
{
    visit_descendants(this, [&](Element* e) {
        if (e->IsClassSet(class_name))
            elements.push_back(e);
        return false;
    });
}

// An invalid selector logs a warning and returns null. In a comma list, an element matches if any
// part matches it.
Element* Element::QuerySelector(const String& selector)
{
    Vector<ComplexSelector> list;
    if (!parse_selector_list(selector, list)) {
        Log::Message(Log::LT_WARNING, "Invalid selector '%s'.", selector.c_str());
        return nullptr;
    }
    Element* found = nullptr;
    visit_descendants(this, [&](Element* e) {
        for (const ComplexSelector& s : list)
            if (selector_matches(s, *e))
                return found = e, true;
        return false;
    });
    return found;
}

void Element::QuerySelectorAll(ElementList& elements, const String& selector)
{
    Vector<ComplexSelector> list;
    if (!parse_selector_list(selector, list)) {
        Log::Message(Log::LT_WARNING, "Invalid selector '%s'.", selector.c_str());
        return;
    }
    visit_descendants(this, [&](Element* e) {
        for (const ComplexSelector& s : list)
            if (selector_matches(s, *e)) {
                elements.push_back(e);
                break;
            }
        return false;
    });
}

// Unlike the queries, an invalid selector here returns false without a warning.
bool Element::Matches(const String& selector)
{
    Vector<ComplexSelector> list;
    if (!parse_selector_list(selector, list))
        return false;
    for (const ComplexSelector& s : list)
        if (selector_matches(s, *this))
            return true;
    return false;
}

// Starts at the parent, so this element itself is never returned.
Element* Element::Closest(const String& selectors)
{
    for (Element* e = parent_; e; e = e->parent_)
        if (e->Matches(selectors))
            return e;
    return nullptr;
}

void Element::SetAttributeVariant(const String& name, Variant value)
{
    attributes_[name] = value;
    // Routing through OnAttributeChange keeps the id, classes, local style and event handlers in
    // step with the attribute.
    OnAttributeChange({{name, value}});
}

Variant* Element::GetAttribute(const String& name)
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

const Variant* Element::GetAttribute(const String& name) const
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

bool Element::HasAttribute(const String& name) const { return attributes_.count(name) != 0; }

void Element::RemoveAttribute(const String& name)
{
    // The change notice fires only when the attribute existed.
    if (attributes_.erase(name))
        OnAttributeChange({{name, Variant()}});
}

void Element::SetAttributes(const ElementAttributes& attributes)
{
    for (const auto& [name, value] : attributes)
        attributes_[name] = value;
    if (!attributes.empty())
        OnAttributeChange(attributes);
}

// The class list is rebuilt from the string. A style attribute is parsed and merged into the local
// properties; properties it no longer names stay set, because none are removed here. Names longer
// than two characters that start with "on" go to the event attribute handler, so a bare "on" is
// ignored.
void Element::OnAttributeChange(const ElementAttributes& changed)
{
    for (const auto& [name, value] : changed) {
        if (name == "id") {
            id_ = value.Get<String>();
        } else if (name == "class") {
            classes_.clear();
            StringUtilities::ExpandString(classes_, value.Get<String>(), ' ', true);
        } else if (name == "style") {
            PropertyDictionary dict;
            const ElementDocument* doc = GetOwnerDocument();
            parse_declarations(value.Get<String>(), dict, doc ? doc->GetSourceURL() : String("[style attribute]"), 0);
            for (const auto& [id, p] : dict.GetProperties())
                local_properties_.SetProperty(id, p);
            DirtyComputed();
        } else if (name.size() > 2 && name.starts_with("on")) {
            SetEventAttribute(name, value);
        }
    }
    // Attribute selectors below this element may now match differently.
    DirtyDefinition();
}

void Element::SetInnerRML(const String& rml)
{
    // Children are removed from the last one backwards, then the new markup is parsed into this
    // element. An empty string only clears.
    while (GetNumChildren() > 0)
        RemoveChild(GetChild(GetNumChildren() - 1));
    if (!rml.empty())
        Factory::InstanceElementText(this, rml);
}

String Element::GetInnerRML() const
{
    String out;
    for (int i = 0; i < GetNumChildren(); ++i)
        GetChild(i)->GetRML(out);
    return out;
}

// Attributes are written in sorted name order. The stored style attribute is dropped and rebuilt
// from the local properties, each written as "name: value; " with the final trailing space cut.
// Childless elements are written self-closing.
void Element::GetRML(String& content) const
{
    content += "<" + tag_;
    std::map<String, String> sorted;
    for (const auto& [name, value] : attributes_)
        sorted[name] = value.Get<String>();
    // Local properties stand in the style attribute, however they were set.
    sorted.erase("style");
    String style;
    for (const auto& [id, property] : local_properties_.GetProperties())
        style += StyleSheetSpecification::GetPropertyName(id) + ": " + property.ToString() + "; ";
    if (!style.empty())
        sorted["style"] = style.substr(0, style.size() - 1);
    for (const auto& [name, value] : sorted)
        content += " " + name + "=\"" + StringUtilities::EncodeRml(value) + "\"";
    if (GetNumChildren() == 0) {
        content += "/>";
        return;
    }
    content += ">";
    for (int i = 0; i < GetNumChildren(); ++i)
        GetChild(i)->GetRML(content);
    content += "</" + tag_ + ">";
}

void Element::SetId(const String& id) { SetAttribute("id", id); }

namespace {

// Adds or removes name; false when the list already was as asked.
bool set_in_list(StringList& list, const String& name, bool present)
{
    auto it = std::find(list.begin(), list.end(), name);
    if (present == (it != list.end()))
        return false;
    if (present)
        list.push_back(name);
    else
        list.erase(it);
    return true;
}

} // namespace

// Writes the class attribute directly rather than through SetAttribute, so OnAttributeChange does
// not rebuild classes_. An unchanged list triggers nothing.
void Element::SetClass(const String& class_name, bool activate)
{
    if (!set_in_list(classes_, class_name, activate))
        return;
    attributes_["class"] = GetClassNames();
    DirtyDefinition();
}

bool Element::IsClassSet(const String& class_name) const
{
    return std::find(classes_.begin(), classes_.end(), class_name) != classes_.end();
}

void Element::SetClassNames(const String& class_names) { SetAttribute("class", class_names); }

String Element::GetClassNames() const
{
    String joined;
    StringUtilities::JoinString(joined, classes_, ' ');
    return joined;
}

void Element::SetPseudoClass(const String& pseudo_class, bool activate)
{
    // Pseudo-classes have no attribute; only the definition is dirtied, and only on an actual
    // change.
    if (!set_in_list(pseudo_classes_, pseudo_class, activate))
        return;
    DirtyDefinition();
}

bool Element::IsPseudoClassSet(const String& pseudo_class) const
{
    return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), pseudo_class) != pseudo_classes_.end();
}

// The declaration may yield several properties in dict, and each is written locally. On a parse
// failure nothing changes.
bool Element::SetProperty(const String& name, const String& value)
{
    PropertyDictionary dict;
    if (!StyleSheetSpecification::ParsePropertyDeclaration(dict, name, value)) {
        Log::Message(Log::LT_WARNING, "Invalid value '%s' for property '%s' on <%s>.", value.c_str(), name.c_str(), tag_.c_str());
        return false;
    }
    for (const auto& [id, p] : dict.GetProperties())
        local_properties_.SetProperty(id, p);
    DirtyComputed();
    return true;
}

// Unknown ids are rejected. A property without a definition is given the definition for id before
// it is stored.
bool Element::SetProperty(PropertyId id, const Property& property)
{
    if (!StyleSheetSpecification::GetProperty(id))
        return false;
    Property copy = property;
    if (!copy.definition)
        copy.definition = StyleSheetSpecification::GetProperty(id);
    local_properties_.SetProperty(id, copy);
    DirtyComputed();
    return true;
}

void Element::RemoveProperty(const String& name)
{
    // Removes every longhand that name covers. Computed values are dirtied even if nothing was
    // set.
    for (PropertyId id : StyleSheetSpecification::GetLonghands(name))
        local_properties_.RemoveProperty(id);
    DirtyComputed();
}

void Element::RemoveProperty(PropertyId id)
{
    local_properties_.RemoveProperty(id);
    DirtyComputed();
}

const Property* Element::GetProperty(const String& name) { return GetProperty(StyleSheetSpecification::GetPropertyId(name)); }

const Property* Element::GetProperty(PropertyId id)
{
    const PropertyDefinition* def = StyleSheetSpecification::GetProperty(id);
    if (!def)
        return nullptr;
    return ResolveProperty(id);
}

const Property* Element::GetLocalProperty(const String& name)
{
    return GetLocalProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Property* Element::GetLocalProperty(PropertyId id) { return local_properties_.GetProperty(id); }

// Resolves in this order: the local value, then the value from the matched rules, then the
// parent's value for inherited properties, then the definition's default. Matches are recomputed
// lazily when the definition is dirty. def is not checked for null here; GetProperty checks the id
// before calling.
const Property* Element::ResolveProperty(PropertyId id)
{
    if (const Property* local = local_properties_.GetProperty(id))
        return local;
    if (definition_dirty_)
        RecomputeMatches();
    if (const Property* rule = rule_values_[size_t(id)])
        return rule;
    const PropertyDefinition* def = StyleSheetSpecification::GetProperty(id);
    if (def->IsInherited() && parent_)
        return parent_->ResolveProperty(id);
    return def->GetDefaultValue();
}

// rule_values_ holds one slot per property id. Later rules in matched_rules_ overwrite earlier
// ones, so the order GetMatchingRules returns decides which value wins. Without an owner document
// or style sheet, every slot stays null.
void Element::RecomputeMatches()
{
    std::fill(std::begin(rule_values_), std::end(rule_values_), nullptr);
    matched_rules_.clear();
    const StyleSheet* sheet = owner_document_ ? owner_document_->GetStyleSheet() : nullptr;
    if (sheet) {
        sheet->GetMatchingRules(*this, matched_rules_);
        for (const StyleRule* rule : matched_rules_)
            for (const auto& [id, p] : rule->properties->GetProperties())
                rule_values_[size_t(id)] = &p;
    }
    definition_dirty_ = false;
}

void Element::MarkAncestorsStyleDirty()
{
    // Stops at the first ancestor that is already flagged, so repeated dirtying of one branch
    // costs little.
    for (Element* e = parent_; e && !e->child_style_dirty_; e = e->parent_)
        e->child_style_dirty_ = true;
}

void Element::DirtyDefinition(bool include_children)
{
    definition_dirty_ = true;
    computed_dirty_ = true;
    MarkAncestorsStyleDirty();
    if (include_children) {
        child_style_dirty_ = true;
        for (auto& child : children_)
            child->DirtyDefinition(true);
    }
}

void Element::DirtyComputed()
{
    computed_dirty_ = true;
    MarkAncestorsStyleDirty();
}

// Layout is tracked per document, not per element. An element without an owner document dirties
// nothing.
void Element::DirtyLayout()
{
    if (owner_document_) {
        owner_document_->layout_dirty_ = true;
        owner_document_->geometry_dirty_ = true;
    }
}

// Rematches first if needed, then recomputes the values when they or the parent's values changed.
// A change dirties layout only when affects_layout says so; otherwise it dirties geometry only.
// Children are visited when this element changed, has dirty descendants, or its parent changed,
// and each is told whether this element changed so inherited values are recomputed.
void Element::UpdateStyle(bool parent_changed)
{
    if (definition_dirty_) {
        RecomputeMatches();
        computed_dirty_ = true;
    }
    bool changed = false;
    if (computed_dirty_ || parent_changed) {
        const Style::ComputedValues old = computed_;
        ComputeValues();
        changed = !(old == computed_);
        computed_dirty_ = false;
        if (changed) {
            if (Style::affects_layout(old, computed_))
                DirtyLayout();
            else if (owner_document_)
                owner_document_->geometry_dirty_ = true;
        }
    }
    if (changed || child_style_dirty_ || parent_changed) {
        for (auto& child : children_)
            child->UpdateStyle(changed);
    }
    child_style_dirty_ = false;
}

float Element::GetDpRatio() const
{
    const Context* context = GetContext();
    return context ? context->GetDensityIndependentPixelRatio() : 1.f;
}

// Percentages are taken of base_value; for example, 50% of 300 gives 150. Other units go to
// ResolveLength.
float Element::ResolveNumericValue(NumericValue value, float base_value) const
{
    if (value.unit == Unit::PERCENT)
        return value.number * base_value / 100.f;
    return ResolveLength(value);
}

const Box& Element::GetBox() { return box_; }

// Sums relative offsets up the tree, subtracting each parent's scroll offset; scrollbar elements
// skip this so they stay in place. For a fixed element, every ancestor's scroll is added back. For
// example, a parent at (0,0) scrolled by (0,40) with a child offset of (10,100) puts the child at
// (10,60).
Vector2f Element::GetAbsoluteBorderOrigin()
{
    if (!parent_)
        return relative_offset_;
    Vector2f origin = parent_->GetAbsoluteBorderOrigin() + relative_offset_ - (scrollbar_ ? Vector2f{} : parent_->scroll_offset_);
    // Fixed elements do not move with the scrolling of their ancestors.
    if (computed_.position == Style::Position::Fixed)
        for (Element* a = parent_; a; a = a->parent_)
            origin += a->scroll_offset_;
    return origin;
}

Vector2f Element::GetAbsoluteOffset(BoxArea area) { return GetAbsoluteBorderOrigin() + box_.GetPosition(area); }

Vector2f Element::GetRelativeOffset(BoxArea area)
{
    Element* offset_parent = GetOffsetParent();
    const Vector2f base = offset_parent ? offset_parent->GetAbsoluteOffset(BoxArea::Border) : Vector2f{};
    return GetAbsoluteOffset(area) - base;
}

// Returns the nearest positioned ancestor, or the owner document if it is reached first. Returns
// null when neither is found.
Element* Element::GetOffsetParent()
{
    for (Element* e = parent_; e; e = e->parent_)
        if (e->computed_.position != Style::Position::Static || e == owner_document_)
            return e;
    return nullptr;
}

float Element::GetOffsetLeft() { return GetRelativeOffset(BoxArea::Border).x; }
float Element::GetOffsetTop() { return GetRelativeOffset(BoxArea::Border).y; }
float Element::GetOffsetWidth() { return box_.GetSize(BoxArea::Border).x; }
float Element::GetOffsetHeight() { return box_.GetSize(BoxArea::Border).y; }
float Element::GetClientLeft() { return box_.GetEdge(BoxArea::Border, BoxEdge::Left); }
float Element::GetClientTop() { return box_.GetEdge(BoxArea::Border, BoxEdge::Top); }
float Element::GetClientWidth()
{
    // Excludes the thickness of the vertical scrollbar and never goes below zero.
    return std::max(0.f, box_.GetSize(BoxArea::Padding).x - (scroll_ ? scroll_->GetThickness(ElementScroll::Vertical) : 0.f));
}
float Element::GetClientHeight()
{
    return std::max(0.f, box_.GetSize(BoxArea::Padding).y - (scroll_ ? scroll_->GetThickness(ElementScroll::Horizontal) : 0.f));
}
float Element::GetScrollLeft() { return scroll_offset_.x; }
float Element::GetScrollTop() { return scroll_offset_.y; }
// The scroll width is at least the client width, so content smaller than the box cannot scroll.
float Element::GetScrollWidth() { return std::max(scrollable_size_.x, GetClientWidth()); }
float Element::GetScrollHeight() { return std::max(scrollable_size_.y, GetClientHeight()); }

// Keeps each offset between 0 and the scroll size minus the client size. For example, content 500
// high in a client 200 high allows offsets from 0 to 300.
void Element::ClampScroll()
{
    scroll_offset_.x = std::clamp(scroll_offset_.x, 0.f, std::max(0.f, GetScrollWidth() - GetClientWidth()));
    scroll_offset_.y = std::clamp(scroll_offset_.y, 0.f, std::max(0.f, GetScrollHeight() - GetClientHeight()));
    if (scroll_)
        scroll_->FormatBars();
}

// The value is clamped after storing. Only geometry is dirtied, not layout, because scrolling
// moves boxes but does not resize them.
void Element::SetScrollLeft(float scroll_left)
{
    scroll_offset_.x = scroll_left;
    ClampScroll();
    if (owner_document_)
        owner_document_->geometry_dirty_ = true;
}

void Element::SetScrollTop(float scroll_top)
{
    scroll_offset_.y = scroll_top;
    ClampScroll();
    if (owner_document_)
        owner_document_->geometry_dirty_ = true;
}

void Element::ScrollTo(Vector2f offset)
{
    SetScrollLeft(offset.x);
    SetScrollTop(offset.y);
}

// An element counts as hidden when its visibility is not Visible or its display is None. With
// include_ancestors the check repeats up to the root, so a hidden ancestor hides this element too.
bool Element::IsVisible(bool include_ancestors) const
{
    for (const Element* e = this; e; e = include_ancestors ? e->parent_ : nullptr)
        if (e->computed_.visibility != Style::Visibility::Visible || e->computed_.display == Style::Display::None)
            return false;
    return true;
}

// An auto z-index counts as 0.
float Element::GetZIndex() const { return computed_.z_index.is_auto ? 0.f : computed_.z_index.value; }

bool Element::GetIntrinsicDimensions(Vector2f&, float&) { return false; }

void Element::OnChildAdd(Element*) {}
void Element::OnChildRemove(Element*) {}
void Element::OnLayout() {}
void Element::OnDpRatioChange() {}
void Element::OnRenderContent(ElementPainter&) {}

} // namespace Rml
