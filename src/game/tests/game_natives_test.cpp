// The natives for game, patch and mod code at register level: arguments in a0-a3 and f12/f14,
// results in v0, f0 and guest words; input and the runtime are real.
#include "fake_services.h"
#include "host_fakes.hpp"
#include "native_call.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "sorvane/clock.hpp"
#include "sorvane/renderer_context.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/game_natives.hpp"
#include "tivra/game_status.hpp"
#include "tivra/native_context.hpp"
#include "tivra/patch_symbols.hpp"
#include "tivra_test/death_output.hpp"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using game_test::call;
using game_test::call_v0;
using game_test::sign_extend;

constexpr uint32_t word_a = 0x80400000u;
constexpr uint32_t word_b = 0x80400010u;
// Both words are seeded with this value before each test, so a native that leaves a word unwritten
// is caught.
constexpr uint32_t garbage = 0xDEADBEEFu;

class GameNatives : public ::testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style makes each death test's child process re-run the test binary
        // instead of continuing from a plain fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_NE(rdram(), nullptr);
        fake::host() = fake::Host{};
        // Host, runtime and graphics config are all reset, so no test sees options or state left
        // by an earlier one.
        fake::reset_runtime();
        sorvane::renderer::set_graphics_config(sorvane::renderer::GraphicsConfig{});
        word(word_a) = garbage;
        word(word_b) = garbage;
    }

    uint8_t* rdram() const { return memory.rdram(); }
    // Maps a console address into the emulated memory and returns a reference, so tests can both
    // seed and read guest words.
    uint32_t& word(uint32_t address) const { return *tivra::guest_to_host<uint32_t>(rdram(), address); }
    float as_float(uint32_t address) const {
        float value;
        // Copies the word's bits with memcpy, reading them as a float without a pointer cast.
        std::memcpy(&value, &word(address), sizeof(value));
        return value;
    }
    void write_guest_bytes(uint32_t address, const std::string& bytes) const {
        // Each byte address is XORed with 3 to match the byte order within 32-bit words that
        // console-order reads expect; for example the first byte of "Hello" at word_a lands 3
        // bytes into that word in host memory.
        for (std::size_t i = 0; i < bytes.size(); i++) {
            *tivra::guest_to_host<char>(rdram(), static_cast<uint32_t>((address + i) ^ 3)) = bytes[i];
        }
    }

    tivra_test::EmulatedMemory memory;
};

// `call` only fills a0-a3, so float natives go through this helper, which sets f12 and f14.
tivra_context call_f(tivra_func_t* native, uint8_t* rdram, float f12, float f14 = 0.0f) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.f12.fl = f12;
    ctx.f14.fl = f14;
    native(rdram, &ctx);
    return ctx;
}

TEST_F(GameNatives, ArgumentAccessorsTakeTheLowWordAndSignExtendResults) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = 0xFFFFFFFF80001234u;
    ctx.r5 = 0x0000000180000010u;
    ctx.r6 = 7;
    ctx.r7 = 0x123456789ABCDEF0u;
    EXPECT_EQ(tivra::ctx_arg_a0_u32(&ctx), 0x80001234u);
    // r5 carries a 1 in its upper half, and the accessor still returns only the low word.
    EXPECT_EQ(tivra::ctx_arg_a1_ptr(&ctx), 0x80000010u);
    EXPECT_EQ(tivra::ctx_arg_a2_u32(&ctx), 7u);
    EXPECT_EQ(tivra::ctx_arg_a3_u32(&ctx), 0x9ABCDEF0u);
    // Whatever the upper half holds, the host pointer lies at the console address.
    EXPECT_EQ(tivra::ctx_arg_a1_host_ptr<uint8_t>(rdram(), &ctx), rdram() + 0x10);
    // The cached-segment base 0x80000000 maps to offset 0 of rdram, so 0x80001234 lies 0x1234
    // bytes in.
    EXPECT_EQ(tivra::ctx_arg_a0_host_ptr<uint8_t>(rdram(), &ctx), rdram() + 0x1234);
    ctx.r6 = 0x0000000000001000u; // below the cached segment: still inside the reservation
    // The offset is the address minus 0x80000000, modulo 2^32, so 0x1000 lands 0x80001000 bytes
    // into rdram.
    EXPECT_EQ(tivra::ctx_arg_a2_host_ptr<uint8_t>(rdram(), &ctx), rdram() + 0x80001000u);

    tivra::ctx_return_u32(&ctx, 0x80000000u);
    // Bit 31 is copied through the upper half of v0; the positive 5 below keeps its zero upper
    // half.
    EXPECT_EQ(ctx.r2, 0xFFFFFFFF80000000u);
    tivra::ctx_return_s32(&ctx, 5);
    EXPECT_EQ(ctx.r2, 5u);
    tivra::ctx_return_f32(&ctx, 1.5f);
    EXPECT_EQ(ctx.f0.fl, 1.5f);
}

