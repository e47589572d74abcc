/*
 * Exposes one process-wide ModRegistry through free functions, each of which takes the registry
 * mutex, calls the registry method of the same name and hands back its result. The registry is a
 * function-local static built on first use by make_registry. The mutex is a separate static, and
 * registry() itself takes no lock, so the wrappers below get their mutual exclusion only from
 * locked.
 */
#include "tivra/mod_registry.hpp"

#include "tivra/game.hpp"
#include "tivra/version.hpp"

namespace tivra::mods {

namespace {

// The save thread's last writes at exit read the configuration folder and the program's
// version: building that state first makes it outlive the registry.
ModRegistry make_registry() {
    get_config_path();
    get_project_version();
    return ModRegistry();
}

} // namespace

ModRegistry& registry() {
    // Initialised once and thread-safely on first call, as function-local statics are;
    // make_registry runs inside that initialisation, so the state it touches is fully built before
    // instance is and is destroyed after it.
    static ModRegistry instance = make_registry();
    return instance;
}

std::mutex& registry_mutex() {
    // Kept apart from the registry so taking the lock never triggers the registry's construction;
    // in the code shown, only locked takes it.
    static std::mutex mutex;
    return mutex;
}

namespace {

// Runs one registry method under the mod-registry mutex.
template <typename Method>
auto locked(Method method) {
    // std::mutex is not recursive, so a registry method that re-entered one of these wrappers on
    // the same thread would lock it twice, which is undefined behaviour.
    std::lock_guard lock(registry_mutex());
    // auto deduces void for the setters, so one template serves methods with and without a result.
    return method(registry());
}

} // namespace

// Each wrapper captures its arguments by reference, which holds because locked runs the lambda
// before returning; the lambda returns by value, so the result is produced while the lock is held.
std::string get_latest_game_mode() {
    return locked([](ModRegistry& r) { return r.get_latest_game_mode(); });
}

void set_latest_game_mode(const std::string& game_mode) {
    locked([&](ModRegistry& r) { r.set_latest_game_mode(game_mode); });
}

config::ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_config_value(mod_index, option_id); });
}

Version get_mod_version(size_t mod_index) {
    return locked([&](ModRegistry& r) { return r.get_mod_version(mod_index); });
}

std::string get_mod_id(size_t mod_index) {
    return locked([&](ModRegistry& r) { return r.get_mod_id(mod_index); });
}

std::filesystem::path get_mod_path(size_t mod_index) {
    return locked([&](ModRegistry& r) { return r.get_mod_path(mod_index); });
}

DependencyStatus is_dependency_met(size_t mod_index, const std::string& dependency_id) {
    return locked([&](ModRegistry& r) { return r.is_dependency_met(mod_index, dependency_id); });
}

std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.get_details_for_mod(mod_id); });
}

bool is_mod_blocked(const std::string& mod_id, const Version& version) {
    return locked([&](ModRegistry& r) { return r.is_mod_blocked(mod_id, version); });
}

int32_t get_mod_block_reason(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_block_reason(mod_id); });
}

std::string get_mod_id_from_filename(const std::filesystem::path& filename) {
    return locked([&](ModRegistry& r) { return r.get_mod_id_from_filename(filename); });
}

void close_mods() {
    locked([](ModRegistry& r) { r.close_mods(); });
}

std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_details(mod_game_id); });
}

bool is_mod_enabled(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.is_mod_enabled(mod_id); });
}

std::string get_mod_display_name(size_t mod_index) {
    return locked([&](ModRegistry& r) { return r.get_mod_display_name(mod_index); });
}

std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index) {
    return locked([&](ModRegistry& r) { return r.get_mod_import_info(mod_index, import_index); });
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.is_mod_auto_enabled(mod_id); });
}

void enable_mod(const std::string& mod_id, bool enabled) {
    // The third argument to ModRegistry::enable_mod is fixed to true here, so callers of this
    // wrapper cannot choose it.
    locked([&](ModRegistry& r) { r.enable_mod(mod_id, enabled, true); });
}

void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, uint64_t index) {
    locked([&](ModRegistry& r) { r.set_mod_index(mod_game_id, mod_id, index); });
}

config::ConfigSchema get_mod_config_schema(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_config_schema(mod_id); });
}

config::Config* get_mod_config(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_config(mod_id); });
}

std::vector<uint8_t> get_mod_thumbnail(const std::string& mod_id) {
    return locked([&](ModRegistry& r) { return r.get_mod_thumbnail(mod_id); });
}

} // namespace tivra::mods
