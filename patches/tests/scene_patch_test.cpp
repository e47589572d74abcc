// The patches that build the frame's display list, called on console memory next to the
// stand-in game's translated routines: the words they write are checked against command
// words built here.
#include "patch_memory.hpp"
#include "patch_symbols.hpp"

#include "sorvane/renderer_context.hpp"
#include "tivra_patches/patches.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using patch_test::ConsoleMemory;

constexpr uint32_t extended_lists = 0x80811D60;
constexpr uint32_t extended_size = 0x3A980;
constexpr uint32_t graphics_buffer = 0x803156F8;
constexpr uint32_t frame_index = 0x8035805C;
constexpr uint32_t viewport_record = 0x8080FC38;
constexpr uint32_t count_word = 0x80200000;
constexpr uint32_t list_pointer = 0x80200010;

using Words = std::vector<std::pair<uint32_t, uint32_t>>;

tivra_func_t* patch_function(std::string_view name) {
    for (const patch_test::PatchSymbol& symbol : patch_test::patch_symbols) {
        if (name != symbol.name) {
            continue;
        }
        const auto& sections = tivra::patches::program().sections;
        for (uint64_t s = 0; s < sections.count; s++) {
            const auto& section = sections.sections[s];
            for (uint64_t f = 0; f < section.function_count; f++) {
                if (section.link_address + section.functions[f].offset == symbol.vram) {
                    return section.functions[f].native;
                }
            }
        }
    }
    ADD_FAILURE() << "no patch function " << name;
    return nullptr;
}

Words words_at(const ConsoleMemory& memory, uint32_t address, size_t count) {
    Words words;
    for (size_t i = 0; i < count; i++) {
        words.emplace_back(memory.word(address + 8 * uint32_t(i)), memory.word(address + 8 * uint32_t(i) + 4));
    }
    return words;
}

uint32_t half_at(const ConsoleMemory& memory, uint32_t address) {
    return (address & 2) ? memory.word(address & ~3u) & 0xFFFF : memory.word(address) >> 16;
}

const Words begin_full_width_view = {{0x64000017, 0}, {0x64000005, 0x01000000}, {0, 240 << 2},
                                         {0x64000015, 0}, {0x64000004, 0},          {0, viewport_record}};
const Words end_full_width_view = {{0x64000007, 0x800}, {0, 0}, {0x64000016, 0}, {0x64000018, 0}};

TEST(Emitters, WriteTheirCommandsAndReturnTheAddressPastThem) {
    struct Case {
        const char* name;
        std::vector<uint32_t> args;
        Words words;
    };
    const Case cases[] = {
        {"gfx_push_part_group", {3, 1}, {{0x6400000C, 0x1507}, {0x02008AAD, 0}}},
        {"gfx_push_part_group", {0, 0}, {{0x6400000C, 0x1500}, {0x02008AAD, 0}}},
        {"gfx_pop_part_group", {}, {{0x6400000D, 1}}},
        {"gfx_push_object_group", {5, 0}, {{0x6400000C, 0x1305}, {0x00000005, 0}}},
        {"gfx_push_object_group", {15, 7}, {{0x6400000C, 0x130F}, {0x02008AAD, 0}}},
        {"gfx_pop_object_group", {}, {{0x6400000D, 1}}},
        {"gfx_begin_full_width_view", {}, begin_full_width_view},
        {"gfx_viewport_align_right", {}, {{0x64000007, 0x400}, {0xFB000000, 0}, {0x03800010, viewport_record}}},
        {"gfx_viewport_align_left", {}, {{0x64000007, 0}, {0, 0}, {0x03800010, viewport_record}}},
        {"gfx_viewport_align_none", {}, {{0x64000007, 0x800}, {0, 0}, {0x03800010, viewport_record}}},
        {"gfx_rect_align_right", {}, {{0x64000006, 0x00400400}, {0xFB000000, 0xFB000000}}},
        {"gfx_rect_align_left", {}, {{0x64000006, 0}, {0, 0}}},
        {"gfx_rect_align_none", {}, {{0x64000006, 0x00800800}, {0, 0}}},
        {"gfx_end_full_width_view", {}, end_full_width_view},
    };
    for (const Case& c : cases) {
        ConsoleMemory memory;
        const uint32_t at = extended_lists + extended_size + 0x100; // frame 1's buffer
        const uint32_t a1 = c.args.size() > 0 ? c.args[0] : 0;
        const uint32_t a2 = c.args.size() > 1 ? c.args[1] : 0;
        const tivra_context ctx = memory.call(patch_function(c.name), {at, a1, a2});
        EXPECT_EQ(uint32_t(ctx.r2), at + 8 * c.words.size()) << c.name;
        EXPECT_EQ(words_at(memory, at, c.words.size()), c.words) << c.name;
    }
}

