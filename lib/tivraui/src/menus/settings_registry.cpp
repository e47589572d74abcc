/*
 * Keeps the settings tabs and the option sets behind them, in registration order.
 * create_config_tab pairs an option set with a tab whose page builder, close check and close
 * action look the set up again by id. finalize loads every set and the control bindings exactly
 * once, after which the modal may be built. reset_registry empties everything so that registration
 * can start over.
 */
#include <deque>
#include <stdexcept>
#include <utility>

#include "tivra/config_path.hpp"
#include "tivraui/menus/settings.h"
#include "settings_modal.h"
#include "tivrainput/controls_file.h"

namespace tivraui::config {

namespace {

struct RegisteredConfig {
    std::string id;
    tivra::config::Config config;
};

std::vector<TabEntry> g_tabs;
// A deque: registering another set never moves the ones before it.
std::deque<RegisteredConfig> g_configs;
bool g_loaded = false;

// A tab whose pending changes need confirmation refuses to close and opens a prompt instead. Apply
// saves and Discard reverts, and if the whole modal was closing, either choice calls close_modal
// again.
bool config_tab_can_close(const std::string& id, const std::string& name, TabCloseContext context)
{
    tivra::config::Config& config = get_config(id);
    if (!config.requires_confirmation() || !config.has_pending_changes())
        return true;
    open_unapplied_changes_prompt(name + " options have unapplied changes.",
        [id, context] {
            get_config(id).save();
            if (context == TabCloseContext::ClosingModal)
                close_modal();
        },
        [id, context] {
            get_config(id).revert_temp_config();
            if (context == TabCloseContext::ClosingModal)
                close_modal();
        });
    return false;
}

} // namespace

tivra::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation)
{
    g_configs.push_back({id, tivra::config::Config(name, id, requires_confirmation)});
    // The lambdas hold the id by value and look the set up each time they run.
    add_tab(name, id,
        [id](ContextId context, Element* parent) { create_options_page(context, parent, get_config_for_tab(id)); },
        [id, name](TabCloseContext context) { return config_tab_can_close(id, name, context); },
        [id](TabCloseContext) {
            tivra::config::Config& config = get_config(id);
            if (!config.requires_confirmation())
                config.save();
        });
    return g_configs.back().config;
}

void add_tab(const std::string& name, const std::string& id, std::function<void(ContextId, Element*)> create_page,
    std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close)
{
    TabEntry tab;
    tab.name = name;
    tab.id = id;
    tab.create_page = std::move(create_page);
    tab.can_close = std::move(can_close);
    tab.on_close = std::move(on_close);
    g_tabs.push_back(std::move(tab));
}

const std::vector<TabEntry>& get_tabs() { return g_tabs; }

tivra::config::Config* find_config(const std::string& id)
{
    // If ids are duplicated, the first registered set is found.
    for (RegisteredConfig& entry : g_configs)
        if (entry.id == id)
            return &entry.config;
    return nullptr;
}

tivra::config::Config& get_config(const std::string& id)
{
    if (tivra::config::Config* config = find_config(id))
        return *config;
    throw std::runtime_error("Could not find config with ID '" + id + "'.");
}

tivra::config::Config& get_config_for_tab(const std::string& id)
{
    if (tivra::config::Config* config = find_config(id))
        return *config;
    throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
}

void finalize()
{
    if (g_loaded)
        throw std::runtime_error("Configurations have already been loaded.");
    // Each set is loaded with an empty argument. The bindings are then read from controls.json in
    // the config folder, the same file the controls tab saves.
    for (RegisteredConfig& entry : g_configs)
        entry.config.load({});
    tivrainput::load_controls(tivra::get_config_path() / "controls.json");
    g_loaded = true;
}

bool is_loaded() { return g_loaded; }

void set_tab_visible(const std::string& id, bool visible)
{
    // Once the modal exists, the change goes straight to it. Before that, the tab's hidden flag is
    // stored and init_modal applies it.
    if (settings_modal_exists()) {
        set_modal_tab_visible(id, visible);
        return;
    }
    for (TabEntry& tab : g_tabs) {
        if (tab.id == id) {
            tab.hidden = !visible;
            return;
        }
    }
    throw std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
}

void reset_registry()
{
    g_tabs.clear();
    g_configs.clear();
    g_loaded = false;
    reset_settings_modal();
    reset_tab_flags();
}

} // namespace tivraui::config
