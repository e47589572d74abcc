/*
 * Checks the VI emulation against a fake runtime and emulated RDRAM. Two plain tests cover how
 * latch_vi_registers builds the register set from a mode and the state's flags, and which address
 * segments virtual_to_physical folds. The fixture tests run run_vi_tick on the test thread and
 * then drain the game's queue. They cover dummy framebuffers before the game starts, the VI and
 * audio message cadence, silence without a mode, and how special-feature requests edit the control
 * word until a new mode resets it.
 */
#include "event_state.hpp"
#include "fakes/emulated_memory.hpp"
#include "fakes/fake_runtime.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorvane::testing {
namespace {

// Guest addresses in emulated RDRAM: the queue header, the word each received message lands in,
// and the copy of the video mode that SetUp writes.
constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t out = 0x80040000u;
constexpr uint32_t mode_address = 0x80060000u;

// A video mode of distinct words: word n holds 0x100 + n.
constexpr uint32_t mode_words[20] = {0x100, 0x3300, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109,
                                     0x400, 0x10B, 0x10C, 0x10D, 0x10E, 0, 0, 0, 0, 0};

TEST(ViLatch, BlackAndRepeatLineChangeTheirRegistersOnly) {
    struct Case {
        uint32_t flags;
        uint32_t origin;
        uint32_t h_start;
        uint32_t y_scale;
    };
    // Each case gives the expected origin, h_start and y_scale. With no flags the origin is the
    // framebuffer's physical address plus mode word 10: 0x00100000 + 0x400 = 0x00100400. Black
    // zeroes h_start, and repeat_line drops the 0x400 and zeroes y_scale.
    for (const Case& c : {Case{0, 0x00100400, 0x107, 0x10B}, Case{vi_flag_black, 0x00100400, 0, 0x10B},
                          Case{vi_flag_repeat_line, 0x00100000, 0x107, 0}}) {
        ViState state;
        state.mode = mode_words;
        state.framebuffer = 0x80100000u;
        // The latched control word comes from the state, not from mode word 1 (0x3300).
        state.control = 0x3000;
        state.flags = c.flags;
        ViRegisters registers{};
        latch_vi_registers(state, registers);
        EXPECT_EQ(registers, (ViRegisters{0x3000, c.origin, 0x102, 0x10E, 0, 0x103, 0x104, 0x105, 0x106, c.h_start,
                                          0x10C, 0x10D, 0x108, c.y_scale}))
            << "flags " << c.flags;
    }
}

TEST(ViLatch, VirtualToPhysicalFoldsOnlyTheCachedAndUncachedSegments) {
    // The 0x80000000 and 0xA0000000 segments lose their top three bits; 0xC0000000 and user
    // addresses pass through unchanged.
    EXPECT_EQ(virtual_to_physical(0xA4001000u), 0x04001000u);
    EXPECT_EQ(virtual_to_physical(0x80123456u), 0x00123456u);
    EXPECT_EQ(virtual_to_physical(0xC0001000u), 0xC0001000u);
    EXPECT_EQ(virtual_to_physical(0x00401000u), 0x00401000u);
}

// VI ticks run directly on the test thread, which receives as a game thread.
class ViTicks : public ::testing::Test {
protected:
    void SetUp() override {
        install_fake_runtime();
        set_is_game_thread(true);
        mesg_queue_init(rdram(), queue, 0x80030000u, 16);
        for (uint32_t i = 0; i < 20; i++) {
            store_word(rdram(), mode_address + i * 4, mode_words[i]);
        }
    }
    void TearDown() override { set_is_game_thread(false); }

    // Messages the tick posted, delivered into the game's queue.
    std::vector<uint32_t> tick(bool started) {
        run_vi_tick(started, second_dummy_framebuffer_);
        // Posted messages reach the queue only through this call, so it must run before the
        // receive loop.
        dequeue_external_messages(rdram());
        std::vector<uint32_t> messages;
        // A flag of 0 receives without blocking, so the loop stops once the queue is empty; each
        // message word is read back from out.
        while (mesg_queue_recv(rdram(), queue, out, 0) == 0) {
            messages.push_back(load_word(rdram(), out));
        }
        return messages;
    }

