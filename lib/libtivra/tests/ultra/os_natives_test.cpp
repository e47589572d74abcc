/*
 * Tests the OS-call natives that translated code calls with guest memory and a register context.
 * The fixture sets r29 to a fixed stack pointer and marks the caller as the game thread. call()
 * loads up to four words, sign-extended, into r4 to r7, runs the native and returns the context,
 * and the tests read r2, r3 or f0 from it. Later arguments go on the stack through stack(). The
 * thread and task tests install fakes and must stop or join what they start.
 */
#include "fakes/emulated_memory.hpp"
#include "fakes/fake_renderer.hpp"
#include "fakes/fake_runtime.hpp"
#include "fakes/manual_clock.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/events.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"
#include "sorvane/timers.hpp"
#include "tivra/os_natives.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <semaphore>

namespace {

using sorvane::load_byte;
using sorvane::load_half;
using sorvane::load_native_u64;
using sorvane::load_word;
using sorvane::store_word;
using sorvane::testing::EmulatedMemory;

// Widens a word as a 32-bit load into a 64-bit register does: 0x80000000 becomes
// 0xFFFFFFFF80000000, while 0x7FFFFFFF stays as it is.
constexpr gpr sext(uint32_t value) {
    return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

constexpr uint32_t stack_pointer = 0x80300000u;

class OsNatives : public ::testing::Test {
protected:
    // r29 must hold the stack pointer before a native reads stacked arguments; TearDown clears the
    // game-thread flag so it does not reach other tests.
    void SetUp() override {
        ctx_.r29 = sext(stack_pointer);
        sorvane::set_is_game_thread(true);
    }
    void TearDown() override { sorvane::set_is_game_thread(false); }

    // Left-out arguments are zero. ctx_ is shared across calls, so registers not set here, such as
    // f12, keep earlier values.
    tivra_context& call(tivra_func_t* native, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx_.r4 = sext(a0);
        ctx_.r5 = sext(a1);
        ctx_.r6 = sext(a2);
        ctx_.r7 = sext(a3);
        native(rdram(), &ctx_);
        return ctx_;
    }

    void stack(uint32_t offset, uint32_t value) { store_word(rdram(), stack_pointer + offset, value); }

    uint8_t* rdram() { return memory_.rdram(); }

    tivra_context ctx_{};

private:
    EmulatedMemory memory_;
};

// Each 64-bit operand is split over two argument registers, high word first. The result must come
// back high in r2 and low in r3, each sign-extended: -7 / 2 = -3 gives r2 all ones and r3
// sext(0xFFFFFFFD).
TEST_F(OsNatives, SixtyFourBitArithmeticSplitsResultsOverV0AndV1) {
    struct Case {
        const char* name;
        tivra_func_t* native;
        uint64_t x, y;
        uint64_t result;
    };
    constexpr uint64_t min = 0x8000000000000000ull;
    const Case cases[] = {
        {"signed divide truncates", divide_s64_tivra, static_cast<uint64_t>(-7), 2, static_cast<uint64_t>(-3)},
        {"signed divide by zero", divide_s64_tivra, 7, 0, static_cast<uint64_t>(-1)},
        {"negative signed divide by zero", divide_s64_tivra, static_cast<uint64_t>(-7), 0, 1},
        {"most negative over -1", divide_s64_tivra, min, static_cast<uint64_t>(-1), min},
        {"unsigned divide", divide_u64_tivra, 0xFFFFFFFFFFFFFFFEull, 2, 0x7FFFFFFFFFFFFFFFull},
        {"unsigned divide by zero", divide_u64_tivra, 7, 0, ~0ull},
        {"remainder over 32 bits", remainder_u64_tivra, 7, 0x100000000ull, 7},
        {"remainder", remainder_u64_tivra, 0x100000005ull, 0x100000000ull, 5},
        {"remainder by zero", remainder_u64_tivra, 9, 0, 9},
        {"multiply keeps low 64 bits", multiply_64_tivra, 0x100000001ull, 0x100000001ull, 0x200000001ull},
        {"shift left by 64 is by 0", shift_left_64_tivra, 0x12345678ull, 64, 0x12345678ull},
        {"shift left", shift_left_64_tivra, 0x80000001ull, 33, 0x200000000ull},
        {"shift right is logical", shift_right_u64_tivra, min, 63, 1},
    };
    for (const Case& c : cases) {
        const tivra_context& result = call(c.native, static_cast<uint32_t>(c.x >> 32), static_cast<uint32_t>(c.x),
                                           static_cast<uint32_t>(c.y >> 32), static_cast<uint32_t>(c.y));
        EXPECT_EQ(result.r2, sext(static_cast<uint32_t>(c.result >> 32))) << c.name;
        EXPECT_EQ(result.r3, sext(static_cast<uint32_t>(c.result))) << c.name;
    }
}

TEST_F(OsNatives, ConversionsHandleTheTopBitAndOutOfRangeFloats) {
    // High word 0x80000000 with a zero low word is 2^63 when read as unsigned; all ones rounds to
    // 2^64 as a float; 0xFFFFFFFF:FFFFFFFE read as signed is -2.
    EXPECT_EQ(call(u64_to_double_tivra, 0x80000000u, 0).f0.d, 9223372036854775808.0);
    EXPECT_EQ(call(u64_to_float_tivra, 0xFFFFFFFFu, 0xFFFFFFFFu).f0.fl, 18446744073709551616.0f);
    EXPECT_EQ(call(s64_to_float_tivra, 0xFFFFFFFFu, 0xFFFFFFFEu).f0.fl, -2.0f);
    struct Case {
        float value;
        int64_t result;
    };
    // Float to signed 64 truncates toward zero and saturates: too large and NaN give the largest
    // value, too negative gives the smallest.
    for (const Case& c : {Case{-2.7f, -2}, Case{1e30f, std::numeric_limits<int64_t>::max()},
                          Case{-1e30f, std::numeric_limits<int64_t>::min()},
                          Case{std::nanf(""), std::numeric_limits<int64_t>::max()}}) {
        ctx_.f12.fl = c.value;
        const tivra_context& result = call(float_to_s64_tivra);
        // r3 is sign-extended, so only its low 32 bits are joined to r2 shifted up.
        EXPECT_EQ(static_cast<int64_t>((result.r2 << 32) | (result.r3 & 0xFFFFFFFFu)), c.result) << c.value;
    }
}

TEST_F(OsNatives, TimeComesSplitAndTimersTakeTheirArgumentsFromTheStack) {
    sorvane::testing::ManualClock clock;
    sorvane::set_clock(&clock);
    call(osSetTime_tivra, 0x1, 0x80000000u);
    const tivra_context& time = call(osGetTime_tivra);
    // The low word 0x80000000 comes back sign-extended in r3.
    EXPECT_EQ(time.r2, 1u);
    EXPECT_EQ(time.r3, 0xFFFFFFFF80000000ull);

    clock.set(1000000);
    EXPECT_EQ(call(osGetCount_tivra).r2, 46875u);
    constexpr uint32_t timer = 0x80050000u;
    // osSetTimer takes the timer in a0 and the countdown 0x1:0x10 in a2 and a3. The interval's
    // high and low words come from offsets 16 and 20, the queue from 24 and the message from 28.
    stack(16, 0x2);
    stack(20, 0x3);
    stack(24, 0x80020000u);
    stack(28, 0x99);
    EXPECT_EQ(call(osSetTimer_tivra, timer, 0, 0x1, 0x10).r2, 0u);
    // The fire time is the current count plus the countdown: 46875 + 0x100000010.
    EXPECT_EQ(load_native_u64(rdram(), timer + sorvane::timer_field::fire_time), 46875u + 0x100000010ull);
    EXPECT_EQ(load_native_u64(rdram(), timer + sorvane::timer_field::interval), 0x200000003ull);
    EXPECT_EQ(load_word(rdram(), timer + sorvane::timer_field::queue), 0x80020000u);
    EXPECT_EQ(load_word(rdram(), timer + sorvane::timer_field::message), 0x99u);
    sorvane::set_clock(nullptr);
}

TEST_F(OsNatives, AddressTranslationAndStatusBits) {
    // 0x80123456 and 0xA4001000 lose their top three bits; 0xC0001000 and 0x00401000 come back as
    // given.
    EXPECT_EQ(call(osVirtualToPhysical_tivra, 0xA4001000u).r2, 0x04001000u);
    EXPECT_EQ(call(osVirtualToPhysical_tivra, 0x80123456u).r2, 0x00123456u);
    EXPECT_EQ(call(osVirtualToPhysical_tivra, 0xC0001000u).r2, 0xC0001000u);
    EXPECT_EQ(call(osVirtualToPhysical_tivra, 0x00401000u).r2, 0x00401000u);

    // Starting from 0x80, writing 0x3 changes nothing and 0x2A raises the low three bits to 0x87.
    // Writing 0x15 with all high bits set brings it back to 0x80.
    EXPECT_EQ(call(osGetStatusBits_tivra).r2, 0x80u);
    call(osSetStatusBits_tivra, 0x3);
    EXPECT_EQ(call(osGetStatusBits_tivra).r2, 0x80u);
    call(osSetStatusBits_tivra, 0x2A);
    EXPECT_EQ(call(osGetStatusBits_tivra).r2, 0x87u);
    call(osSetStatusBits_tivra, 0x15 | 0xFFFFFF00u);
    EXPECT_EQ(call(osGetStatusBits_tivra).r2, 0x80u);
}

TEST_F(OsNatives, FixedResultsAndAudioFrequency) {
    EXPECT_EQ(call(osSetAudioFrequency_tivra, 32000).r2, 32000u);
    EXPECT_EQ(call(tivra::os_return_one_80204550).r2, 1u);
    EXPECT_EQ(call(tivra::os_return_zero_802DAC80).r2, 0u);
    store_word(rdram(), 0x80001000u, 5);
    store_word(rdram(), 0x80001004u, 6);
    EXPECT_EQ(call(tivra::os_return_one_clearing_tivra, 0, 0x80001000u, 0x80001004u).r2, 1u);
    EXPECT_EQ(load_word(rdram(), 0x80001000u) | load_word(rdram(), 0x80001004u), 0u);
}

TEST_F(OsNatives, QueueCallsReturnTheirResultSignExtended) {
    constexpr uint32_t queue = 0x80020000u;
    store_word(rdram(), queue, 0x1234);
    call(osCreateMesgQueue_tivra, queue, 0x80030000u, 1);
    EXPECT_EQ(load_word(rdram(), queue), 0u);
    EXPECT_EQ(load_word(rdram(), queue + 0x10), 1u);
    EXPECT_EQ(load_word(rdram(), queue + 0x14), 0x80030000u);
    // With room for one message, the send returns 0 and the jam after it fails with -1, which
    // reads as all ones after sign extension.
    EXPECT_EQ(call(osSendMesg_tivra, queue, 0x11, 0).r2, 0u);
    EXPECT_EQ(call(osJamMesg_tivra, queue, 0x22, 0).r2, ~0ull);
    EXPECT_EQ(call(osRecvMesg_tivra, queue, 0x80040000u, 0).r2, 0u);
    EXPECT_EQ(load_word(rdram(), 0x80040000u), 0x11u);
    EXPECT_EQ(call(osRecvMesg_tivra, queue, 0x80040000u, 0).r2, ~0ull);
}

// Controller 0 answers with the stick fully right, 2 with it centred; 1 and 3 give no data.
class ControllerNatives : public OsNatives {
protected:
    void SetUp() override {
        OsNatives::SetUp();
        sorvane::InputCallbacks input;
        // Only the input callbacks are given; the buttons value 0x1000 plus the controller number
        // lets the reads below tell the pads apart.
        input.get_connected_device_info = [](int controller) -> uint64_t { return controller < 3 ? 1 : 0; };
        input.get_input = [](int controller, uint16_t* buttons, float* x, float*) {
            *buttons = static_cast<uint16_t>(0x1000 + controller);
            *x = controller == 0 ? 1.0f : 0.0f;
            return controller == 0 || controller == 2;
        };
        sorvane::preinit({}, {}, {}, input, {}, {}, {}, {});
    }
};

TEST_F(ControllerNatives, InitStoresThePresenceByteAndReadsFillAnsweringPads) {
    constexpr uint32_t presence = 0x80001003u;
    constexpr uint32_t pads = 0x80002000u;
    EXPECT_EQ(call(osControllerInit_tivra, 0, presence, 0x80003000u).r2, 0u);
    // Controllers 0 to 2 report a device, so bits 0 to 2 are set: 0x07.
    EXPECT_EQ(load_byte(rdram(), presence), 0x07u);
    EXPECT_EQ(load_half(rdram(), 0x80003000u), 5u);
    for (uint32_t i = 0; i < 24; i += 4) {
        store_word(rdram(), pads + i, 0xEEEEEEEEu);
    }
    call(osControllerSetChannels_tivra, 9);
    call(osControllerGetReadData_tivra, pads);
    // Records are 6 bytes apart. Pad 0 gets buttons 0x1000, stick x 1.0 stored as 82, and zeros
    // after. Pad 1 gave no data and keeps its fill, and pad 2's buttons sit at offset 12.
    EXPECT_EQ(load_half(rdram(), pads), 0x1000u);
    EXPECT_EQ(load_byte(rdram(), pads + 2), 82u);
    EXPECT_EQ(load_byte(rdram(), pads + 3), 0u);
    EXPECT_EQ(load_byte(rdram(), pads + 4), 0u);
    EXPECT_EQ(load_half(rdram(), pads + 6), 0xEEEEu);
    EXPECT_EQ(load_half(rdram(), pads + 12), 0x1002u);
    EXPECT_EQ(load_byte(rdram(), pads + 18 + 4), 0xEEu);

    call(osControllerSetChannels_tivra, 0);
    store_word(rdram(), pads, 0xEEEEEEEEu);
    call(osControllerGetReadData_tivra, pads);
    EXPECT_EQ(load_word(rdram(), pads), 0xEEEEEEEEu);
}

// The thread's entry lambda captures nothing, so it reports through these globals: entered signals
// that it ran and seen copies its context.
std::binary_semaphore entered{0};
tivra_context seen{};

TEST_F(OsNatives, CreateThreadTakesItsStackPointerAndPriorityFromTheStack) {
    sorvane::testing::install_fake_runtime();
    constexpr uint32_t thread = 0x80010000u;
    // Copies the context before releasing the test, then hands the thread to run_idle_loop.
    sorvane::testing::register_fake_function(0x80100000u, [](uint8_t* memory, tivra_context* context) {
        seen = *context;
        entered.release();
        sorvane::run_idle_loop(memory);
    });
    // The stack top comes from offset 16 and the priority from offset 20; a0 to a3 carry the
    // thread, its id, the entry and the entry's argument.
    stack(16, 0x80200000u);
    stack(20, 10);
    call(osCreateThread_tivra, thread, 3, 0x80100000u, 0xABCD);
    EXPECT_EQ(call(osGetThreadPriority_tivra, thread).r2, 10u);
    EXPECT_EQ(call(osGetThreadId_tivra, thread).r2, 3u);
    call(osStartThread_tivra, thread);
    entered.acquire();
    EXPECT_EQ(seen.r4, 0xABCDu);
    // The thread starts 16 bytes below the stack top it was given.
    EXPECT_EQ(seen.r29, sext(0x80200000u - 16));
    sorvane::stop_console_threads();
}

TEST_F(OsNatives, TaskStartAsksForTheGraphicsDoneEventByTheFlagsWordBeforeTheTask) {
    sorvane::testing::install_fake_runtime();
    sorvane::testing::install_fake_renderer();
    sorvane::init_events(rdram(), sorvane::renderer::WindowHandle{});
    constexpr uint32_t queue = 0x80020000u;
    call(osCreateMesgQueue_tivra, queue, 0x80030000u, 8);
    // sp_task events post 4 and gfx_done events post 9 to the same eight-slot queue.
    call(osSetEventMesg_tivra, sorvane::event_kind::sp_task, queue, 4);
    call(osSetEventMesg_tivra, sorvane::event_kind::gfx_done, queue, 9);
    // When the word at queue + 8 is zero, first waits for an external message. It then returns the
    // received message, or 0 when the receive fails.
    auto next_message = [&] {
        if (load_word(rdram(), queue + 8) == 0) {
            sorvane::wait_for_external_message(rdram());
        }
        return call(osRecvMesg_tivra, queue, 0x80040000u, 0).r2 == 0 ? load_word(rdram(), 0x80040000u) : 0u;
    };
    // The flags word lies 8 bytes before the task. 0x40 asks for the gfx_done message after the
    // sp_task one, and 0xBF, every low bit but 0x40, asks for none.
    for (uint32_t flags : {0x40u, 0xBFu}) {
        constexpr uint32_t task = 0x80070008u;
        store_word(rdram(), task - 8, flags);
        store_word(rdram(), task, sorvane::task_type_graphics);
        call(osSpTaskStart_tivra, task);
        EXPECT_EQ(next_message(), 4u);
        if (flags & 0x40) {
            EXPECT_EQ(next_message(), 9u);
        }
    }
    // Both tasks ran, and the second sent no graphics-done message.
    call(osSpTaskStart_tivra, 0x80070008u);
    EXPECT_EQ(next_message(), 4u);
    // Teardown order: flag exit, release the fake renderer, join the event threads, then drop
    // leftover external messages so later tests start empty.
    sorvane::testing::set_fake_exit_requested(true);
    sorvane::testing::release_fake_renderer();
    sorvane::join_event_threads();
    sorvane::clear_external_messages();
}

} // namespace
