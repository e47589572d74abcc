/*
 * Tests audio buffer forwarding, the remaining-bytes figure, stick conversion and the controller
 * and rumble calls, each against callbacks installed through preinit. The fake callbacks record
 * into namespace-scope values (queued counts and samples, frames remaining, frequencies, rumbles).
 * These values persist between tests, so the expected contents assume only the tests shown write
 * to them. The Controllers fixture installs input callbacks before each test, and they answer from
 * device_info.
 */
#include "fakes/emulated_memory.hpp"
#include "sorvane/audio.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/controller.hpp"
#include "sorvane/guest_memory.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace sorvane::testing {
namespace {

constexpr uint32_t buffer = 0x80080000u;
constexpr uint32_t status_array = 0x80081000u;
constexpr uint32_t rumble = 0x80082000u;

std::vector<uint32_t> queued_counts;
int16_t* queued_samples = nullptr;
uint32_t frames_remaining = 0;
std::vector<uint32_t> frequencies;

void install_audio() {
    AudioCallbacks audio;
    audio.queue_samples = [](int16_t* samples, uint32_t count) {
        queued_samples = samples;
        queued_counts.push_back(count);
    };
    audio.get_frames_remaining = [] { return frames_remaining; };
    audio.set_frequency = [](uint32_t hz) { frequencies.push_back(hz); };
    preinit({}, {}, audio, {}, {}, {}, {}, {});
}

// Lengths 0 and 1 pass nothing on, and length 7 arrives as 3 samples. The pointer handed over is
// the emulated-memory address itself, rdram + 0x80000.
TEST(Audio, BuffersOfAtLeastOneSamplePassOnInPlace) {
    EmulatedMemory memory;
    install_audio();
    queue_audio_buffer(memory.rdram(), buffer, 0);
    queue_audio_buffer(memory.rdram(), buffer, 1);
    queue_audio_buffer(memory.rdram(), buffer, 7);
    EXPECT_EQ(queued_counts, std::vector<uint32_t>{3});
    EXPECT_EQ(reinterpret_cast<uint8_t*>(queued_samples), memory.rdram() + 0x80000);
}

// The expected numbers fit four bytes per frame minus a margin of frequency / 240 frames. At 48000
// Hz, (500 - 200) * 4 = 1200, and 150 frames fall below the margin and give 0. At 6000 Hz, (150 -
// 25) * 4 = 500.
TEST(Audio, RemainingBytesKeepAFrameOfMargin) {
    install_audio();
    set_audio_frequency(48000);
    frames_remaining = 500;
    EXPECT_EQ(get_remaining_audio_bytes(), 1200u);
    frames_remaining = 150;
    EXPECT_EQ(get_remaining_audio_bytes(), 0u);
    set_audio_frequency(6000);
    EXPECT_EQ(get_remaining_audio_bytes(), 500u);
    EXPECT_EQ(frequencies, (std::vector<uint32_t>{48000, 6000}));
    // With no audio callbacks, set_audio_frequency reaches no recorder, and the figure is 0 until
    // a frequency is set.
    preinit({}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(get_remaining_audio_bytes(), 0u);
    set_audio_frequency(3000);
    EXPECT_EQ(get_remaining_audio_bytes(), 50u);
}

TEST(Stick, UnitCircleMapsOntoTheOctagon) {
    struct Case {
        float x, y;
        int8_t stick_x, stick_y;
    };
    // Full deflection gives 82 and half gives 41. The diagonal gives 69 on each axis, more than 82
    // * 0.7071 ≈ 58, and an input of -2 is clamped to -82.
    for (const Case& c : {Case{1, 0, 82, 0}, Case{0.7071f, 0.7071f, 69, 69}, Case{0, 0, 0, 0}, Case{0, -1, 0, -82},
                          Case{-2, 0, -82, 0}, Case{0.5f, 0, 41, 0}}) {
        const StickBytes stick = convert_stick(c.x, c.y);
        EXPECT_EQ(stick.x, c.stick_x) << c.x << "," << c.y;
        EXPECT_EQ(stick.y, c.stick_y) << c.x << "," << c.y;
    }
}

// Controller 0: a standard controller with a rumble accessory; 1: standard without one;
// 2: standard with another accessory; 3: nothing.
uint64_t device_info(int controller) {
    constexpr uint64_t infos[4] = {1 | (1ull << 32), 1, 1 | (2ull << 32), 0};
    return infos[controller];
}

std::vector<std::pair<int, bool>> rumbles;

class Controllers : public ::testing::Test {
protected:
    void SetUp() override {
        InputCallbacks input;
        input.get_connected_device_info = device_info;
        input.get_input = [](int controller, uint16_t* buttons, float* x, float* y) {
            if (controller == 1) {
                return false;
            }
            *buttons = static_cast<uint16_t>(0x8000 | controller);
            *x = 1.0f;
            *y = 0.0f;
            return true;
        };
        input.set_rumble = [](int controller, bool on) { rumbles.emplace_back(controller, on); };
        preinit({}, {}, {}, input, {}, {}, {}, {});
    }

    uint8_t* rdram() { return memory_.rdram(); }

private:
    EmulatedMemory memory_;
};

TEST_F(Controllers, StatusEntriesAndPresenceBitsFollowTheDevices) {
    for (uint32_t i = 0; i < 16; i++) {
        store_byte(rdram(), status_array + i, 0xAA);
    }
    // 0x07 marks channels 0 to 2 as answering. Each status entry takes four bytes: a type
    // half-word, a status byte at +2 and an error byte at +3.
    uint8_t pattern = 0xFF;
    EXPECT_EQ(controller_init(rdram(), &pattern, status_array), 0);
    EXPECT_EQ(pattern, 0x07);
    EXPECT_EQ(load_half(rdram(), status_array), 5u);
    EXPECT_EQ(load_byte(rdram(), status_array + 2), 1u);
    EXPECT_EQ(load_byte(rdram(), status_array + 3), 0u);
    EXPECT_EQ(load_byte(rdram(), status_array + 4 + 2), 0u);
    // No device: error 8, the other fields left as they were.
    EXPECT_EQ(load_half(rdram(), status_array + 12), 0xAAAAu);
    EXPECT_EQ(load_byte(rdram(), status_array + 12 + 3), 8u);

    store_byte(rdram(), status_array + 8 + 3, 0xAA);
    // A count above 4 is clamped to 4. After 2 channels are set, the query leaves entry 2
    // untouched.
    EXPECT_EQ(controller_set_channels(6), 0);
    EXPECT_EQ(controller_channel_count(), 4u);
    EXPECT_EQ(controller_set_channels(2), 0);
    controller_get_query(rdram(), status_array);
    EXPECT_EQ(load_byte(rdram(), status_array + 8 + 3), 0xAAu);
}

TEST_F(Controllers, ReadsFillPadsOfAnsweringControllers) {
    // With three channels set, pad 3 keeps its 0x55. Pad 1's input callback returns false, so that
    // pad gets error 8.
    controller_set_channels(3);
    OSContPad pads[controller_count_max] = {};
    pads[3].err_no = 0x55;
    EXPECT_EQ(controller_start_read(), 0);
    controller_get_read(pads);
    EXPECT_EQ(pads[0].button, 0x8000);
    EXPECT_EQ(pads[0].stick_x, 82);
    EXPECT_EQ(pads[0].err_no, 0);
    EXPECT_EQ(pads[1].err_no, 8);
    EXPECT_EQ(pads[2].button, 0x8002);
    EXPECT_EQ(pads[3].err_no, 0x55);
}

TEST_F(Controllers, MotorInitReportsTheAccessoryAndRumbleNeedsIt) {
    struct Case {
        int32_t channel;
        int32_t result;
    };
    // Channel 0 has rumble (0), channel 1 no accessory (1), channel 2 another accessory (11) and
    // channel 3 no device (4). Every call still fills the record's +4, +8 and +0x65 fields.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 11}, Case{3, 4}}) {
        EXPECT_EQ(motor_init(rdram(), 0x80020000u, rumble, c.channel), c.result) << "channel " << c.channel;
        EXPECT_EQ(load_word(rdram(), rumble + 4), 0x80020000u);
        EXPECT_EQ(load_word(rdram(), rumble + 8), static_cast<uint32_t>(c.channel));
        EXPECT_EQ(load_byte(rdram(), rumble + 0x65), 0xFFu);
    }
    // The record was last initialised for channel 3, so it refuses to start with 5 and never
    // reaches set_rumble.
    EXPECT_EQ(motor_start(rdram(), rumble), 5);
    EXPECT_TRUE(rumbles.empty());
    motor_init(rdram(), 0x80020000u, rumble, 0);
    EXPECT_EQ(motor_start(rdram(), rumble), 0);
    EXPECT_EQ(motor_stop(rdram(), rumble), 0);
    EXPECT_EQ(rumbles, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}}));
}

TEST(ControllersWithoutInput, EveryChannelReportsNoResponse) {
    preinit({}, {}, {}, {}, {}, {}, {}, {});
    EmulatedMemory memory;
    uint8_t pattern = 0xFF;
    controller_init(memory.rdram(), &pattern, status_array);
    EXPECT_EQ(pattern, 0);
    EXPECT_EQ(load_byte(memory.rdram(), status_array + 3), 8u);
    OSContPad pads[controller_count_max] = {};
    controller_get_read(pads);
    EXPECT_EQ(pads[0].err_no, 8);
    EXPECT_EQ(motor_init(memory.rdram(), 0, rumble, 0), 4);
}

} // namespace
} // namespace sorvane::testing