TEST_F(GameNatives, GuestStringsAreReadInConsoleByteOrder) {
    write_guest_bytes(word_a, std::string("Hello\0tail", 10));
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = sign_extend(word_a);
    // Reading stops at the first NUL, so "tail" is dropped; a string that starts with NUL reads as
    // empty.
    EXPECT_EQ(tivra::ctx_read_guest_string(rdram(), &ctx), "Hello");
    write_guest_bytes(word_b, std::string("\0", 1));
    EXPECT_EQ(tivra::read_guest_string(rdram(), word_b), "");
}

TEST_F(GameNatives, WindowResolution) {
    fake::host().window_width = 2560;
    fake::host().window_height = 1080;
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = word_a; // not sign-extended: the low word decides
    ctx.r5 = sign_extend(word_b);
    // The width goes to the word a0 names and the height to the word a1 names.
    tivra_get_window_resolution(rdram(), &ctx);
    EXPECT_EQ(word(word_a), 2560u);
    EXPECT_EQ(word(word_b), 1080u);
}

TEST_F(GameNatives, TargetAspectRatio) {
    struct Case {
        int32_t ar_option;
        int width;
        int height;
        float expected;
    };
    // Option 1 with a window wider than the game gives width/height; every other case returns the
    // ratio passed in f12. A height of 0 also falls back to f12 instead of dividing.
    const Case cases[] = {
        {1, 2560, 1080, 2560.0f / 1080.0f},
        {0, 2560, 1080, 1.3333f},
        {2, 2560, 1080, 1.3333f},
        {1, 1000, 1000, 1.3333f}, // narrower than the game: the game's own ratio
        {1, 640, 0, 1.3333f},     // minimised window
    };
    for (const Case& c : cases) {
        sorvane::renderer::GraphicsConfig config;
        config.ar_option = c.ar_option;
        sorvane::renderer::set_graphics_config(config);
        fake::host().window_width = c.width;
        fake::host().window_height = c.height;
        // f12 carries the game's own ratio.
        EXPECT_FLOAT_EQ(call_f(tivra_get_target_aspect_ratio, rdram(), 1.3333f).f0.fl, c.expected)
            << c.ar_option << " " << c.width << "x" << c.height;
    }
    // The expected wide ratio, 2560/1080, is about 2.3704.
    EXPECT_NEAR(2560.0f / 1080.0f, 2.3704f, 1e-4f);
}

TEST_F(GameNatives, TargetFramerate) {
    struct Case {
        int32_t rr_option;
        uint32_t frames;
        uint32_t expected;
    };
    // Option 0 gives 60 divided by the frame count (for example 2 frames gives 30); option 2
    // returns the manual value whatever the frame count is.
    const Case cases[] = {
        {0, 1, 60}, {0, 2, 30}, {0, 3, 20}, {0, 0, 60}, // 0 frames: the console's own rate, no trap
        {2, 2, 144}, {2, 0, 144},
    };
    for (const Case& c : cases) {
        sorvane::renderer::GraphicsConfig config;
        config.rr_option = c.rr_option;
        // The manual value is set in every case, so only option 2 must use it.
        config.rr_manual_value = 144;
        sorvane::renderer::set_graphics_config(config);
        // call_v0 also fails if r2 is not held sign-extended.
        EXPECT_EQ(call_v0(tivra_get_target_framerate, rdram(), {c.frames}), c.expected)
            << c.rr_option << " " << c.frames;
    }
}

