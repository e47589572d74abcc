/*
 * Keeps one process-wide registry, created on first use, of game entries keyed by game id,
 * together with the current save type in an atomic. The save-type queries turn that type into
 * which save media are allowed. AllKinds allows every medium.
 */
#include "tivra/game.hpp"

#include "sorvane/error.hpp"
#include "tivra/mod_registry.hpp"

#include <atomic>
#include <mutex>

namespace tivra {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, GameEntry> games;
    std::atomic<SaveType> save_type{SaveType::NoSave};
};

Registry& state() {
    static Registry registry;
    return registry;
}

} // namespace

// An empty display name ends the program. For a duplicate id, emplace keeps the first entry. The
// mod game id is registered only after the games mutex is released, so the two locks are never
// held together.
void register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        sorvane::report_error("Game display name was not set.");
        sorvane::fatal_exit(__FILE__, __LINE__, __func__, 1);
    }
    {
        std::lock_guard lock(state().mutex);
        state().games.emplace(entry.game_id, entry);
    }
    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(mods::registry_mutex());
        mods::registry().register_game(entry.mod_game_id);
    }
}

// Returns a pointer into the map, or null for an unknown id.
const GameEntry* find_game(const std::string& game_id) {
    const auto found = state().games.find(game_id);
    return found != state().games.end() ? &found->second : nullptr;
}

const std::unordered_map<std::string, GameEntry>& registered_games() {
    return state().games;
}

SaveType get_save_type() {
    return state().save_type.load();
}

void set_save_type(SaveType type) {
    state().save_type.store(type);
}

// Both EEPROM sizes count, as does AllKinds.
bool eeprom_allowed() {
    const SaveType type = get_save_type();
    return type == SaveType::Eeprom4K || type == SaveType::Eeprom16K || type == SaveType::AllKinds;
}

bool sram_allowed() {
    const SaveType type = get_save_type();
    return type == SaveType::StaticRam || type == SaveType::AllKinds;
}

bool flash_allowed() {
    const SaveType type = get_save_type();
    return type == SaveType::FlashMemory || type == SaveType::AllKinds;
}

} // namespace tivra
