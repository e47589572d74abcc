/*
 * Keeps the registry of UI contexts and each context's table of resources, and makes each thread
 * work in at most one open context at a time. ContextId::open locks the context's mutex and binds
 * it to thread-local state. Resource creation, destruction, update queuing and text queuing all
 * check that the calling thread holds that same context, and stop through context_error otherwise.
 * A resource is created in two steps: create_resource_id reserves an empty slot and add_resource
 * fills it. Queued updates and texts are applied by process_updates.
 */
#include "tivraui/context.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "sorvane/error.hpp"
#include "tivraui/document.h"
#include "tivraui/program_config.h"
#include "tivraui/slot_map.h"
#include "tivraui/ui_library.h"

namespace tivraui {

namespace {

constexpr uint32_t kKeyMask = 0x3FFFFFFF; // slot index and version, without the element flag

// Text to apply to an element during the next process_updates.
struct PendingText {
    std::string text;
    ResourceId element;
};

// Per-context state. open locks the mutex and close unlocks it, so two threads cannot have the
// same context open at once.
struct ContextRecord {
    std::mutex mutex;
    // Keyed by slot key without the element flag. A slot holds null between create_resource_id and
    // add_resource.
    SlotMap<std::unique_ptr<Style>> resources;
    Rml::ElementDocument* document = nullptr;
    std::unique_ptr<Document> root;
    Element* autofocus = nullptr;
    std::vector<ResourceId> wrapper_children;
    // Keys of elements that get an update event in the next process_updates. Because this is a
    // set, queuing the same element twice sends only one event.
    std::unordered_set<uint32_t> update_set;
    std::vector<PendingText> pending_texts;
    bool captures_input = true;
    bool captures_mouse = true;
    ResourceId root_id = kNullResource;

    Style* find(ResourceId id)
    {
        std::unique_ptr<Style>* slot = resources.find(id.slot_id & kKeyMask);
        return slot ? slot->get() : nullptr;
    }
    bool resolves(ResourceId id) { return resources.find(id.slot_id & kKeyMask) != nullptr; }

    // Resources go in slot order; one whose destructor destroyed another leaves that key unresolved.
    void destroy_resources()
    {
        std::vector<uint32_t> keys;
        resources.for_each([&](uint32_t key, std::unique_ptr<Style>&) { keys.push_back(key); });
        for (uint32_t key : keys)
            if (std::optional<std::unique_ptr<Style>> resource = resources.erase(key))
                resource->reset();
    }

