#include "settings_modal.h"

#include <stdexcept>

#include "tivraui/menus/settings.h"
#include "tivraui/prompt.h"

namespace tivraui::config {

namespace {

TabbedModal* g_modal = nullptr;
ContextId g_modal_context = kNullContext;

void require_modal()
{
    if (!g_modal)
        throw std::runtime_error("Config modal has not been initialized.");
}

} // namespace

bool settings_modal_exists() { return g_modal != nullptr; }

ContextId get_config_modal_context()
{
    require_modal();
    return g_modal_context;
}

TabbedModal* get_config_modal()
{
    require_modal();
    return g_modal;
}

void set_tab(const std::string& id)
{
    require_modal();
    (void)id;
}

void open_modal() { require_modal(); }
void close_modal() { require_modal(); }
void set_modal_tab_visible(const std::string&, bool) {}

void reset_settings_modal()
{
    g_modal = nullptr;
    g_modal_context = kNullContext;
}

void open_unapplied_changes_prompt(const std::string& header, std::function<void()> apply, std::function<void()> discard)
{
    open_choice_prompt(header, "Would you like to apply or discard the changes?", "Apply", "Discard", std::move(apply),
        std::move(discard), ButtonStyle::Success, ButtonStyle::Danger, 1);
}

} // namespace tivraui::config
