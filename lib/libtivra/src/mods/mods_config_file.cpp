/*
 * Reads and writes the mods configuration file as JSON and runs the background thread that batches
 * configuration saves. Callers post messages to save_queue_. run_save_thread gathers them until
 * the queue stays quiet for one interval, or until an end or flush message arrives.
 * write_pending_saves then copies the pending state under ops_mutex_ and writes it after releasing
 * the lock. Per-mod configs go through each config's own write_json_file; enabled mods, load order
 * and latest game mode go through save_mods_config. Flush promises are set only after the batch
 * they arrived in has been written.
 */
#include "tivra/mods/mod_registry.hpp"

#include "tivra/config/json_file.hpp"

#include <set>
#include <nlohmann/json.hpp>

namespace tivra::mods {

namespace fs = std::filesystem;

bool read_mods_config(const fs::path& path, std::string& latest_game_mode,
                      std::unordered_set<std::string>& enabled_mods, std::vector<std::string>& mod_order) {
    nlohmann::json document;
    // A file that can't be read fails the whole call and leaves all three outputs untouched.
    if (!config::read_json_file(path, document)) {
        return false;
    }
    // A readable document that isn't an object counts as success with nothing loaded, so callers
    // keep their defaults.
    if (!document.is_object()) {
        return true;
    }
    if (auto enabled = document.find("enabled_mods"); enabled != document.end()) {
        if (std::optional<std::vector<std::string>> ids = get_json_string_array(*enabled)) {
            // Ids are added to what enabled_mods already holds, since the set isn't cleared first.
            // When get_json_string_array gives no value, nothing is added.
            enabled_mods.insert(ids->begin(), ids->end());
        }
    }
    if (auto order = document.find("mod_order"); order != document.end()) {
        // Unlike enabled_mods, the order is replaced outright: when get_json_string_array gives no
        // value, the order becomes empty.
        mod_order = get_json_string_array(*order).value_or(std::vector<std::string>{});
    }
    if (auto game_mode = document.find("latest_game_mode"); game_mode != document.end()) {
        // A present but non-string value clears the game mode rather than keeping the previous
        // one.
        latest_game_mode = game_mode->is_string() ? game_mode->get<std::string>() : std::string();
    }
    return true;
}

// Copying enabled_mods into a std::set sorts the ids, so the same set writes the same array
// whatever the hash order.
bool save_mods_config(const fs::path& path, const std::string& latest_game_mode,
                      const std::unordered_set<std::string>& enabled_mods, const std::vector<std::string>& mod_order) {
    // Members in ascending key order: "enabled_mods", "latest_game_mode", "mod_order".
    const nlohmann::json document = {
        {"enabled_mods", std::set<std::string>(enabled_mods.begin(), enabled_mods.end())},
        {"latest_game_mode", latest_game_mode},
        {"mod_order", mod_order},
    };
    return config::write_json_to_file(path, document);
}

// The first message of a batch is awaited without limit, and each later one for at most
// save_interval_. A steady stream of changes therefore postpones the write until the queue stays
// quiet for a full interval. Example: with a 500 ms interval, changes at 0 ms and 300 ms are
// written once, at about 800 ms.
void ModRegistry::run_save_thread() {
    std::unordered_set<std::string> pending_mods;
    bool mods_config_dirty = false;
    bool end = false;
    // Holds the promises of flush messages in the current batch. Each is set after the batch is
    // written, so a waiter knows every change posted before its flush has been written.
    std::vector<std::shared_ptr<std::promise<void>>> flushes;
    // True when the pending writes are due now.
    auto handle = [&](ModConfigQueue& message) {
        if (auto* save_mod = std::get_if<ModConfigQueueSaveMod>(&message)) {
            pending_mods.insert(std::move(save_mod->mod_id));
        } else if (std::holds_alternative<ModConfigQueueEnd>(message)) {
            end = true;
            return true;
        } else if (auto* flush = std::get_if<ModConfigQueueFlush>(&message)) {
            flushes.push_back(std::move(flush->written));
            return true;
        } else {
            // Any message other than the three handled above marks the mods configuration file as
            // needing a rewrite.
            mods_config_dirty = true;
        }
        return false;
    };
    while (true) {
        ModConfigQueue first = save_queue_.wait();
        bool due = handle(first);
        while (!due) {
            std::optional<ModConfigQueue> next = save_queue_.wait_for(save_interval_);
            // A timeout with no message ends the batch.
            if (!next) {
                break;
            }
            due = handle(*next);
        }
        // Changes made just before the end are written too, so none is lost at exit.
        write_pending_saves(pending_mods, mods_config_dirty);
        for (const std::shared_ptr<std::promise<void>>& written : flushes) {
            written->set_value();
        }
        flushes.clear();
        if (end) {
            // Returning only after the final write and the flush acknowledgements means nothing
            // queued before the end message is dropped.
            return;
        }
    }
}

// Takes the pending state by reference and resets it. pending_mods is emptied once the mods are
// looked up, and mods_config_dirty is cleared before its values are copied.
void ModRegistry::write_pending_saves(std::unordered_set<std::string>& pending_mods, bool& mods_config_dirty) {
    std::vector<std::pair<std::shared_ptr<config::Config>, nlohmann::json>> documents;
    if (!pending_mods.empty()) {
        // ops_mutex_ is held while mod indexes are resolved, and config_mutex_ is taken inside it
        // for each mod, so this path always locks in that order.
        std::lock_guard ops_lock(ops_mutex_);
        for (const std::string& mod_id : pending_mods) {
            // Ids of mods that are no longer open are skipped and, because the set is cleared
            // below, dropped.
            if (std::optional<size_t> index = find_mod(mod_id)) {
                std::lock_guard config_lock(config_mutex_);
                const std::shared_ptr<config::Config>& config = opened_mods_[*index].config;
                // Serialising here, under the locks, and writing in the loop below, outside them,
                // keeps file I/O from blocking other users of ops_mutex_.
                documents.emplace_back(config, config->to_json());
            }
        }
        pending_mods.clear();
    }
    // The configuration store reports a failed write; the next change writes the whole file again.
    for (const auto& [config, document] : documents) {
        config->write_json_file(document);
    }

    if (!mods_config_dirty) {
        return;
    }
    mods_config_dirty = false;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> mod_order;
    std::string latest_game_mode;
    fs::path path;
    {
        std::lock_guard lock(ops_mutex_);
        // Copies are taken under ops_mutex_ so the file is written from one consistent view
        // without holding the lock during I/O.
        enabled = enabled_mods_;
        // load_order_ holds indexes into opened_mods_, and the file stores their manifest ids
        // instead.
        for (size_t mod_index : load_order_) {
            mod_order.push_back(opened_mods_[mod_index].manifest.id);
        }
        latest_game_mode = latest_game_mode_;
        path = mods_config_path_;
    }
    // Before the runtime named the file there is nowhere to write it.
    if (!path.empty()) {
        save_mods_config(path, latest_game_mode, enabled, mod_order);
    }
}

} // namespace tivra::mods
