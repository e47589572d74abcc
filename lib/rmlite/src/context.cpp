/*
 * Context owns a root element whose children are the loaded documents, and drives their lifecycle:
 * loading from file or memory, per-frame updates, rendering through a painter, and unloading.
 * Unloading has two phases. A document is detached and announced at once, but kept in unloaded_
 * until the next Update or destruction frees it. Plugins registered for document events hear of
 * each open, load and unload. Changing the viewport size or the dp ratio dirties every document's
 * definition, so values that depend on them resolve again.
 */
#include "rmlite/Context.h"

#include <algorithm>

#include "core_state.h"
#include "element_painter.h"
#include "rml_builder.h"
#include "rmlite/Factory.h"
#include "rmlite/Log.h"
#include "rmlite/Plugin.h"
#include "rmlite/StyleSheetSpecification.h"
#include "xml_parser.h"

namespace Rml {

// Visits the whole subtree depth-first, parent before children, counting children with
// GetNumChildren(true).
void Context::notify_dp_ratio_change(Element* element)
{
    element->OnDpRatioChange();
    for (int i = 0; i < element->GetNumChildren(true); ++i)
        notify_dp_ratio_change(element->GetChild(i));
}

Context::Context(const String& name, RenderInterface* render_interface)
    : name_(name), render_interface_(render_interface), root_(new Element("#root")),
      painter_(std::make_unique<ElementPainter>(render_interface))
{}

Context::~Context()
{
    // Order: unload each document, which fires Unload and the plugin callbacks, free the unloaded
    // documents, then the root, then the painter.
    UnloadAllDocuments();
    ReleaseUnloadedDocuments();
    root_.reset();
    painter_.reset();
}

void Context::SetDimensions(Vector2i dimensions)
{
    // Equal dimensions return early, so no Resize event fires.
    if (dimensions == dimensions_)
        return;
    dimensions_ = dimensions;
    // vw, vh and percentages of the viewport resolve again.
    for (int i = 0; i < root_->GetNumChildren(); ++i) {
        root_->GetChild(i)->DirtyDefinition(true);
        root_->GetChild(i)->DispatchEvent(EventId::Resize, {});
    }
}

void Context::SetDensityIndependentPixelRatio(float dp_ratio)
{
    // Non-positive ratios are ignored along with unchanged ones.
    if (dp_ratio == dp_ratio_ || dp_ratio <= 0)
        return;
    dp_ratio_ = dp_ratio;
    for (int i = 0; i < root_->GetNumChildren(); ++i)
        root_->GetChild(i)->DirtyDefinition(true);
    // Starts at the root, so the root and every document receive OnDpRatioChange after their
    // definitions are dirtied.
    notify_dp_ratio_change(root_.get());
}

bool Context::Update()
{
    // Documents unloaded since the last call are freed here, before the remaining ones update.
    ReleaseUnloadedDocuments();
    for (int i = 0; i < root_->GetNumChildren(); ++i)
        static_cast<ElementDocument*>(root_->GetChild(i))->UpdateDocument();
    // Elements may have moved under a still mouse.
    if (mouse_inside_)
        UpdateHoverChain(0);
    return true;
}

bool Context::Render()
{
    painter_->Render(DocumentsInStackOrder());
    return true;
}

Vector<ElementDocument*> Context::DocumentsInStackOrder()
{
    Vector<ElementDocument*> documents;
    for (int i = 0; i < root_->GetNumChildren(); ++i)
        documents.push_back(static_cast<ElementDocument*>(root_->GetChild(i)));
    // Documents stack by z-index, then in stack order.
    std::stable_sort(documents.begin(), documents.end(),
        [](const ElementDocument* a, const ElementDocument* b) { return a->GetZIndex() < b->GetZIndex(); });
    return documents;
}

ElementDocument* Context::AddDocument(ElementPtr element, const String& source_url)
{
    // An element that is not an ElementDocument is logged, and the call returns nullptr without
    // attaching it.
    auto* document = dynamic_cast<ElementDocument*>(element.get());
    if (!document) {
        Log::Message(Log::LT_ERROR, "The body instancer made an element that is not a document.");
        return nullptr;
    }
    // The context and the URL are set before the document joins the root.
    document->context_ = this;
    document->SetSourceURL(source_url);
    root_->AppendChild(std::move(element));
    return document;
}

ElementDocument* Context::CreateDocument(const String& instancer_name)
{
    // The source URL is empty. Unlike LoadDocumentFromMemory, this path neither updates the
    // document nor dispatches Load.
    ElementDocument* document = AddDocument(Factory::InstanceElement(nullptr, instancer_name, "body", {}), "");
    if (document)
        for_each_plugin(Plugin::EVT_DOCUMENT, [document](Plugin* p) { p->OnDocumentLoad(document); });
    return document;
}

ElementDocument* Context::LoadDocument(const String& document_path)
{
    // OnDocumentOpen goes out before the file is read, so plugins also hear of documents that then
    // fail to load.
    for_each_plugin(Plugin::EVT_DOCUMENT, [&](Plugin* p) { p->OnDocumentOpen(this, document_path); });
    String text;
    if (!read_file(document_path, text)) {
        Log::Message(Log::LT_ERROR, "Failed to open document '%s'.", document_path.c_str());
        return nullptr;
    }
    return LoadDocumentFromMemory(text, document_path);
}

ElementDocument* Context::LoadDocumentFromMemory(const String& document_rml, const String& source_url)
{
    // A parse failure returns nullptr before any document is created.
    const std::optional<XmlNode> root = parse_xml(document_rml, source_url);
    if (!root)
        return nullptr;
    ElementDocument* document = AddDocument(Factory::InstanceElement(nullptr, "body", "body", {}), source_url);
    if (!document)
        return nullptr;
    // Documents start hidden until shown.
    document->SetProperty(PropertyId::Visibility, Property(Style::Visibility::Hidden));
    // Order: build the content, let plugins see it, update the document once, and only then
    // dispatch Load.
    build_document(document, *root, source_url);
    for_each_plugin(Plugin::EVT_DOCUMENT, [document](Plugin* p) { p->OnDocumentLoad(document); });
    document->UpdateDocument();
    document->DispatchEvent(EventId::Load, {});
    return document;
}

void Context::UnloadDocument(ElementDocument* document)
{
    // Ignores null, documents already closing, and anything that is not a direct child of this
    // root, so repeated calls do nothing.
    if (!document || document->closing_ || document->GetParentNode() != root_.get())
        return;
    // Set before the Unload event, so a handler that calls UnloadDocument again returns early.
    document->closing_ = true;
    OnElementDetach(document);
    document->DispatchEvent(EventId::Unload, {});
    for_each_plugin(Plugin::EVT_DOCUMENT, [document](Plugin* p) { p->OnDocumentUnload(document); });
    // The removed element moves into unloaded_ and stays alive until ReleaseUnloadedDocuments.
    unloaded_.push_back(root_->RemoveChild(document));
}

void Context::UnloadAllDocuments()
{
    // Unloads from the last document to the first; each call removes that child from the root.
    while (root_->GetNumChildren() > 0)
        UnloadDocument(static_cast<ElementDocument*>(root_->GetChild(root_->GetNumChildren() - 1)));
}

void Context::ReleaseUnloadedDocuments() { unloaded_.clear(); }

int Context::GetNumDocuments() const { return root_->GetNumChildren(); }

// index goes straight to GetChild, so it must be in range.
ElementDocument* Context::GetDocument(int index) { return static_cast<ElementDocument*>(root_->GetChild(index)); }

ElementDocument* Context::GetDocument(const String& id)
{
    // Returns the first document with a matching id; any later document with the same id is not
    // reached.
    for (int i = 0; i < root_->GetNumChildren(); ++i)
        if (root_->GetChild(i)->GetId() == id)
            return static_cast<ElementDocument*>(root_->GetChild(i));
    return nullptr;
}

} // namespace Rml
