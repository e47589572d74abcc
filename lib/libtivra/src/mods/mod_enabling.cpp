/*
 * Decides which mods are enabled and where each sits in load order. A mod with a nonzero block
 * reason in blocked_mods_ can be vetoed by version. Enabling a mod also auto-enables its required
 * dependencies through walk_dependencies, and disabling one rebuilds the auto-enabled set from the
 * mods still enabled. While a game is loaded, content type callbacks fire as mods change state.
 * set_mod_index moves one mod, rebuilds positions, notifies content types and queues a save.
 */
#include "tivra/mods/mod_registry.hpp"

#include <algorithm>

namespace tivra::mods {

namespace {

// All parts -1 with no label means the block covers every version.
bool is_any_version(const Version& version) {
    return version.major == -1 && version.minor == -1 && version.patch == -1 && version.label.empty();
}

} // namespace

bool ModRegistry::is_mod_blocked(const std::string& mod_id, const Version& version) const {
    auto it = blocked_mods_.find(mod_id);
    if (it == blocked_mods_.end() || it->second.reason == 0) {
        return false;
    }
    const Version& bound = it->second.version_bound;
    if (is_any_version(bound)) {
        return true;
    }
    // Anything at or below the bound is blocked, label ignored: bound 2.1.0 blocks 2.1.0 and 1.9.5
    // but not 2.1.1.
    return std::tie(version.major, version.minor, version.patch) <= std::tie(bound.major, bound.minor, bound.patch);
}

int32_t ModRegistry::get_mod_block_reason(const std::string& mod_id) const {
    auto it = blocked_mods_.find(mod_id);
    return it == blocked_mods_.end() ? 0 : it->second.reason;
}

Version ModRegistry::get_mod_block_version(const std::string& mod_id) const {
    auto it = blocked_mods_.find(mod_id);
    return it == blocked_mods_.end() ? Version{} : it->second.version_bound;
}

void ModRegistry::call_on_enabled(OpenedMod& mod) {
    for (ContentTypeId id : mod.content_types) {
        if (content_types_[id].on_enabled) {
            content_types_[id].on_enabled(*this, mod);
        }
    }
}

void ModRegistry::call_on_disabled(OpenedMod& mod) {
    for (ContentTypeId id : mod.content_types) {
        if (content_types_[id].on_disabled) {
            content_types_[id].on_disabled(*this, mod);
        }
    }
}

// Each newly seen required dependency is added to auto_enabled, reported and then followed.
// Optional ones, and ones blocked at the version they name, are not followed, and the set check
// ends cycles. An id matching no opened mod is still added and reported, just not followed.
void ModRegistry::walk_dependencies(const std::string& mod_id, std::unordered_set<std::string>& auto_enabled,
                                    const std::function<void(const std::string&)>& on_added) const {
    std::vector<std::string> stack{mod_id};
    while (!stack.empty()) {
        // Moved out before pop_back destroys the element.
        const std::string id = std::move(stack.back());
        stack.pop_back();
        std::optional<size_t> index = find_mod(id);
        if (!index) {
            continue;
        }
        for (const ModDependency& dependency : opened_mods_[*index].manifest.dependencies) {
            if (dependency.optional || auto_enabled.contains(dependency.mod_id) ||
                is_mod_blocked(dependency.mod_id, dependency.version)) {
                continue;
            }
            auto_enabled.insert(dependency.mod_id);
            stack.push_back(dependency.mod_id);
            if (on_added) {
                on_added(dependency.mod_id);
            }
        }
    }
}

void ModRegistry::enable_mod(const std::string& mod_id, bool enabled, bool trigger_save) {
    std::lock_guard lock(ops_mutex_);
    std::optional<size_t> index = find_mod(mod_id);
    if (!index) {
        return;
    }
    OpenedMod& mod = opened_mods_[*index];
    const bool loaded = loaded_game_index_ != -1;
    // With a game loaded (index not -1), only runtime-toggleable mods that support it can change.
    if (loaded && (!mod.runtime_toggleable || !supports_game(mod, loaded_game_index_))) {
        return;
    }
    if (is_mod_blocked(mod_id, mod.manifest.version)) {
        return;
    }

    if (enabled) {
        // insert reports false for an already enabled mod, so repeating an enable fires nothing
        // and walks nothing.
        if (enabled_mods_.insert(mod_id).second) {
            if (loaded) {
                call_on_enabled(mod);
            }
            walk_dependencies(mod_id, auto_enabled_mods_, [&](const std::string& added) {
                std::optional<size_t> added_index = find_mod(added);
                if (loaded && added_index) {
                    call_on_enabled(opened_mods_[*added_index]);
                }
            });
        }
    } else if (enabled_mods_.erase(mod_id) != 0) {
        if (loaded) {
            call_on_disabled(mod);
        }
        // The auto-enabled set is rebuilt by walking from every mod still enabled, so a shared
        // dependency survives: if A and B both need C, disabling A keeps C.
        std::unordered_set<std::string> still_required;
        for (const std::string& id : enabled_mods_) {
            walk_dependencies(id, still_required, nullptr);
        }
        if (loaded) {
            // Only mods dropping out of the set get on_disabled, while the set itself is replaced
            // even with no game loaded.
            for (const std::string& id : auto_enabled_mods_) {
                std::optional<size_t> dropped = find_mod(id);
                if (!still_required.contains(id) && dropped) {
                    call_on_disabled(opened_mods_[*dropped]);
                }
            }
        }
        auto_enabled_mods_ = std::move(still_required);
    }

    if (trigger_save) {
        save_queue_.post(ModConfigQueueSave{});
    }
}

// Moves mod_id to the index-th place among mods supporting game_id (all mods when it is empty) and
// keeps the others' relative order; an index past the end appends. E.g. with {A,B,C,D}, all games,
// and D moved to 1, D is inserted before B and the old D is erased, giving {A,D,B,C}.
void ModRegistry::set_mod_index(const std::string& game_id, const std::string& mod_id, uint64_t index) {
    std::lock_guard lock(ops_mutex_);
    const int64_t game_index = find_game_index(game_id);
    std::optional<size_t> moved = find_mod(mod_id);
    if (!moved) {
        return;
    }
    const bool all_games = game_id.empty();
    bool inserted = false;
    bool erased = false;
    bool pass_over = false;
    size_t inserted_at = 0;
    uint64_t counted = 0;
    for (size_t i = 0; i < load_order_.size() && !(inserted && erased); i++) {
        const size_t entry = load_order_[i];
        if (!all_games && !supports_game(opened_mods_[entry], game_index)) {
            continue;
        }
        if (pass_over) {
            // The first counted entry after the erased one took its place: it is neither
            // examined nor counted, so the positions after it count as before the erasure.
            pass_over = false;
            continue;
        }
        if (!inserted && counted == index) {
            load_order_.insert(load_order_.begin() + std::ptrdiff_t(i), *moved);
            inserted = true;
            inserted_at = i; // the entry moved one place back and is examined next
        } else if (!erased && entry == *moved) {
            load_order_.erase(load_order_.begin() + std::ptrdiff_t(i));
            erased = true;
            pass_over = true;
            // At i of 0 this wraps, and the loop's increment brings i back to 0, as unsigned
            // arithmetic defines.
            i--; // revisit the entry that took its place
        }
        counted++;
    }
    if (!inserted) {
        load_order_.push_back(*moved);
        inserted_at = load_order_.size() - 1;
    }
    // A mod that was never counted (not for this game) still leaves its old place.
    if (!erased) {
        for (size_t i = 0; i < load_order_.size(); i++) {
            if (i != inserted_at && load_order_[i] == *moved) {
                load_order_.erase(load_order_.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    rebuild_order_positions();
    for (ContentTypeId id : opened_mods_[*moved].content_types) {
        if (content_types_[id].on_reordered) {
            content_types_[id].on_reordered(*this);
        }
    }
    // A save is queued on every call that finds the mod, even when the order did not change.
    save_queue_.post(ModConfigQueueSave{});
}

} // namespace tivra::mods
