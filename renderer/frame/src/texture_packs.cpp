/*
 * Collects texture pack changes from any thread as actions in one process-wide concurrent queue
 * and applies them later to a TexturePackSet on the thread that owns it. A set keeps the enabled
 * packs with their file paths, and separately the ids switched off through a pack's own enable
 * option. Only packs that are enabled and not switched off become layers, in id order.
 */
#include "lumira/frame/texture_packs.h"

#include <algorithm>

#include <concurrentqueue/concurrentqueue.h>

#include "tivra/mods/mod_registry.hpp"

namespace tivraui::renderer {

namespace {

// Producers enqueue without tokens: the queue keeps one internal producer per thread.
moodycamel::ConcurrentQueue<TexturePackAction> &action_queue() {
    // A function-local static is built on first use, in a thread-safe way.
    static moodycamel::ConcurrentQueue<TexturePackAction> queue;
    return queue;
}

void enqueue(TexturePackAction action) {
    // Fails only when no producer can be made for this thread; the action is then dropped.
    action_queue().enqueue(std::move(action));
}

} // namespace

void trigger_texture_pack_update() {
    enqueue(TexturePackUpdateAction{});
}

void disable_texture_pack(const std::string &mod_id) {
    enqueue(TexturePackDisableAction{mod_id});
}

void secondary_enable_texture_pack(const std::string &mod_id) {
    enqueue(TexturePackSecondaryEnableAction{mod_id});
}

void secondary_disable_texture_pack(const std::string &mod_id) {
    enqueue(TexturePackSecondaryDisableAction{mod_id});
}

void enable_texture_pack(const tivra::mods::ModRegistry &registry, const tivra::mods::ModManifest &manifest) {
    const std::string &mod_id = manifest.id;
    // The enable action goes first, so the secondary action below is applied after it when both
    // come from this thread.
    enqueue(TexturePackEnableAction{mod_id, registry.get_mod_filename(mod_id)});
    const tivra::config::ConfigSchema &schema = registry.get_mod_config_schema(mod_id);
    const auto found = schema.option_indices.find(texture_pack_enable_option_id);
    // Without the special option, or with an index outside the options, only the enable is queued.
    if (found == schema.option_indices.end() || found->second >= schema.options.size()) {
        return;
    }
    const tivra::config::ConfigOption &option = schema.options[found->second];
    if (!is_texture_pack_enable_option(option)) {
        return;
    }
    const tivra::config::ConfigValue value = registry.get_mod_config_value(mod_id, texture_pack_enable_option_id);
    const auto *index = std::get_if<uint32_t>(&value);
    const auto *flag = std::get_if<bool>(&value);
    // An enum option counts as on for any index but 0 and a bool when true; a value of another
    // kind counts as off.
    const bool on = (option.type == tivra::config::ConfigOptionType::Enum && index != nullptr && *index != 0) ||
                    (option.type == tivra::config::ConfigOptionType::Bool && flag != nullptr && *flag);
    if (on) {
        secondary_enable_texture_pack(mod_id);
    } else {
        secondary_disable_texture_pack(mod_id);
    }
}

// Returns true only for the special id with a bool type or an enum of exactly two values; any
// other type is reported, when a reporter is given, and rejected.
bool is_texture_pack_enable_option(const tivra::config::ConfigOption &option, const ErrorReporter &report) {
    if (option.id != texture_pack_enable_option_id) {
        return false;
    }
    const std::string prefix = std::string("Mod has the special config option id for enabling an HD texture pack (\"") +
                               texture_pack_enable_option_id + "\"), ";
    switch (option.type) {
    case tivra::config::ConfigOptionType::Bool: return true;
    case tivra::config::ConfigOptionType::Enum: {
        const auto *data = std::get_if<tivra::config::EnumOptionData>(&option.details);
        if (data != nullptr && data->options.size() == 2) {
            return true;
        }
        if (report) {
            report(prefix + "but the config option doesn't have exactly 2 values.");
        }
        return false;
    }
    default:
        if (report) {
            report(prefix + "but the config option is not an enum.");
        }
        return false;
    }
}

bool TexturePackSet::apply_queued_actions() {
    bool any = false;
    TexturePackAction action;
    // Drains everything queued so far, in each producer's order, and reports whether anything
    // changed.
    while (action_queue().try_dequeue(action)) {
        apply(action);
        any = true;
    }
    return any;
}

void TexturePackSet::apply(const TexturePackAction &action) {
    std::visit(
        [this](const auto &a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, TexturePackEnableAction>) {
                // Enabling again replaces the stored path.
                enabled[a.mod_id] = a.path;
            } else if constexpr (std::is_same_v<T, TexturePackDisableAction>) {
                enabled.erase(a.mod_id);
            } else if constexpr (std::is_same_v<T, TexturePackSecondaryEnableAction>) {
                // Secondary switches only touch the second set, so a pack disabled by its option
                // stays disabled across a disable and a re-enable.
                secondary_disabled.erase(a.mod_id);
            } else if constexpr (std::is_same_v<T, TexturePackSecondaryDisableAction>) {
                secondary_disabled.insert(a.mod_id);
            }
        },
        action);
}

std::vector<std::string> TexturePackSet::layer_order() const {
    std::vector<std::string> ids;
    for (const auto &[id, path] : enabled) {
        if (secondary_disabled.count(id) == 0) {
            ids.push_back(id);
        }
    }
    // Sorted by id so the layer order does not depend on the map's order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<Lumira::ReplacementDirectory> TexturePackSet::layer_directories() const {
    std::vector<Lumira::ReplacementDirectory> directories;
    for (const std::string &id : layer_order()) {
        // at cannot throw here, since layer_order lists only ids in enabled.
        directories.push_back({enabled.at(id), ""});
    }
    return directories;
}

} // namespace tivraui::renderer
