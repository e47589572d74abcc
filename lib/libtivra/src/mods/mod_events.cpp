/*
 * Keeps one list of mod callbacks per event index and runs them when game code triggers an event.
 * The table is sized by set_event_count, filled by register_event_callback, ordered by load order
 * in sort_event_callbacks and emptied by reset_events.
 */
#include "tivra/mods/mod_hooks.hpp"

#include "tivra/mods/mod_registry.hpp"

#include "sorvane/error.hpp"

#include <cstdio>

namespace tivra::mods {

namespace {

std::vector<std::vector<ModCallback>> event_table;

} // namespace

void set_event_count(size_t count) {
    event_table.resize(count);
}

void register_event_callback(size_t event_index, uint64_t mod_index, GenericFunction function) {
    event_table[event_index].push_back({mod_index, function});
}

void sort_event_callbacks(const ModRegistry& registry) {
    for (std::vector<ModCallback>& callbacks : event_table) {
        sort_by_load_order(callbacks, registry, false);
    }
}

void reset_events() {
    event_table.clear();
}

} // namespace tivra::mods

extern "C" void tivra_trigger_event(uint8_t* rdram, tivra_context* ctx, uint32_t event_index) {
    using tivra::mods::event_table;
    if (event_index >= event_table.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index,
                    event_table.size());
        std::fflush(stdout);
        sorvane::report_error("Encountered an error with loaded mods: event index out of bounds");
        sorvane::fatal_exit("lib/libtivra/src/mods/mod_events", __LINE__, "tivra_trigger_event", 1);
    }
    // ctx is restored to this copy after each callback, so every callback starts from the
    // trigger-time registers and none of their changes reach the caller.
    const tivra_context trigger = *ctx;
    for (const tivra::mods::ModCallback& callback : event_table[event_index]) {
        tivra::mods::function_of(callback.function)(rdram, ctx);
        *ctx = trigger;
    }
}