TEST(Emitters, TheScreenDataLiesInTheImage) {
    ConsoleMemory memory;
    EXPECT_EQ(memory.word(0x8080FC30), 320u);
    EXPECT_EQ(memory.word(0x8080FC34), 240u);
    const uint32_t viewport[8] = {640, 480, 1023, 0, 640, 480, 0, 0};
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(half_at(memory, viewport_record + 2 * i), viewport[i]) << i;
    }
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(std::bit_cast<float>(memory.word(0x8080FC50 + 4 * i)), i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

// A writer whose commands would reach into the closing commands' room writes nothing and
// reports it once; one that still fits writes; a list outside the frame buffers is the
// game's own.
TEST(Emitters, CommandsThatDoNotFitTheirBufferAreLeftOut) {
    ConsoleMemory memory;
    memory.set_byte(frame_index, 0);
    const uint32_t last = extended_lists + extended_size - 16 - 8;
    testing::internal::CaptureStdout();
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_begin_full_width_view"), {last}).r2), last);
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_rect_align_left"), {last}).r2), last);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(memory.word(last), 0u);
    EXPECT_EQ(printed, "display list full at 0x8084C6C8: the commands that do not fit are left out\n");
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_pop_part_group"), {last}).r2), last + 8);
    EXPECT_EQ(memory.word(last), 0x6400000Du);
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_end_full_width_view"), {0x80200100}).r2), 0x80200120u);
}

class AspectRatio {
public:
    AspectRatio(int32_t option, int32_t width, int32_t height) : saved_(sorvane::renderer::get_graphics_config()) {
        sorvane::renderer::GraphicsConfig config = saved_;
        config.ar_option = option;
        sorvane::renderer::set_graphics_config(config);
        patch_test::window_width = width;
        patch_test::window_height = height;
    }
    ~AspectRatio() {
        sorvane::renderer::set_graphics_config(saved_);
        patch_test::window_width = 320;
        patch_test::window_height = 240;
    }

private:
    sorvane::renderer::GraphicsConfig saved_;
};

// The bands beside the 4:3 picture: per aspect mode, the commands, the four vertex
// positions and the matrices that place the two quads.
TEST(PillarboxBars, CoverTheBandsOfTheWidenedScreen) {
    struct Case {
        const char* name;
        int32_t option, width;
        uint32_t mode_high;
        bool drawn;
    };
    const Case cases[] = {
        {"4:3", 1, 320, 0x00010000, true},
        {"16:9 widened", 1, 428, 0x00010000, true},
        {"16:9 kept at 4:3", 0, 428, 0x00010000, true},
        {"a state without bars", 1, 428, 0x00020000, false},
    };
    constexpr uint32_t vertices = 0x808871D0;
    constexpr uint32_t matrices = 0x80888AD0;
    for (const Case& c : cases) {
        const AspectRatio aspect(c.option, c.width, 240);
        ConsoleMemory memory;
        memory.load_game_boot_segment();
        memory.set_byte(frame_index, 0);
        memory.set_word(0x80364A90, c.mode_high);
        const uint32_t at = extended_lists + 0x40;
        memory.set_word(list_pointer, at);
        memory.call(patch_function("draw_pillarbox_bars"), {list_pointer});
        if (!c.drawn) {
            EXPECT_EQ(memory.word(list_pointer), at) << c.name;
            continue;
        }
        const float ratio = c.option == 1 ? std::max(4.0f / 3.0f, float(c.width) / 240.0f) : 4.0f / 3.0f;
        const float width = ratio * 240.0f;
        const auto reach = static_cast<int16_t>(2.0f * (width - 320.0f));
        const Words bar_left = {{0x01020040, (matrices + 0x80) & 0x1FFFFFFF},
                                {0x6400000C, 0x500},
                                {0x0240AAA9, 0},
                                {0x04300040, vertices},
                                {0xBF000000, 0x00000A1E},
                                {0xBF000000, 0x0000141E},
                                {0x6400000D, 1}};
        Words expected = {{0x004C6D72, 0x10000064}, {0x64000030, 3},          {0, matrices & 0x1FFFFFFF},
                          {0x01020040, (matrices + 0x40) & 0x1FFFFFFF},       {0x6400002E, 0x8080FC50},
                          {0x6400000C, 0x510},      {0x02008AAB, 0},          {0x64000019, 0},
                          {0x6400001B, 0},          {0x64000029, 0},          {0xB6000000, 0x3000},
                          {0xB900031D, 0x0F0A4000}, {0xBA001402, 0},          {0xFCFFFFFF, 0xFFFFFFFF}};
        expected.insert(expected.end(), bar_left.begin(), bar_left.end());
        Words bar_right = bar_left;
        bar_right[0].second = (matrices + 0xC0) & 0x1FFFFFFF;
        bar_right[1].second = 0x501;
        expected.insert(expected.end(), bar_right.begin(), bar_right.end());
        expected.insert(expected.end(), {{0x6400001A, 0}, {0x6400001C, 0}, {0x6400002A, 0}, {0x6400000D, 0x101}});
        EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(expected.size())) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;

        const int16_t xs[4] = {int16_t(-reach), int16_t(-reach), reach, reach};
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i)), xs[i]) << c.name << " " << i;
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i + 2)), i % 2 ? 480 : -480) << c.name;
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i + 4)), 1) << c.name;
        }
        // The projection: x -640..640, y -480..480, z -256..256.
        const float ortho[16] = {1.0f / 640, 0, 0, 0, 0, 1.0f / 480, 0, 0, 0, 0, -1.0f / 256, 0, 0, 0, 0, 1};
        for (uint32_t i = 0; i < 16; i++) {
            EXPECT_NEAR(std::bit_cast<float>(memory.word(matrices + 4 * i)), ortho[i], 1e-7f) << c.name << " " << i;
        }
        // The quads' translations, s15.16: integer halves at +24, fractions at +56.
        for (const auto& [offset, x] : {std::pair{0x80u, -2.0f * width}, std::pair{0xC0u, 2.0f * width}}) {
            const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(x * 65536.0f));
            EXPECT_EQ(half_at(memory, matrices + offset + 24), fixed >> 16) << c.name;
            EXPECT_EQ(half_at(memory, matrices + offset + 56), fixed & 0xFFFF) << c.name;
        }
    }
}

} // namespace