    // The root goes before the remaining resources, so the document clears its children while they
    // are still in the table.
    ~ContextRecord()
    {
        pending_texts.clear();
        wrapper_children.clear();
        update_set.clear();
        root.reset();
        destroy_resources();
    }
};

// Has its own mutex. The documents map lets get_context_from_document find a context by its
// library document.
struct Registry {
    std::recursive_mutex mutex;
    SlotMap<std::unique_ptr<ContextRecord>> contexts;
    std::unordered_map<Rml::ElementDocument*, ContextId> documents;
};

// Never destroyed: records hold library documents, which must not outlive the library's shutdown.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// The context open on this thread, or null. t_open_id mirrors it, and bind always sets both
// together.
thread_local ContextRecord* t_open = nullptr;
thread_local ContextId t_open_id = kNullContext;

ContextRecord* lookup(ContextId id)
{
    std::unique_ptr<ContextRecord>* record = registry().contexts.find(id.slot_id);
    return record ? record->get() : nullptr;
}

// Returns the open record only when it is id. none_open and other_open choose the message for the
// two failure cases.
ContextRecord& require_open(ContextId id, ContextErrorType none_open, ContextErrorType other_open)
{
    if (!t_open)
        context_error(none_open);
    if (t_open_id != id)
        context_error(other_open);
    return *t_open;
}

void bind(ContextRecord* record, ContextId id)
{
    t_open = record;
    t_open_id = id;
}

// Indexed by ContextErrorType, so the order must follow the enum. context_error_message falls back
// to a generic text for indexes past the end.
constexpr const char* kMessages[] = {
    "Attempted to open a UI context without closing another UI context",
    "Attempted to open an invalid UI context",
    "Attempted to close a UI context without one being open",
    "Attempted to close a different UI context than the one that's open",
    "Attempted to destroy an invalid UI element",
    "Attempted to get the current UI context with no UI context open",
    "Attempted to create a UI resource with no open UI context",
    "Attempted to create a UI resource in a different UI context than the one that's open",
    "Attempted to update a UI element with no open UI context",
    "Attempted to update a UI element in a different UI context than the one that's open",
    "Attempted to set the text of a UI element with no open UI context",
    "Attempted to set the text of a UI element in a different UI context than the one that's open",
    "Attempted to get a UI resource with no open UI context",
    "Failed to get a UI resource from the current open UI context",
    "Attempted to destroy a UI resource with no open UI context",
    "Attempted to destroy a UI resource in a different UI context than the one that's open",
    "Attempted to destroy a UI resource that doesn't exist in the current context",
    "Attempted to get the document of an invalid UI context",
    "Attempted to get the autofocus element of an invalid UI context",
    "Attempted to set the autofocus element of an invalid UI context",
    "Internal error in UI context",
};

} // namespace

const char* context_error_message(ContextErrorType type)
{
    const auto index = size_t(type);
    return index < std::size(kMessages) ? kMessages[index] : "Unknown UI context error";
}

// Shows the message in a message box and then calls fatal_exit.
void context_error(ContextErrorType type)
{
    const std::string message = std::string("Fatal error in mod - ") + context_error_message(type) + ".";
    message_box(message.c_str());
    sorvane::fatal_exit("ui_context", 171, "context_error", 1);
}

// Resolves through the thread's open context, so dereferencing a ResourceId with no context open
// reports an error.
Style* ResourceId::operator->() const { return get_resource(*this); }

// The root slot is reserved before the element is built because the element needs its id. The slot
// then holds an Element, while root holds a separate Document with the same id and library
// document.
ContextId create_context(Rml::ElementDocument* document)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto record = std::make_unique<ContextRecord>();
    ContextRecord& rec = *record;
    rec.document = document;
    const std::optional<uint32_t> root_key = rec.resources.insert(nullptr);
    const std::optional<uint32_t> key = r.contexts.insert(std::move(record));
    if (!root_key || !key)
        context_error(ContextErrorType::InternalError);
    rec.root_id = ResourceId{*root_key};
    *rec.resources.find(*root_key) = std::make_unique<Element>(rec.root_id, document);
    rec.root = std::make_unique<Document>(rec.root_id, document);
    const ContextId id{*key};
    // Lets get_context_from_document find this context from its library document.
    r.documents[document] = id;
    return id;
}

ContextId create_context()
{
    Rml::ElementDocument* document = create_empty_document();
    const ContextId id = create_context(document);
    // Opened only for the source URL step and then closed, so the new context is returned closed
    // with its document hidden.
    id.open();
    // Relative paths in the document resolve against the assets folder.
    document->SetSourceURL(get_asset_path("").string());
    id.close();
    document->Hide();
    return id;
}

void destroy_all_contexts()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // All records are listed first, so neither pass walks the slot map while erasing from it.
    std::vector<std::pair<ContextId, ContextRecord*>> records;
    r.contexts.for_each([&](uint32_t key, std::unique_ptr<ContextRecord>& record) { records.emplace_back(ContextId{key}, record.get()); });
    for (auto [id, record] : records) {
        // Each context is bound as this thread's open one, so clear_contents passes its
        // open-context check.
        std::lock_guard context_lock(record->mutex);
        bind(record, id);
        id.clear_contents();
        bind(nullptr, kNullContext);
    }
    // Resources left outside the root's tree may still destroy children through the open context.
    for (auto [id, record] : records) {
        bind(record, id);
        r.contexts.erase(id.slot_id);
        bind(nullptr, kNullContext);
    }
    r.contexts.clear();
    r.documents.clear();
}

ContextId get_context_from_document(Rml::ElementDocument* document)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.documents.find(document);
    return it == r.documents.end() ? kNullContext : it->second;
}

ContextId get_current_context()
{
    if (!t_open)
        context_error(ContextErrorType::GetContextWithoutOpen);
    return t_open_id;
}

// Like get_current_context, but returns kNullContext instead of reporting an error when no context
// is open.
ContextId query_current_context() { return t_open ? t_open_id : kNullContext; }

// Returns the id that was closed, or kNullContext, so the caller can reopen it later.
ContextId try_close_current_context()
{
    if (!t_open)
        return kNullContext;
    const ContextId id = t_open_id;
    id.close();
    return id;
}

Style* get_resource(ResourceId id)
{
    if (!t_open)
        context_error(ContextErrorType::GetResourceWithoutOpen);
    // The element flag is masked off, so ids that differ only in that flag find the same entry.
    std::unique_ptr<Style>* slot = t_open->resources.find(id.slot_id & kKeyMask);
    if (!slot)
        context_error(ContextErrorType::GetResourceFailed);
    return slot->get();
}

