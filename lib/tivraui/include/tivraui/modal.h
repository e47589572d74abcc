// A full-screen dialog alone in a context of its own: a dimming overlay, a centred window with a
// header and a body, and a bar at the bottom that shows which keys or buttons run the modal's menu
// actions. Menu-action keys run the handlers set for them; Toggle closes by default.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "tivraui/config_page.h"
#include "tivraui/document.h"

namespace tivraui {

enum class ModalType : int32_t { Default };

class Modal;

// Where the hint bar takes its glyphs from: a controller or keyboard binding profile, or nothing.
struct PromptDevice {
    enum Kind : int32_t { Controller, Keyboard, None };
    int32_t kind = None;
    int32_t profile = -1;
    bool operator==(const PromptDevice&) const = default;
};
// The device of player 1, or in single-player mode the kind of the UI's last navigation input.
PromptDevice get_prompt_device();

// The dimmed area around the window; clicks on it do nothing.
class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId id, Element* parent, Modal* modal);
    void process_event(const Event&) override {}
    std::string_view get_type_name() const override { return "ModalOverlay"; }

private:
    Modal* modal;
};

class Modal : public Element {
public:
    // Needs the modal's context open on the calling thread, as do set_menu_action and rebuild_hint_bar.
    Modal(ResourceId id, Element* parent, ContextId context, ModalType type);
    // A new context holding a new modal.
    static Modal* create(ModalType type) { return create_in_new_context<Modal>(type); }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Modal"; }
    virtual void open();
    virtual bool close();

    void set_on_close(std::function<void()> callback) { on_close = std::move(callback); }
    void set_menu_action(MenuAction action, std::function<void()> handler, std::string label);
    void remove_menu_action(MenuAction action);
    // Shows the actions with a label, in a fixed order, with the bindings of the prompt device.
    void rebuild_hint_bar();
    bool is_open() const { return open_; }
    ContextId get_context() const { return context; }
    ConfigHeaderFooter* get_header() const { return header; }
    Element* get_header_left() const { return header->left; }
    Element* get_header_right() const { return header->right; }
    Element* get_hint_bar() const { return hint_bar; }
    Element* get_body() const { return body; }
    Element* get_window() const { return window; }

protected:
    template <typename T>
    static T* create_in_new_context(ModalType type)
    {
        const ContextId context = create_context();
        context.open();
        T* modal = context.create_element<T>(context.get_root_element(), context, type);
        context.close();
        return modal;
    }

private:
    struct Action {
        std::function<void()> handler;
        std::string label;
    };

    bool open_ = false;
    Element* window = nullptr;
    ConfigHeaderFooter* header = nullptr;
    ModalOverlay* overlay = nullptr;
    Element* body = nullptr;
    Element* hint_bar = nullptr;
    ModalType modal_type;
    std::function<void()> on_close;
    std::unordered_map<MenuAction, Action> menu_actions;
    PromptDevice prompt_device{PromptDevice::None, -1};
    ContextId context;
};

} // namespace tivraui