TEST_F(GameNatives, InvertedAxesFromBothModes) {
    struct Case {
        uint32_t mode;
        uint32_t x;
        uint32_t y;
    };
    // For modes 0-3, bit 0 gives the x inversion and bit 1 the y inversion; 4 and all ones give no
    // inversion at all, so values outside 0-3 are not read bit by bit.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        fake::host().camera_invert_mode = c.mode;
        // The other getter is held at 0, so each native is shown to read only its own mode.
        fake::host().third_person_camera_invert_mode = 0;
        call(tivra_get_inverted_axes, rdram(), {word_a, word_b});
        EXPECT_EQ(word(word_a), c.x) << c.mode;
        EXPECT_EQ(word(word_b), c.y) << c.mode;

        fake::host().camera_invert_mode = 0;
        fake::host().third_person_camera_invert_mode = c.mode;
        call(tivra_get_analog_inverted_axes, rdram(), {word_a, word_b});
        EXPECT_EQ(word(word_a), c.x) << c.mode;
        EXPECT_EQ(word(word_b), c.y) << c.mode;
    }
}

TEST_F(GameNatives, SettingsQueries) {
    fake::host().bgm_volume = 75;
    fake::host().sfx_volume = 37;
    // Volumes on a 0-100 scale come back as fractions: 75 gives 0.75.
    EXPECT_FLOAT_EQ(call_f(tivra_get_bgm_volume, rdram(), 0).f0.fl, 0.75f);
    EXPECT_FLOAT_EQ(call_f(tivra_get_sfx_volume, rdram(), 0).f0.fl, 0.37f);

    fake::host().analog_cam_mode = 0;
    // The flag is the inverse of the mode: mode 0 reports enabled.
    EXPECT_EQ(call_v0(tivra_get_analog_cam_enabled, rdram()), 1u);
    fake::host().analog_cam_mode = 1;
    EXPECT_EQ(call_v0(tivra_get_analog_cam_enabled, rdram()), 0u);

    fake::host().analog_camera_sensitivity = -5;
    // A negative sensitivity reaches v0 sign-extended.
    EXPECT_EQ(call(tivra_get_analog_camera_sensitivity_native, rdram()).r2, sign_extend(static_cast<uint32_t>(-5)));

    fake::host().high_precision_framebuffer = true;
    EXPECT_EQ(call_v0(tivra_get_high_precision_framebuffer_native, rdram()), 1u);
    fake::host().high_precision_framebuffer = false;
    EXPECT_EQ(call_v0(tivra_get_high_precision_framebuffer_native, rdram()), 0u);

    // f12 is the base and f14 the exponent: 2^10 = 1024 and 9^0.5 = 3.
    EXPECT_FLOAT_EQ(call_f(tivra_powf_native, rdram(), 2.0f, 10.0f).f0.fl, 1024.0f);
    EXPECT_FLOAT_EQ(call_f(tivra_powf_native, rdram(), 9.0f, 0.5f).f0.fl, 3.0f);
}

// FixedClock returns one fixed time, never sleeps, and has wait_for return the predicate's current
// result, so nothing under test blocks.
class FixedClock : public sorvane::Clock {
public:
    explicit FixedClock(int64_t time) : time_(time) {}
    int64_t now() override { return time_; }
    void sleep_for(int64_t) override {}
    bool wait_for(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t,
                  const std::function<bool()>& ready) override {
        return ready();
    }

private:
    int64_t time_;
};

