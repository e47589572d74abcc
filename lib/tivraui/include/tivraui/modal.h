// A full-screen dialog alone in a context of its own: a dimming overlay and a centred window with a
// header and a body. Menu-action keys run the handlers set for them; Toggle closes by default.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "tivraui/document.h"

namespace tivraui {

enum class ModalType : int32_t { Default };

class Modal;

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
    Modal(ResourceId id, Element* parent, ContextId context, ModalType type);
    // A new context holding a new modal.
    static Modal* create(ModalType type);

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "Modal"; }
    virtual void open();
    virtual bool close();

    void set_on_close(std::function<void()> callback) { on_close = std::move(callback); }
    void set_menu_action(MenuAction action, std::function<void()> handler, std::string label);
    void remove_menu_action(MenuAction action);
    bool is_open() const { return open_; }
    ContextId get_context() const { return context; }
    Element* get_header_left() const { return header_left; }
    Element* get_header_right() const { return header_right; }
    Element* get_body() const { return body; }
    Element* get_window() const { return window; }

private:
    struct Action {
        std::function<void()> handler;
        std::string label;
    };

    bool open_ = false;
    Element* window = nullptr;
    Element* header = nullptr;
    Element* header_left = nullptr;
    Element* header_right = nullptr;
    ModalOverlay* overlay = nullptr;
    Element* body = nullptr;
    ModalType modal_type;
    std::function<void()> on_close;
    std::unordered_map<MenuAction, Action> menu_actions;
    ContextId context;
};

} // namespace tivraui
