/*
 * Implements the native functions that mod code running on the emulated console calls for its
 * configuration values, version, save file and paths, and registers them under tivra_ names. Each
 * native reads its arguments from the guest registers in ctx (a0 to a2) and reads or writes
 * emulated memory through sorvane's byte and word helpers. It returns through v0 with return_s32,
 * or through f0 for doubles. Mod-aware natives also receive the calling mod's index and query the
 * locked registry wrappers with it. Strings handed back live in the guest heap until the mod
 * passes them to tivra_free_config_string.
 */
#include "tivra/mods/config_natives.hpp"

#include "tivra/heap.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/mods/number_conversion.hpp"
#include "tivra/overlays.hpp"
#include "tivra/saves.hpp"

#include "../ultra/native_abi.hpp"
#include "platform/safe_file.h"
#include "sorvane/guest_memory.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

namespace tivra::mods {

namespace {

using ultra::return_s32;

// The end of the read-write part of the emulated memory that mod code may address.
constexpr uint32_t guest_memory_end = 0xA0000000;

// Compares size with the room left rather than adding it to address, so nothing wraps: address
// 0x9FFFFFFE with size 4 leaves room 2 and fails.
bool in_guest_memory(uint32_t address, uint32_t size) {
    return address >= sorvane::guest_base && address < guest_memory_end && size <= guest_memory_end - address;
}

// The zero-terminated string at the address in a0, each byte at its address XOR 3. A string
// that runs to the end of the emulated memory ends there; an address outside it reads as "".
std::string read_guest_string(const uint8_t* rdram, const tivra_context* ctx) {
    std::string text;
    // Each byte's address is checked on its own, so a string with no terminator stops at
    // guest_memory_end; no other length limit applies.
    for (uint32_t address = ultra::a0(ctx); in_guest_memory(address, 1); address++) {
        const char c = char(sorvane::load_byte(rdram, address));
        if (c == '\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// A copy of the text in the guest heap; v0 = its console address, or 0 when the heap
// cannot hold it.
void return_guest_string(uint8_t* rdram, tivra_context* ctx, std::string_view text) {
    // Rounds up to a multiple of 16 that always leaves room for the terminator: 15 characters give
    // 16 bytes, 16 characters give 32.
    const uint64_t size = (uint64_t(text.size()) & ~uint64_t{15}) + 16;
    // The cap keeps the size within alloc's 32-bit parameter; a larger size is handled below like
    // a failed allocation.
    uint8_t* copy = size <= UINT32_MAX ? static_cast<uint8_t*>(tivra::alloc(rdram, uint32_t(size))) : nullptr;
    const uint64_t offset = copy != nullptr ? uint64_t(copy - rdram) : 0;
    // The block must lie wholly below guest_memory_end so that every byte written below has a
    // console address the guest can reach.
    if (copy == nullptr || offset + size > guest_memory_end - sorvane::guest_base) {
        if (copy != nullptr) {
            tivra::free(rdram, copy);
        }
        std::fprintf(stderr, "The guest heap cannot hold a string of %zu bytes\n", text.size() + 1);
        return_s32(ctx, 0);
        return;
    }
    // A host offset into rdram becomes a console address by adding guest_base, the inverse of
    // host_address in free_config_string.
    const uint32_t address = sorvane::guest_base + uint32_t(offset);
    // i reaching text.size() writes the terminator; bytes go through store_byte so that
    // read_guest_string's load_byte reads them back in order.
    for (uint32_t i = 0; i <= text.size(); i++) {
        sorvane::store_byte(rdram, address + i, i < text.size() ? uint8_t(text[i]) : 0);
    }
    return_s32(ctx, int32_t(address));
}

void write_guest_u32(uint8_t* rdram, uint32_t address, uint32_t value) {
    // A pointer outside guest memory is ignored without any error, so that output stays unwritten.
    if (in_guest_memory(address, 4)) {
        sorvane::store_word(rdram, address, value);
    }
}

void return_path(uint8_t* rdram, tivra_context* ctx, const std::filesystem::path& path) {
    // Made absolute so the mod gets a full host path that does not depend on the working
    // directory.
    return_guest_string(rdram, ctx, std::filesystem::absolute(path).string());
}

void get_config_u32(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    const config::ConfigValue value = get_mod_config_value(mod_index, read_guest_string(rdram, ctx));
    int32_t result = 0;
    // uint32_t values are returned bit for bit, doubles through truncate_to_int32, booleans as 0
    // or 1; any other alternative, such as a string, returns 0.
    if (const uint32_t* index = std::get_if<uint32_t>(&value)) {
        result = int32_t(*index);
    } else if (const double* number = std::get_if<double>(&value)) {
        result = truncate_to_int32(*number);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1 : 0;
    }
    return_s32(ctx, result);
}

void get_config_double(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    const config::ConfigValue value = get_mod_config_value(mod_index, read_guest_string(rdram, ctx));
    double result = 0.0;
    if (const uint32_t* index = std::get_if<uint32_t>(&value)) {
        result = double(*index);
    } else if (const double* number = std::get_if<double>(&value)) {
        result = *number;
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1.0 : 0.0;
    }
    // The double goes back in f0, not v0.
    ctx->f0.d = result;
}

void get_config_string(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    const config::ConfigValue value = get_mod_config_value(mod_index, read_guest_string(rdram, ctx));
    // A non-string option returns 0 in v0, the same value as a failed allocation, so the mod
    // cannot tell the two apart.
    if (const std::string* text = std::get_if<std::string>(&value)) {
        return_guest_string(rdram, ctx, *text);
    } else {
        return_s32(ctx, 0);
    }
}

void free_config_string(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t address = ultra::a0(ctx);
    if (in_guest_memory(address, 1)) {
        tivra::free(rdram, sorvane::host_address(rdram, address));
    }
}

void get_mod_version_native(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    const Version version = get_mod_version(mod_index);
    // a0, a1 and a2 point to the mod's major, minor and patch outputs; each is written only if it
    // lies in guest memory.
    write_guest_u32(rdram, ultra::a0(ctx), uint32_t(version.major));
    write_guest_u32(rdram, ultra::a1(ctx), uint32_t(version.minor));
    write_guest_u32(rdram, ultra::a2(ctx), uint32_t(version.patch));
}

void change_save_file_native(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    const std::string save_name = read_guest_string(rdram, ctx);
    // A save name from a mod names one file in the mod's save folder, nothing else.
    const std::string mod_id = get_mod_id(mod_index);
    // is_plain_file_name runs first, so change_save_file never sees a rejected name; a failure is
    // only logged and the mod gets no status back.
    if (!platform::is_plain_file_name(save_name) || !tivra::change_save_file(mod_id, save_name)) {
        std::fprintf(stderr, "Mod %s asked for an invalid save file name \"%s\"\n", mod_id.c_str(),
                     save_name.c_str());
    }
}

void get_save_file_path_native(uint8_t* rdram, tivra_context* ctx) {
    return_path(rdram, ctx, tivra::get_save_file_path());
}

void get_mod_folder_path(uint8_t* rdram, tivra_context* ctx) {
    return_path(rdram, ctx, get_mods_directory());
}

void get_mod_file_path(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    return_path(rdram, ctx, get_mod_path(mod_index));
}

void is_dependency_met_native(uint8_t* rdram, tivra_context* ctx, size_t mod_index) {
    // DependencyStatus reaches the mod as its underlying integer value.
    return_s32(ctx, int32_t(is_dependency_met(mod_index, read_guest_string(rdram, ctx))));
}

// Base exports are registered as untyped pointers, so each native is cast to void* here.
void* base_native(void (*native)(uint8_t*, tivra_context*)) {
    return reinterpret_cast<void*>(native);
}

} // namespace

// Natives that take a mod index are registered as mod-aware; freeing a string and the save and
// mods folder paths act alike for every mod and are base exports.
void register_config_exports() {
    using overlays::register_base_export;
    using overlays::register_mod_aware_export;
    register_mod_aware_export("tivra_get_config_u32", get_config_u32);
    register_mod_aware_export("tivra_get_config_double", get_config_double);
    register_mod_aware_export("tivra_get_config_string", get_config_string);
    register_base_export("tivra_free_config_string", base_native(free_config_string));
    register_mod_aware_export("tivra_get_mod_version", get_mod_version_native);
    register_mod_aware_export("tivra_change_save_file", change_save_file_native);
    register_base_export("tivra_get_save_file_path", base_native(get_save_file_path_native));
    register_base_export("tivra_get_mod_folder_path", base_native(get_mod_folder_path));
    register_mod_aware_export("tivra_get_mod_file_path", get_mod_file_path);
    register_mod_aware_export("tivra_is_dependency_met", is_dependency_met_native);
}

} // namespace tivra::mods
