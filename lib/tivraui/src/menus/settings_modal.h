// What the settings registry needs of the modal and the pages, kept apart from the public interface.
#pragma once

#include <functional>
#include <string>

#include "tivra/config/config.hpp"
#include "tivraui/context.h"

namespace tivraui {
class Element;
}

namespace tivraui::config {

bool settings_modal_exists();
void set_modal_tab_visible(const std::string& id, bool visible);
void reset_settings_modal();
// Forgets which of the program's tabs were created.
void reset_tab_flags();
// "Apply" runs apply, "Discard" runs discard; the prompt opens with "Discard" focused.
void open_unapplied_changes_prompt(const std::string& header, std::function<void()> apply, std::function<void()> discard);
// The generic page of an option set, built under parent in the open context.
void create_options_page(ContextId context, Element* parent, tivra::config::Config& config);
void create_controls_page(ContextId context, Element* parent);
// Shows the menu bindings again in the modal's hint bar, from whatever context the caller has open.
void rebuild_modal_hint_bar();
void reset_graphics_tab_flag();

} // namespace tivraui::config
