// UI contexts: one library document with the frontend's elements and styles built on it, addressed by
// 32-bit keys. A thread opens a context before it touches anything inside it; misuse is fatal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Rml {
class ElementDocument;
}

namespace tivraui {

class Style;
class Element;
class Document;
class Label;
class Button;
enum class LabelStyle : uint32_t;
enum class ButtonStyle : uint32_t;

enum class ContextErrorType : uint32_t {
    OpenWithoutClose,
    OpenInvalidContext,
    CloseWithoutOpen,
    CloseWrongContext,
    DestroyInvalidElement,
    GetContextWithoutOpen,
    AddResourceWithoutOpen,
    AddResourceWrongContext,
    UpdateElementWithoutContext,
    UpdateElementWrongContext,
    SetTextElementWithoutContext,
    SetTextElementWrongContext,
    GetResourceWithoutOpen,
    GetResourceFailed,
    DestroyResourceWithoutOpen,
    DestroyResourceWrongContext,
    DestroyResourceNotFound,
    GetDocumentInvalidContext,
    GetAutofocusInvalidContext,
    SetAutofocusInvalidContext,
    InternalError,
};

// The message of an error type; "Unknown UI context error" past the last one.
const char* context_error_message(ContextErrorType type);
// Shows "Fatal error in mod - <message>." and ends the process with status 1.
[[noreturn]] void context_error(ContextErrorType type);

constexpr uint32_t kElementFlag = 1u << 30;

struct ResourceId {
    uint32_t slot_id;

    bool is_element() const { return (slot_id & kElementFlag) != 0 && (slot_id >> 31) == 0; }
    // The resource in the thread's open context; fatal when none is open or the id does not resolve.
    Style* operator->() const;
    Style& operator*() const { return *operator->(); }
    bool operator==(const ResourceId&) const = default;
};

constexpr ResourceId kNullResource{0xFFFFFFFF};
// What the mod interface passes for the root of the open context.
constexpr ResourceId kRootResource{0xFFFFFFFE};

struct ContextId {
    uint32_t slot_id;

    void open() const;
    void close() const;
    // Opens the context unless the thread has it open already; true when the caller must close it.
    bool open_if_not_already() const;

    ResourceId create_resource_id(bool is_element) const;
    Style* add_resource(ResourceId id, std::unique_ptr<Style> resource) const;
    Style* create_style() const;
    // Builds an element of class T with (new id, parent, args...) and hands it to the context.
    template <typename T, typename... Args>
    T* create_element(Element* parent, Args&&... args) const;
    // Shorthands for the elements every screen makes: a plain "div", and labels by preset or style.
    Element* create_div_element(Element* parent) const;
    Label* create_label_with_typography(Element* parent, std::string_view text, uint32_t typography) const;
    Label* create_label_with_style(Element* parent, std::string_view text, LabelStyle style) const;
    // A button of height 72.
    Button* create_button_with_style(Element* parent, std::string_view text, ButtonStyle style) const;

    void destroy_resource(ResourceId id) const;
    void destroy_resource(Style* resource) const;
    void destroy_element(Element* element) const;
    void add_wrapper_child(Element* element) const;
    // Destroys the root's children and the wrapper children.
    void clear_contents() const;

    void queue_update(ResourceId id) const;
    void queue_set_text(Element* element, std::string text) const;
    // Delivers queued update events, then applies queued texts.
    void process_updates() const;

    Element* get_focused_element() const;

    Rml::ElementDocument* get_document() const;
    Document* get_root_element() const;
    Element* get_autofocus_element() const;
    void set_autofocus_element(Element* element) const;
    Element* get_last_focused_element() const;
    bool captures_input() const;
    bool captures_mouse() const;
    void set_captures_input(bool captures) const;
    void set_captures_mouse(bool captures) const;

    bool operator==(const ContextId&) const = default;
};

constexpr ContextId kNullContext{0xFFFFFFFF};

// A new empty, hidden context over a fresh library document.
ContextId create_context();
// A context over an existing library document.
ContextId create_context(Rml::ElementDocument* document);
void destroy_all_contexts();
ContextId get_context_from_document(Rml::ElementDocument* document);
// The thread's open context; fatal when none is open.
ContextId get_current_context();
// The thread's open context, or kNullContext.
ContextId query_current_context();
// Closes the thread's open context if there is one and returns it (or kNullContext).
ContextId try_close_current_context();
Style* get_resource(ResourceId id);

} // namespace tivraui