// Fails when any context is already open on the thread, even this one; open_if_not_already covers
// the reentrant case.
void ContextId::open() const
{
    if (t_open)
        context_error(ContextErrorType::OpenWithoutClose);
    ContextRecord* record;
    {
        std::lock_guard lock(registry().mutex);
        record = lookup(*this);
        if (!record)
            context_error(ContextErrorType::OpenInvalidContext);
    }
    // Locked after the registry lock is released, so waiting while another thread has this context
    // open does not block registry lookups.
    record->mutex.lock();
    bind(record, *this);
}

void ContextId::close() const
{
    if (!t_open)
        context_error(ContextErrorType::CloseWithoutOpen);
    if (t_open_id != *this)
        context_error(ContextErrorType::CloseWrongContext);
    ContextRecord* record = t_open;
    bind(nullptr, kNullContext);
    record->mutex.unlock();
}

// Returns true only when it opened the context, which tells the caller whether it must close it.
bool ContextId::open_if_not_already() const
{
    if (t_open && t_open_id == *this)
        return false;
    open();
    return true;
}

ResourceId ContextId::create_resource_id(bool is_element) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::AddResourceWithoutOpen, ContextErrorType::AddResourceWrongContext);
    const std::optional<uint32_t> key = record.resources.insert(nullptr);
    if (!key)
        context_error(ContextErrorType::InternalError);
    // The flag marks the ids that process_updates and queued texts treat as elements.
    return ResourceId{(*key & kKeyMask) | (is_element ? kElementFlag : 0)};
}

Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> resource) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::AddResourceWithoutOpen, ContextErrorType::AddResourceWrongContext);
    // Fills the placeholder reserved by create_resource_id. A slot that at_slot cannot find is
    // reported as an internal error.
    std::unique_ptr<Style>* slot = record.resources.at_slot(id.slot_id);
    if (!slot)
        context_error(ContextErrorType::InternalError);
    *slot = std::move(resource);
    Style* stored = slot->get();
    if (stored->is_element()) {
        auto* element = static_cast<Element*>(stored);
        // Each element's library id is built from its type name and id.slot_id, and
        // get_focused_element matches on this id. Each new element is also queued for a first
        // update.
        element->set_id(std::string(element->get_type_name()) + "-" + std::to_string(id.slot_id));
        record.update_set.insert(id.slot_id);
    }
    return stored;
}

Style* ContextId::create_style() const
{
    const ResourceId id = create_resource_id(false);
    return add_resource(id, std::make_unique<Style>(id));
}

void ContextId::destroy_resource(ResourceId id) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::DestroyResourceWithoutOpen, ContextErrorType::DestroyResourceWrongContext);
    std::optional<std::unique_ptr<Style>> resource = record.resources.erase(id.slot_id & kKeyMask);
    if (!resource)
        context_error(ContextErrorType::DestroyResourceNotFound);
    // The destructor runs once the id no longer resolves.
    resource->reset();
}

void ContextId::destroy_resource(Style* resource) const { destroy_resource(resource->get_resource_id()); }

void ContextId::destroy_element(Element* element) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::DestroyResourceWithoutOpen, ContextErrorType::DestroyResourceWrongContext);
    // Clears the document's last focused and hovered pointers first, so they never point at the
    // destroyed element.
    record.root->forget_element(element);
    destroy_resource(element->get_resource_id());
}

void ContextId::add_wrapper_child(Element* element) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::AddResourceWithoutOpen, ContextErrorType::AddResourceWrongContext);
    record.wrapper_children.push_back(element->get_resource_id());
}

// Clears the root's children, then destroys the wrapper children registered through
// add_wrapper_child.
void ContextId::clear_contents() const
{
    ContextRecord& record = require_open(*this, ContextErrorType::DestroyResourceWithoutOpen, ContextErrorType::DestroyResourceWrongContext);
    record.root->clear_children();
    // Wrapper children may have been destroyed on their own since; those ids no longer resolve.
    for (ResourceId id : record.wrapper_children)
        if (record.resolves(id))
            destroy_resource(id);
    record.wrapper_children.clear();
}

void ContextId::queue_update(ResourceId id) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::UpdateElementWithoutContext, ContextErrorType::UpdateElementWrongContext);
    // An id that no longer resolves in this context is reported as belonging to another context.
    if (id != record.root_id && !record.resolves(id))
        context_error(ContextErrorType::UpdateElementWrongContext);
    record.update_set.insert(id.slot_id);
}

