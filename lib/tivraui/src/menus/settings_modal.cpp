/*
 * Owns the single settings modal. init_modal builds it from the registered tabs once the
 * configurations are loaded, and the other entry points forward to it. Each operation on the modal
 * runs through with_modal_context, which closes whatever context the caller had open, opens the
 * modal's context and reopens the caller's afterwards. reset_settings_modal only forgets the
 * pointer, so init_modal can run again.
 */
#include "settings_modal.h"

#include <stdexcept>

#include "tivra/game_status.hpp"
#include "tivraui/button.h"
#include "tivraui/menus/settings.h"
#include "tivraui/prompt.h"

namespace tivraui::config {

namespace {

TabbedModal* g_modal = nullptr;

TabbedModal* require_modal()
{
    // The accessors and the forwarding entry points reach the modal through here, so they throw
    // until init_modal has run.
    if (!g_modal)
        throw std::runtime_error("Config modal has not been initialized.");
    return g_modal;
}

// Runs an operation of the modal with its context open on this thread, whatever context the caller
// had open (the launcher's entries call in with the launcher's open).
template <typename Fn>
auto with_modal_context(Fn&& fn)
{
    TabbedModal* modal = require_modal();
    const ContextId previous = try_close_current_context();
    const ContextId context = modal->get_context();
    context.open();
    // The destructor restores the contexts even when fn throws. It runs after fn's result has been
    // produced.
    struct Restore {
        ContextId context, previous;
        ~Restore()
        {
            context.close();
            if (previous != kNullContext)
                previous.open();
        }
    } restore{context, previous};
    return fn(*modal);
}

} // namespace

bool settings_modal_exists() { return g_modal != nullptr; }

void init_modal()
{
    // finalize() must have loaded the configurations first, and the modal may be built only once
    // between resets.
    if (!is_loaded())
        throw std::runtime_error("Configurations have not been loaded. Call tivraui::config::finalize() first.");
    if (g_modal)
        throw std::runtime_error("Config modal has already been initialized.");
    g_modal = TabbedModal::create(ModalType::Default);
    const ContextId context = g_modal->get_context();
    context.open();
    // Tabs appear in registration order. A tab marked hidden is added and then hidden, so it still
    // exists in the modal.
    for (const TabEntry& tab : get_tabs()) {
        g_modal->add_tab(tab);
        if (tab.hidden)
            g_modal->set_tab_visible(tab.id, false);
    }
    g_modal->set_active_tab_index(0);
    IconButton* quit = context.create_element<IconButton>(g_modal->get_header_right(), std::string("icons/Quit.svg"), ButtonStyle::Basic, 56);
    quit->add_pressed_callback([] {
        // Before a game starts, the quit button exits at once; after that, it asks first.
        if (tivra::is_game_started())
            open_quit_game_prompt();
        else
            tivra::request_exit();
    });
    IconButton* close = context.create_element<IconButton>(g_modal->get_header_right(), std::string("icons/X.svg"), ButtonStyle::Basic, 56);
    close->add_pressed_callback([] { close_modal(); });
    context.close();
}

ContextId get_config_modal_context() { return require_modal()->get_context(); }
TabbedModal* get_config_modal() { return require_modal(); }

void set_tab(const std::string& id)
{
    // Without a modal, the error for a registered id (the modal is not built yet) differs from the
    // error for an unknown id.
    if (!g_modal) {
        for (const TabEntry& tab : get_tabs())
            if (tab.id == id)
                throw std::runtime_error("Config modal has not been initialized.");
        throw std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
    }
    with_modal_context([&](TabbedModal& modal) { modal.set_active_tab(id); });
}

void set_modal_tab_visible(const std::string& id, bool visible)
{
    with_modal_context([&](TabbedModal& modal) { modal.set_tab_visible(id, visible); });
}

void open_modal()
{
    with_modal_context([](TabbedModal& modal) { modal.open(); });
}

void close_modal()
{
    with_modal_context([](TabbedModal& modal) { modal.close(); });
}

void rebuild_modal_hint_bar()
{
    with_modal_context([](TabbedModal& modal) { modal.rebuild_hint_bar(); });
}

void reset_settings_modal() { g_modal = nullptr; }

void open_unapplied_changes_prompt(const std::string& header, std::function<void()> apply, std::function<void()> discard)
{
    open_choice_prompt(header, "Would you like to apply or discard the changes?", "Apply", "Discard", std::move(apply),
        std::move(discard), ButtonStyle::Success, ButtonStyle::Danger, 1);
}

} // namespace tivraui::config