TEST_F(GameNatives, TimeInMicrosecondsTruncatedTo32Bits) {
    FixedClock early(5'000'000'123);
    sorvane::set_clock(&early);
    // The clock counts nanoseconds: 5,000,000,123 ns becomes 5,000,000 µs, with the remainder
    // truncated.
    EXPECT_EQ(call_v0(tivra_get_time_us_native, rdram()), 5'000'000u);
    FixedClock late(5'000'000'000'000);
    sorvane::set_clock(&late);
    // 5e12 ns is 5e9 µs, which exceeds 32 bits, so only its low 32 bits come back.
    EXPECT_EQ(call_v0(tivra_get_time_us_native, rdram()), static_cast<uint32_t>(5'000'000'000u));
    // The clock pointer is cleared before the stack-local FixedClock objects go out of scope.
    sorvane::set_clock(nullptr);
}

TEST_F(GameNatives, PrintWritesTheGivenLength) {
    write_guest_bytes(word_a, std::string("ab\0cd", 5));
    ::testing::internal::CaptureStdout();
    // Exactly a1 bytes are written, including the embedded NUL; the length-0 call adds nothing.
    call(tivra_print_native, rdram(), {word_a, 5});
    call(tivra_print_native, rdram(), {word_a, 0});
    // Flushing first makes buffered output reach the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("ab\0cd", 5));
}

TEST_F(GameNatives, ErrorAndAbortShowTheGuestMessageAndExit) {
    write_guest_bytes(word_a, std::string("Out of cheese\0", 14));
    // Both natives print the guest message through the fake message box, which writes "[ERROR]
    // ..." to stderr, and then exit with status 1; the pattern is anchored at the start of stderr.
    for (tivra_func_t* native : {tivra_error, tivra_abort}) {
        EXPECT_EXIT(
            {
                tivra_test::capture_stderr_only();
                call(native, rdram(), {word_a});
            },
            ::testing::ExitedWithCode(1),
            "^" + tivra_test::literal("[ERROR] Out of cheese\nExiting with exit status '1'. Function tivra_"));
    }
}

TEST_F(GameNatives, RequestExit) {
    call(tivra_request_exit_native, rdram());
    EXPECT_TRUE(tivra::exit_requested.load());
    // Resets the runtime so the pending exit does not carry into later tests.
    fake::reset_runtime();
}

TEST_F(GameNatives, CartridgeReads) {
    // Each ROM byte equals its offset, so any byte that is read shows where it came from.
    std::vector<uint8_t> image(0x100);
    for (std::size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<uint8_t>(i);
    }
    tivra::set_rom_contents(std::move(image));

    call(tivra_rom_read_native, rdram(), {0, 0x10, word_a, 6});
    for (uint32_t i = 0; i < 6; i++) {
        // Bytes 0x10-0x15 arrive in console byte order, hence the XOR with 3 when reading them
        // back.
        EXPECT_EQ(*tivra::guest_to_host<uint8_t>(rdram(), (word_a + i) ^ 3), 0x10 + i);
    }

    EXPECT_EQ(call(tivra_rom_read_word_native, rdram(), {0x10000000, word_b}).r2, 0u);
    EXPECT_EQ(word(word_b), garbage); // masked offset 0: nothing read
    // 0xB0000004 masks to ROM offset 4, and bytes 4-7 are assembled big-endian into 0x04050607.
    tivra_context ctx = call(tivra_rom_read_word_native, rdram(), {0xB0000004, word_b});
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(word(word_b), 0x04050607u);
}

TEST_F(GameNatives, RumbleFollowsTheStrengthThreshold) {
    tivrainput::set_single_player_mode(true); // rumble drives the first controller slot
    for (double strength : {0.04, 0.05}) {
        fake::ui().rumble_strength = strength;
        call(tivra_rumble_stop_native, rdram());
        // Stopping and then updating 20 times lets the level settle to zero before each start.
        for (int i = 0; i < 20; i++) {
            tivrainput::update_rumble();
        }
        ASSERT_EQ(tivrainput::get_rumble_level(0), 0.0f);
        call(tivra_rumble_start_native, rdram());
        tivrainput::update_rumble();
        // 0.04 gives no rumble and 0.05 does, so the threshold lies between them and 0.05 passes
        // it.
        EXPECT_EQ(tivrainput::get_rumble_level(0) > 0.0f, strength >= 0.05) << strength;
    }
    call(tivra_rumble_stop_native, rdram());
}

TEST_F(GameNatives, PlayerModes) {
    call(tivra_set_single_player_mode_native, rdram());
    EXPECT_TRUE(tivrainput::is_single_player_mode());
    call(tivra_set_two_player_mode_native, rdram());
    EXPECT_FALSE(tivrainput::is_single_player_mode());
    // In two-player mode, player index 2 is not valid.
    EXPECT_FALSE(tivrainput::is_player_index_valid(2, false));
    call(tivra_set_single_player_mode_native, rdram());
    // Four-player mode set after single-player mode also clears single-player mode.
    call(tivra_set_four_player_mode_native, rdram());
    EXPECT_FALSE(tivrainput::is_single_player_mode());
}

TEST_F(GameNatives, InputQueriesStoreFloatsAtTheGivenWords) {
    call(tivra_get_right_analog_inputs, rdram(), {word_a, word_b});
    // With no input, the right stick stores 0.0 at both words.
    EXPECT_EQ(as_float(word_a), 0.0f);
    EXPECT_EQ(as_float(word_b), 0.0f);

    fake::ui().mouse_sensitivity = 50.0;
    tivrainput::add_mouse_delta(3.0f, -4.0f);
    call(tivra_poll_inputs_native, rdram());
    call(tivra_get_mouse_deltas_native, rdram(), {word_a, word_b});
    // A delta of (3, -4) at sensitivity 50 gives (1.5, -2.0), a scale of sensitivity/100; the poll
    // must come first for the delta to show.
    EXPECT_FLOAT_EQ(as_float(word_a), 1.5f);
    EXPECT_FLOAT_EQ(as_float(word_b), -2.0f);

    word(word_a) = garbage;
    call(tivra_get_gyro_deltas_native, rdram(), {word_a, word_b});
    // The gyro query overwrites the garbage with 0.0, so it stores a value even without gyro
    // input.
    EXPECT_EQ(as_float(word_a), 0.0f);
}

TEST_F(GameNatives, EmptyNativesLeaveTheContextAsItIs) {
    for (tivra_func_t* native : {tivra_native_stub_a, tivra_native_stub_b, tivra_native_stub_c, tivra_native_stub_d,
                                 tivra_native_stub_e, tivra_native_stub_f, tivra_native_stub_g}) {
        tivra_context before;
        tivra::reset_context(before);
        before.r2 = 0x1234;
        before.r4 = 0x5678;
        before.f0.fl = 2.5f;
        tivra_context after = before;
        native(rdram(), &after);
        // r2, r4 and f0 are set away from their reset values, and the whole context must come back
        // byte for byte.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    }
}

// Two distinct targets let the single pump slot be told apart from the six game slots.
void game_target(uint8_t*, tivra_context*) {}
void pump_target(uint8_t*, tivra_context*) {}

TEST(PatchSymbols, SixtySevenFixedAddressesEndedByANullNative) {
    const tivra::PatchSymbolTargets targets{game_target, game_target, game_target, game_target,
                                            game_target, game_target, pump_target};
    const auto symbols = tivra::make_manual_patch_symbols(targets);
    std::set<uint32_t> slots;
    for (std::size_t i = 0; i < tivra::manual_patch_symbol_count; i++) {
        ASSERT_NE(symbols[i].native, nullptr) << i;
        ASSERT_EQ(symbols[i].address % 4, 0u);
        // Each address is a word slot counted from 0x8F000000: for example 0x8F0000C8 is 200 / 4 =
        // slot 50.
        slots.insert((symbols[i].address - 0x8F000000u) / 4);
    }
    // The table holds manual_patch_symbol_count real entries followed by one entry whose native is
    // null.
    EXPECT_EQ(symbols.back().native, nullptr);

    std::set<uint32_t> expected;
    // The ranges are inclusive and cover 14 + 11 + 9 + 2 + 3 + 6 + 1 + 21 = 67 slots.
    for (auto [first, last] : {std::pair{0u, 13u}, {24u, 34u}, {36u, 44u}, {49u, 50u}, {53u, 55u}, {120u, 125u},
                               {128u, 128u}, {131u, 151u}}) {
        for (uint32_t slot = first; slot <= last; slot++) {
            expected.insert(slot);
        }
    }
    EXPECT_EQ(slots, expected);

    // Linear search by address that returns null when no entry matches.
    const auto native_at = [&](uint32_t address) -> tivra_func_t* {
        for (const auto& symbol : symbols) {
            if (symbol.address == address) {
                return symbol.native;
            }
        }
        return nullptr;
    };
    EXPECT_EQ(native_at(0x8F000000), tivra_print_native);
    EXPECT_EQ(native_at(0x8F000008), tivra_load_overlays_native);
    // Slots 2 and 8 share one native.
    EXPECT_EQ(native_at(0x8F000020), tivra_load_overlays_native);
    EXPECT_EQ(native_at(0x8F000060), tivra_error);
    EXPECT_EQ(native_at(0x8F000080), tivra_abort);
    // The seventh target in PatchSymbolTargets fills slot 50.
    EXPECT_EQ(native_at(0x8F0000C8), pump_target);
    EXPECT_EQ(native_at(0x8F0001F4), tivra_native_stub_d);
    EXPECT_EQ(native_at(0x8F000214), tivra_rom_read_native);
    EXPECT_EQ(native_at(0x8F00025C), tivra_rumble_stop_native);
}

} // namespace