void ContextId::queue_set_text(Element* element, std::string text) const
{
    ContextRecord& record = require_open(*this, ContextErrorType::SetTextElementWithoutContext, ContextErrorType::SetTextElementWrongContext);
    record.pending_texts.push_back({std::move(text), element->get_resource_id()});
}

// Like the other operations, requires this context to be the one open on the thread.
void ContextId::process_updates() const
{
    if (!t_open || t_open_id != *this)
        context_error(ContextErrorType::InternalError);
    ContextRecord& record = *t_open;
    // Taking the set first means updates queued by the handlers land in a fresh set for the next
    // call, not in this loop.
    const std::unordered_set<uint32_t> updates = std::exchange(record.update_set, {});
    const Event update = Event::update();
    for (uint32_t key : updates) {
        const ResourceId id{key};
        // The root key dispatches to the Document, not to the plain Element stored in its slot.
        if (id == record.root_id) {
            record.root->dispatch_event(update);
            continue;
        }
        if (!id.is_element())
            continue;
        if (Style* resource = record.find(id))
            static_cast<Element*>(resource)->dispatch_event(update);
    }
    // Texts are applied after all update events and in queue order, so the last text queued for an
    // element wins. Elements destroyed in the meantime are skipped.
    const std::vector<PendingText> texts = std::exchange(record.pending_texts, {});
    for (const PendingText& pending : texts) {
        Style* resource = pending.element.is_element() ? record.find(pending.element) : nullptr;
        if (resource)
            static_cast<Element*>(resource)->get_library_element()->SetInnerRML(pending.text);
    }
}

// Scans every resource, comparing the library focus element's id with the ids assigned in
// add_resource. An element with an empty id never matches.
Element* ContextId::get_focused_element() const
{
    ContextRecord& record = require_open(*this, ContextErrorType::AddResourceWithoutOpen, ContextErrorType::AddResourceWrongContext);
    Rml::Context* library = record.document->GetContext();
    Rml::Element* focused = library ? library->GetFocusElement() : nullptr;
    if (!focused)
        return nullptr;
    const Rml::String& focused_id = focused->GetId();
    Element* match = nullptr;
    record.resources.for_each([&](uint32_t, std::unique_ptr<Style>& resource) {
        if (!match && resource && resource->is_element()) {
            auto* element = static_cast<Element*>(resource.get());
            if (!element->get_id().empty() && element->get_id() == focused_id)
                match = element;
        }
    });
    return match;
}

namespace {

// Runs fn on the record while holding the registry lock, and reports error when the id is not
// registered.
template <typename Fn>
auto with_record(ContextId id, ContextErrorType error, Fn&& fn)
{
    std::lock_guard lock(registry().mutex);
    ContextRecord* record = lookup(id);
    if (!record)
        context_error(error);
    return fn(*record);
}

} // namespace

Rml::ElementDocument* ContextId::get_document() const
{
    return with_record(*this, ContextErrorType::GetDocumentInvalidContext, [](ContextRecord& r) { return r.document; });
}

Document* ContextId::get_root_element() const
{
    return with_record(*this, ContextErrorType::GetDocumentInvalidContext, [](ContextRecord& r) { return r.root.get(); });
}

Element* ContextId::get_autofocus_element() const
{
    return with_record(*this, ContextErrorType::GetAutofocusInvalidContext, [](ContextRecord& r) { return r.autofocus; });
}

void ContextId::set_autofocus_element(Element* element) const
{
    with_record(*this, ContextErrorType::SetAutofocusInvalidContext, [element](ContextRecord& r) { r.autofocus = element; });
}

// Unlike the getters above, an unknown context gives null rather than an error. The captures flags
// below likewise read false and ignore writes for an unknown context.
Element* ContextId::get_last_focused_element() const
{
    std::lock_guard lock(registry().mutex);
    ContextRecord* record = lookup(*this);
    return record ? record->root->get_last_focused_element() : nullptr;
}

bool ContextId::captures_input() const
{
    std::lock_guard lock(registry().mutex);
    ContextRecord* record = lookup(*this);
    return record && record->captures_input;
}

bool ContextId::captures_mouse() const
{
    std::lock_guard lock(registry().mutex);
    ContextRecord* record = lookup(*this);
    return record && record->captures_mouse;
}

void ContextId::set_captures_input(bool captures) const
{
    std::lock_guard lock(registry().mutex);
    if (ContextRecord* record = lookup(*this))
        record->captures_input = captures;
}

void ContextId::set_captures_mouse(bool captures) const
{
    std::lock_guard lock(registry().mutex);
    if (ContextRecord* record = lookup(*this))
        record->captures_mouse = captures;
}

} // namespace tivraui
