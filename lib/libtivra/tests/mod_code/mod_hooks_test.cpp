/*
 * Tests how hook slots and events dispatch callbacks. Callbacks are registered together with a
 * mod's load position; once sorted, they run in load order, or in reverse for a slot marked as a
 * return hook. Each callback runs with its own context, so register changes do not reach the
 * trigger's context, while changes to memory do. Natives that read the return value see the
 * registers of the hook being run, even when hooks nest, and read zeros outside any hook.
 * Triggering a slot or event beyond the registered count ends the process with an exact message.
 */
#include "mod_folder_fixture.hpp"

#include "tivra/mods/mod_hooks.hpp"
#include "tivra/overlays.hpp"

#include "tivra_test/death_output.hpp"

#include <cstring>

using namespace mod_code_test;
using namespace tivra::mods;

namespace {

// Shared by every callback: calls records the run order, and memory_word stands in for memory that
// callbacks change.
std::vector<int> calls;
int memory_word = 0;

// A callback of mod N: records itself, changes registers and memory.
template <int N>
void callback(uint8_t*, tivra_context* ctx) {
    calls.push_back(N);
    // Writing r2 and r4 lets tests check that register changes never reach the trigger's context.
    ctx->r2 = 77;
    ctx->r4 = 99;
    memory_word += 1;
}

// Three mods at load positions 0, 1 and 2, with empty hook and event tables.
class CallbackOrder : public ModFolderTest {
protected:
    void SetUp() override {
        ModFolderTest::SetUp();
        // Three mods opened in order; rebuild_order_positions gives them load positions 0, 1 and
        // 2, which the sorts use.
        for (const char* id : {"m0", "m1", "m2"}) {
            add_mod(id, nlohmann::json::object(), {});
        }
        registry->rebuild_order_positions();
        calls.clear();
        memory_word = 0;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        // Hook and event tables are cleared so the next test starts empty.
        reset_hooks();
        reset_events();
        ModFolderTest::TearDown();
    }
};

TEST_F(CallbackOrder, HooksRunInLoadOrderFromTheTriggerContext) {
    set_hook_slot_count(3);
    set_hook_at_return(1, true);
    for (size_t slot : {0, 1}) {
        // Registration is deliberately out of order, 2, 0, 1, so only sort_hooks can produce the
        // order the test checks.
        register_hook(slot, 2, callback<2>);
        register_hook(slot, 0, callback<0>);
        register_hook(slot, 1, callback<1>);
    }
    sort_hooks(*registry);
    tivra_context ctx{};
    ctx.r2 = 5;
    ctx.r4 = 6;
    run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    calls.clear();
    run_hook(nullptr, &ctx, 1);
    // Slot 1 is a return hook, so its callbacks run in reverse load order.
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 0}));
    run_hook(nullptr, &ctx, 2); // no callbacks
    // The trigger's r2 and r4 stay 5 and 6 although every callback writes 77 and 99; memory_word
    // counts 3 callbacks * 2 slots = 6.
    EXPECT_EQ(ctx.r2, 5u);
    EXPECT_EQ(ctx.r4, 6u);
    EXPECT_EQ(memory_word, 6);

    set_hook_slot_count(0);
    EXPECT_DEATH(
        {
            tivra_test::capture_stdout_only();
            run_hook(nullptr, &ctx, 0);
        },
        tivra_test::exactly("Hook slot 0 triggered, but only 0 hook slots have been registered!\n"));
}

// The hook exports are registered again on every lookup, then the native is looked up by name.
tivra_func_t* hook_native(const char* name) {
    register_hook_exports();
    return reinterpret_cast<tivra_func_t*>(tivra::overlays::get_base_export(name));
}

struct ReturnCase {
    const char* name;
    uint64_t v0, v1, f0;
    uint64_t want_v0, want_v1, want_f0;
};
ReturnCase current;
tivra_context seen;

// seen starts with r3=0x1111 and the high half of f0 set, so each case shows which registers its
// native overwrites.
void read_return(uint8_t*, tivra_context*) {
    seen = tivra_context{};
    seen.r3 = 0x1111;
    seen.f0.u64 = 0xAAAAAAAA00000000ull;
    hook_native(current.name)(nullptr, &seen);
}

