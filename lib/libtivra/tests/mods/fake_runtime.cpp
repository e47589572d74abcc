/*
 * Backs the runtime's heap, save file and mods folder calls with one process-wide FakeRuntime that
 * tests set and inspect.
 */
#include "fake_runtime.hpp"

namespace tivra::mods::testing {

FakeRuntime& fake_runtime() {
    static FakeRuntime runtime;
    return runtime;
}

} // namespace tivra::mods::testing

using tivra::mods::testing::fake_runtime;

namespace tivra {

void* alloc(uint8_t* rdram, uint32_t size) {
    auto& runtime = fake_runtime();
    if (runtime.heap_exhausted) {
        return nullptr;
    }
    const uint32_t offset = runtime.heap_next;
    runtime.heap_blocks[offset] = size;
    // A bump allocator: sizes round up to a multiple of 16, so a 20-byte block advances it by 32,
    // and freed space is never reused.
    runtime.heap_next += (size + 15) & ~15u;
    return rdram + offset;
}

void free(uint8_t* rdram, void* pointer) {
    // free only erases the block's record, which is keyed by its offset.
    fake_runtime().heap_blocks.erase(uint32_t(static_cast<uint8_t*>(pointer) - rdram));
}

std::filesystem::path get_save_file_path() {
    return fake_runtime().save_file_path;
}

void change_save_file(const std::string& folder_name, const std::string& file_name) {
    fake_runtime().changed_save_file = {folder_name, file_name};
}

} // namespace tivra

namespace tivra::mods {

std::filesystem::path get_mods_directory() {
    return fake_runtime().mods_directory;
}

} // namespace tivra::mods
