/*
 * Implements the document root element, which owns itself and shows, hides and closes itself
 * through its context. Show and Hide set a local visibility property and dispatch Show or Hide
 * events. PullToFront and PushToBack move the document to the end or start of its parent's
 * children. UpdateDocument recomputes styles and, when layout is flagged dirty, lays the document
 * out against the context's dimensions.
 */
#include "rmlite/ElementDocument.h"

#include <algorithm>

#include "layout_engine.h"
#include "rmlite/Context.h"
#include "rmlite/ElementText.h"
#include "rmlite/Factory.h"

namespace Rml {

ElementDocument::ElementDocument(const String& tag) : Element(tag)
{
    // With owner_document_ set at construction, GetContext and style-sheet lookups resolve through
    // the document itself.
    owner_document_ = this;
}

ElementDocument::~ElementDocument() = default;

// ModalFlag::Keep leaves the modal state unchanged. FocusFlag::Keep focuses the document only when
// the current focus lies outside it. Auto tries the first [autofocus] descendant and falls back to
// the document if there is none or it refuses focus.
void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag)
{
    if (modal_flag != ModalFlag::Keep)
        modal_ = modal_flag == ModalFlag::Modal;
    SetProperty(PropertyId::Visibility, Property(Style::Visibility::Visible));
    // Focusing reads computed style, so bring it up to date first.
    UpdateDocument();
    DispatchEvent(EventId::Show, {});
    Context* context = GetContext();
    Element* focus = context ? context->GetFocusElement() : nullptr;
    const bool focus_inside = focus && Contains(focus);
    switch (focus_flag) {
    case FocusFlag::None: break;
    case FocusFlag::Document: Focus(); break;
    case FocusFlag::Keep:
        if (!focus_inside)
            Focus();
        break;
    case FocusFlag::Auto: {
        Element* autofocus = QuerySelector("[autofocus]");
        if (!autofocus || !autofocus->Focus(true))
            Focus();
        break;
    }
    }
}

void ElementDocument::Hide()
{
    SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden));
    DispatchEvent(EventId::Hide, {});
}

void ElementDocument::Close()
{
    if (context_)
        context_->UnloadDocument(this);
}

void ElementDocument::PullToFront()
{
    Element* root = GetParentNode();
    if (!root)
        return;
    // Removing and appending again moves the document to the end of its parent's DOM children.
    ElementPtr self = root->RemoveChild(this);
    root->AppendChild(std::move(self));
}

void ElementDocument::PushToBack()
{
    Element* root = GetParentNode();
    if (!root || root->GetNumChildren() == 0)
        return;
    Element* first = root->GetChild(0);
    if (first == this)
        return;
    // first stays valid across the removal because it is not this document.
    ElementPtr self = root->RemoveChild(this);
    root->InsertBefore(std::move(self), first);
}

void ElementDocument::SetStyleSheetContainer(SharedPtr<StyleSheetContainer> style_sheet)
{
    style_sheet_ = std::move(style_sheet);
    ReloadStyleSheet();
}

void ElementDocument::ReloadStyleSheet()
{
    DirtyDefinition(true);
    DirtyLayout();
}

ElementPtr ElementDocument::CreateElement(const String& name) { return Factory::InstanceElement(nullptr, name, name, {}); }

ElementPtr ElementDocument::CreateTextNode(const String& text)
{
    ElementPtr element = Factory::InstanceElement(nullptr, "#text", "#text", {});
    if (auto* t = dynamic_cast<ElementText*>(element.get()))
        t->SetText(text);
    return element;
}

// Styles update on every call. Layout runs only when flagged, using the context's size, or zero
// without a context. It then flags geometry dirty, since the boxes have changed.
void ElementDocument::UpdateDocument()
{
    UpdateStyle(false);
    if (layout_dirty_) {
        const Vector2i dims = context_ ? context_->GetDimensions() : Vector2i{};
        LayoutEngine engine;
        engine.LayoutDocument(this, {float(dims.x), float(dims.y)});
        layout_dirty_ = false;
        geometry_dirty_ = true;
    }
}

} // namespace Rml
