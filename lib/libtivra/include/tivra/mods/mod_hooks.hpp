// Hook slots and event callback lists: filled while the mods are loaded, then only read by
// translated code, which runs a slot's or an event's callbacks in load order.
#pragma once

#include "tivra.h"
#include "tivra/mods/mod_code.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivra::mods {

class ModRegistry;

struct ModCallback {
    uint64_t mod_index = 0;
    GenericFunction function;
};

struct HookSlot {
    std::vector<ModCallback> callbacks;
    bool at_return = false;
};

// Sorts by the mods' positions in the load order; callbacks of one mod keep no defined order.
void sort_by_load_order(std::vector<ModCallback>& callbacks, const ModRegistry& registry, bool descending);

void set_hook_slot_count(size_t count);
void set_hook_at_return(size_t slot, bool at_return);
void register_hook(size_t slot, uint64_t mod_index, GenericFunction function);
// Entry hooks run in load order, return hooks in reverse load order.
void sort_hooks(const ModRegistry& registry);
void reset_hooks();
// Runs the slot's callbacks, each from the context of the trigger, and leaves *ctx as it was.
void run_hook(uint8_t* rdram, tivra_context* ctx, uint64_t slot);
// The eleven return-value natives, as base exports.
void register_hook_exports();

void set_event_count(size_t count);
void register_event_callback(size_t event_index, uint64_t mod_index, GenericFunction function);
void sort_event_callbacks(const ModRegistry& registry);
void reset_events();

} // namespace tivra::mods

// Runs the event's callbacks, each from the context of the trigger.
TIVRA_EXTERN_C void tivra_trigger_event(uint8_t* rdram, tivra_context* ctx, uint32_t event_index);
