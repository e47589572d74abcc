/*
 * Runs mod hooks on game functions and lets hook code read the hooked function's return values.
 * hook_table keeps one slot per hook site, with callbacks sorted by load order, ascending at entry
 * and descending at return. run_hook pushes the triggering context on a per-thread stack and
 * resets ctx from it after each callback, while the get_return natives read the top of that stack.
 * register_hook_exports publishes those natives for mods to import.
 */
#include "tivra/mods/mod_hooks.hpp"

#include "tivra/mods/mod_registry.hpp"
#include "tivra/overlays.hpp"

#include "sorvane/error.hpp"

#include <algorithm>
#include <cstdio>

namespace tivra::mods {

namespace {

std::vector<HookSlot> hook_table;

// The contexts at which the hooks running on this thread were triggered, innermost last;
// the bottom entry is all zero, which return-value natives outside any hook read.
struct HookContextStack {
    std::vector<tivra_context> contexts = std::vector<tivra_context>(1);
};
thread_local HookContextStack hook_context_stack;

const tivra_context& hook_context() {
    return hook_context_stack.contexts.back();
}

// Callers first narrow through a signed type, so converting from int64_t keeps the sign across the
// full register.
gpr sign_extend(int64_t value) {
    return static_cast<gpr>(value);
}

// Copies the 32-bit return in the hook context's r2 into the caller's r2, sign-extended.
void get_return_32(uint8_t*, tivra_context* ctx) {
    ctx->r2 = sign_extend(static_cast<int32_t>(hook_context().r2));
}
void get_return_s16(uint8_t*, tivra_context* ctx) {
    ctx->r2 = sign_extend(static_cast<int16_t>(hook_context().r2));
}
void get_return_u16(uint8_t*, tivra_context* ctx) {
    // The unsigned readers zero-extend instead.
    ctx->r2 = static_cast<uint16_t>(hook_context().r2);
}
void get_return_s8(uint8_t*, tivra_context* ctx) {
    ctx->r2 = sign_extend(static_cast<int8_t>(hook_context().r2));
}
void get_return_u8(uint8_t*, tivra_context* ctx) {
    ctx->r2 = static_cast<uint8_t>(hook_context().r2);
}
// A 64-bit value spans r2 and r3, and each half is sign-extended as a 32-bit value.
void get_return_64(uint8_t*, tivra_context* ctx) {
    ctx->r2 = sign_extend(static_cast<int32_t>(hook_context().r2));
    ctx->r3 = sign_extend(static_cast<int32_t>(hook_context().r3));
}
void get_return_float(uint8_t*, tivra_context* ctx) {
    ctx->f0.u32l = hook_context().f0.u32l;
}
void get_return_double(uint8_t*, tivra_context* ctx) {
    ctx->f0.u64 = hook_context().f0.u64;
}

} // namespace

// std::sort is not stable, so callbacks sharing one load position may run in any relative order.
void sort_by_load_order(std::vector<ModCallback>& callbacks, const ModRegistry& registry, bool descending) {
    std::sort(callbacks.begin(), callbacks.end(), [&](const ModCallback& a, const ModCallback& b) {
        const int64_t left = registry.get_mod_order_index_at(a.mod_index);
        const int64_t right = registry.get_mod_order_index_at(b.mod_index);
        return descending ? left > right : left < right;
    });
}

void set_hook_slot_count(size_t count) {
    hook_table.resize(count);
}

void set_hook_at_return(size_t slot, bool at_return) {
    hook_table[slot].at_return = at_return;
}

void register_hook(size_t slot, uint64_t mod_index, GenericFunction function) {
    hook_table[slot].callbacks.push_back({mod_index, function});
}

void sort_hooks(const ModRegistry& registry) {
    for (HookSlot& slot : hook_table) {
        sort_by_load_order(slot.callbacks, registry, slot.at_return);
    }
}

void reset_hooks() {
    hook_table.clear();
}

// An out-of-range slot ends the program. Nested hooks push and pop their own entries, so the top
// is this call's context again once a callback returns.
void run_hook(uint8_t* rdram, tivra_context* ctx, uint64_t slot) {
    if (slot >= hook_table.size()) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n",
                    static_cast<size_t>(slot), hook_table.size());
        std::fflush(stdout);
        sorvane::report_error("Encountered an error with loaded mods: hook slot out of bounds");
        sorvane::fatal_exit("lib/libtivra/src/mods/mod_hooks", __LINE__, "run_hook", 1);
    }
    std::vector<tivra_context>& stack = hook_context_stack.contexts;
    stack.push_back(*ctx);
    for (const ModCallback& callback : hook_table[slot].callbacks) {
        function_of(callback.function)(rdram, ctx);
        // The stack may have grown and moved during the callback.
        *ctx = stack.back();
    }
    // Popping exposes the outer hook's context, or the zero bottom entry.
    stack.pop_back();
}

// u32 and ptr reuse the signed 32-bit reader and u64 reuses the s64 reader, so those exports
// behave alike.
void register_hook_exports() {
    const std::pair<const char*, tivra_func_t*> natives[] = {
        {"tivrahook_get_return_s32", get_return_32},   {"tivrahook_get_return_u32", get_return_32},
        {"tivrahook_get_return_ptr", get_return_32},   {"tivrahook_get_return_s16", get_return_s16},
        {"tivrahook_get_return_u16", get_return_u16},  {"tivrahook_get_return_s8", get_return_s8},
        {"tivrahook_get_return_u8", get_return_u8},    {"tivrahook_get_return_s64", get_return_64},
        {"tivrahook_get_return_u64", get_return_64},   {"tivrahook_get_return_float", get_return_float},
        {"tivrahook_get_return_double", get_return_double},
    };
    for (const auto& [name, native] : natives) {
        overlays::register_base_export(name, reinterpret_cast<void*>(native));
    }
}

} // namespace tivra::mods