    uint8_t* rdram() { return memory_.rdram(); }

private:
    EmulatedMemory memory_;
    bool second_dummy_framebuffer_ = false;
};

TEST_F(ViTicks, BeforeTheGameStartsDummyFramebuffersAlternateAndNoMessageIsSent) {
    set_vi_event(queue, 1, 1);
    set_event_message(event_kind::audio, queue, 2);
    std::vector<uint32_t> framebuffers;
    for (int i = 0; i < 3; i++) {
        // Even with a VI event and an audio message set, nothing is posted while the game has not
        // started; the framebuffer alternates instead.
        EXPECT_TRUE(tick(false).empty());
        framebuffers.push_back(get_current_framebuffer());
    }
    EXPECT_THAT(framebuffers, ::testing::ElementsAre(dummy_framebuffer_0, dummy_framebuffer_1, dummy_framebuffer_0));
}

TEST_F(ViTicks, IntervalsCountStartedTicksAndAudioFollowsEveryTick) {
    set_video_mode(rdram(), mode_address);
    set_next_framebuffer(0x80100000u);
    // Message 7 every second started tick, so ticks 1 and 3 carry it; audio message 9 comes on
    // every tick.
    set_vi_event(queue, 7, 2);
    set_event_message(event_kind::audio, queue, 9);
    set_event_message(3, queue, 99);
    EXPECT_THAT(tick(true), ::testing::ElementsAre(7u, 9u));
    EXPECT_THAT(tick(true), ::testing::ElementsAre(9u));
    EXPECT_THAT(tick(true), ::testing::ElementsAre(7u, 9u));
    EXPECT_EQ(get_current_framebuffer(), 0x80100000u);
    // An interval of 0 takes effect when the count next reaches 0, sends once, then never.
    set_event_message(event_kind::audio, 0, 0);
    set_vi_event(queue, 8, 0);
    EXPECT_THAT(tick(true), ::testing::ElementsAre());
    EXPECT_THAT(tick(true), ::testing::ElementsAre(8u));
    EXPECT_THAT(tick(true), ::testing::ElementsAre());
    EXPECT_THAT(tick(true), ::testing::ElementsAre());
}

// The VI state lives as long as the process; ctest runs every case in a process of its own.
TEST_F(ViTicks, NothingIsLatchedOrSentWithoutAMode) {
    // An interval of 1 would post on this tick, yet without set_video_mode neither a message nor a
    // framebuffer appears.
    set_vi_event(queue, 7, 1);
    EXPECT_TRUE(tick(true).empty());
    EXPECT_EQ(get_current_framebuffer(), 0u);
}

TEST_F(ViTicks, SpecialFeaturesEditThePendingControlWordAndAModeReplacesIt) {
    set_video_mode(rdram(), mode_address);
    // Edits carry over from earlier cases: 0x01, 0x04 and 0x10 set 0x08, 0x04 and 0x10; 0x02, 0x08
    // and 0x20 clear them; 0x40 trades 0x300 for 0x10000, and 0x80 trades it back.
    struct Case {
        uint32_t request;
        uint32_t control;
    };
    // Starting from the mode's control word 0x3300.
    for (const Case& c : {Case{0x01 | 0x04 | 0x10, 0x331C}, Case{0x02 | 0x20, 0x3304}, Case{0x08, 0x3300},
                          Case{0x40, 0x13000}, Case{0x80, 0x3300}, Case{0x01, 0x3308}}) {
        set_video_special_features(c.request);
        tick(true);
        EXPECT_EQ(latched_vi_registers()[vi_register::status], c.control) << "request " << c.request;
    }
    // A fresh mode replaces the pending word with its own 0x3300, dropping the 0x08 that the last
    // request set.
    set_video_mode(rdram(), mode_address);
    tick(true);
    EXPECT_EQ(latched_vi_registers()[vi_register::status], 0x3300u);
}

} // namespace
} // namespace sorvane::testing