TEST_F(CallbackOrder, ReturnValueNativesReadTheHookedFunctionsRegisters) {
    // s16 takes the low 16 bits of 0x18000, which is 0x8000, and sign-extends them to
    // 0xFFFFFFFFFFFF8000. s64 sets r2 from v0 and r3 from v1. The float case changes only the low
    // 32 bits of f0.
    const ReturnCase cases[] = {
        {"tivrahook_get_return_s32", 0xFFFFFFFF80000001, 0, 0, 0xFFFFFFFF80000001, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_u32", 0x00000000FFFFFFFF, 0, 0, ~0ull, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_s16", 0x18000, 0, 0, 0xFFFFFFFFFFFF8000, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_u16", 0x18000, 0, 0, 0x8000, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_s8", 0x1FF, 0, 0, ~0ull, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_u8", 0x1FF, 0, 0, 0xFF, 0x1111, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_s64", 0x80000000, 0x7FFFFFFF, 0, 0xFFFFFFFF80000000, 0x7FFFFFFF, 0xAAAAAAAA00000000},
        {"tivrahook_get_return_float", 0, 0, 0x123456783F800000, 0, 0x1111, 0xAAAAAAAA3F800000},
        {"tivrahook_get_return_double", 0, 0, 0x400921FB54442D18, 0, 0x1111, 0x400921FB54442D18},
    };
    set_hook_slot_count(1);
    register_hook(0, 0, read_return);
    for (const ReturnCase& test : cases) {
        SCOPED_TRACE(test.name);
        current = test;
        tivra_context ctx{};
        ctx.r2 = test.v0;
        ctx.r3 = test.v1;
        ctx.f0.u64 = test.f0;
        run_hook(nullptr, &ctx, 0);
        EXPECT_EQ(seen.r2, test.want_v0);
        EXPECT_EQ(seen.r3, test.want_v1);
        EXPECT_EQ(seen.f0.u64, test.want_f0);
    }
    // Outside any hook the natives read the zero context.
    tivra_context outside{};
    outside.r2 = 9;
    hook_native("tivrahook_get_return_s32")(nullptr, &outside);
    // With no hook running, r2 is overwritten with 0 rather than keeping 9.
    EXPECT_EQ(outside.r2, 0u);
}

std::vector<uint64_t> nested_reads;
void inner(uint8_t*, tivra_context* ctx) {
    hook_native("tivrahook_get_return_s32")(nullptr, ctx);
    nested_reads.push_back(ctx->r2);
}
void outer(uint8_t* rdram, tivra_context* ctx) {
    tivra_context inner_ctx{};
    inner_ctx.r2 = 2;
    // outer triggers slot 1 from within slot 0; inner reads 2 from its own trigger, then outer
    // still reads 1, so the context in use is restored when the nested hook returns.
    run_hook(rdram, &inner_ctx, 1);
    hook_native("tivrahook_get_return_s32")(nullptr, ctx);
    nested_reads.push_back(ctx->r2);
}

TEST_F(CallbackOrder, NestedHooksReadTheirOwnTrigger) {
    set_hook_slot_count(2);
    register_hook(0, 0, outer);
    register_hook(1, 0, inner);
    tivra_context ctx{};
    ctx.r2 = 1;
    run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(nested_reads, (std::vector<uint64_t>{2, 1}));
}

TEST_F(CallbackOrder, EventsRunInLoadOrderFromTheTriggerContext) {
    // Five events, numbered 0 to 4, are sorted as hooks are, and triggering event 3 runs only its
    // three callbacks.
    set_event_count(5);
    register_event_callback(3, 1, callback<1>);
    register_event_callback(3, 0, callback<0>);
    register_event_callback(3, 2, callback<2>);
    register_event_callback(4, 0, callback<0>);
    sort_event_callbacks(*registry);
    tivra_context ctx{};
    ctx.r4 = 6;
    tivra_trigger_event(nullptr, &ctx, 3);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ctx.r4, 6u);
    EXPECT_EQ(memory_word, 3);

    // Shrinking drops the lists above the new count with their callbacks.
    set_event_count(2);
    set_event_count(5);
    calls.clear();
    tivra_trigger_event(nullptr, &ctx, 3);
    tivra_trigger_event(nullptr, &ctx, 4);
    EXPECT_TRUE(calls.empty());

    EXPECT_DEATH(
        {
            tivra_test::capture_stdout_only();
            tivra_trigger_event(nullptr, &ctx, 5);
        },
        tivra_test::exactly("Event 5 triggered, but only 5 events have been registered!\n"));
}

} // namespace
