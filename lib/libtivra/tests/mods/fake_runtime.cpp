#include "fake_runtime.hpp"

#include <mutex>

namespace tivra::mods::testing {

FakeRuntime& fake_runtime() {
    static FakeRuntime runtime;
    return runtime;
}

namespace {
std::mutex mod_mutex;
} // namespace

} // namespace tivra::mods::testing

using tivra::mods::testing::fake_runtime;
using tivra::mods::testing::mod_mutex;

namespace tivra {

void* alloc(uint8_t* rdram, uint32_t size) {
    auto& runtime = fake_runtime();
    if (runtime.heap_exhausted) {
        return nullptr;
    }
    const uint32_t offset = runtime.heap_next;
    runtime.heap_blocks[offset] = size;
    runtime.heap_next += (size + 15) & ~15u;
    return rdram + offset;
}

void free(uint8_t* rdram, void* pointer) {
    fake_runtime().heap_blocks.erase(uint32_t(static_cast<uint8_t*>(pointer) - rdram));
}

std::filesystem::path get_save_file_path() {
    return fake_runtime().save_file_path;
}

void change_save_file(const std::string& folder_name, const std::string& file_name) {
    fake_runtime().changed_save_file = {folder_name, file_name};
}

} // namespace tivra

namespace tivra::overlays {

void register_base_export(const std::string& name, void* native) {
    fake_runtime().base_exports.try_emplace(name, native);
}

void register_mod_aware_export(const std::string& name, ModAwareExport function) {
    fake_runtime().mod_aware_exports.try_emplace(name, function);
}

} // namespace tivra::overlays

namespace tivra::mods {

std::filesystem::path get_mods_directory() {
    return fake_runtime().mods_directory;
}

ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id) {
    std::lock_guard lock(mod_mutex);
    return fake_runtime().registry->get_mod_config_value(mod_index, option_id);
}

Version get_mod_version(size_t mod_index) {
    std::lock_guard lock(mod_mutex);
    return fake_runtime().registry->get_mod_version(mod_index);
}

std::string get_mod_id(size_t mod_index) {
    std::lock_guard lock(mod_mutex);
    return fake_runtime().registry->get_mod_id(mod_index);
}

std::filesystem::path get_mod_path(size_t mod_index) {
    std::lock_guard lock(mod_mutex);
    return fake_runtime().registry->get_mod_path(mod_index);
}

DependencyStatus is_dependency_met(size_t mod_index, const std::string& dependency_id) {
    std::lock_guard lock(mod_mutex);
    return fake_runtime().registry->is_dependency_met(mod_index, dependency_id);
}

} // namespace tivra::mods
