// The patches that build the frame's display list, called on console memory next to the
// stand-in game's translated routines: the words they write are checked against command
// words built here.
#include "patch_memory.hpp"
#include "patch_symbols.hpp"

#include "lumira/frame/application.h"
#include "sorvane/renderer_context.hpp"
#include "tivra/overlays.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_patches/patches.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using patch_test::ConsoleMemory;

// The port's two display-list buffers: frame 0's list starts at extended_lists and frame 1's
// starts extended_size bytes later. The emitter tests below build their case addresses on that
// layout, for example frame 1's buffer plus 0x100.
constexpr uint32_t extended_lists = 0x80811D60;
constexpr uint32_t extended_size = 0x3A980;
constexpr uint32_t graphics_buffer = 0x803156F8;
// A byte that each test sets to 0 before calling a patch that writes into a frame buffer. Together
// with extended_lists, it tells the patch which buffer's bounds apply.
constexpr uint32_t frame_index = 0x8035805C;
constexpr uint32_t viewport_record = 0x8080FC38;
// Scratch words in console memory that lie outside both frame buffers. compose_frame stores the
// composed list's length at count_word, counted in 8-byte commands. list_pointer holds a list
// address that the drawing patches receive by reference and advance past what they write.
constexpr uint32_t count_word = 0x80200000;
constexpr uint32_t list_pointer = 0x80200010;

using Words = std::vector<std::pair<uint32_t, uint32_t>>;

// Resolves a patch by name in two steps. The first symbol with that name gives a vram address. The
// patch program's sections are then scanned for a function whose link_address plus offset equals
// that address, and that function's native pointer is returned. If a symbol's address matches no
// function, the outer loop goes on to later symbols that share the name.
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
    // Reached when the name is absent from patch_symbols, or when none of its addresses matches a
    // translated function. The test is marked failed and keeps running.
    ADD_FAILURE() << "no patch function " << name;
    return nullptr;
}

// Reads count display-list commands from address as (first word, second word) pairs, 8 bytes per
// command. With count 2 at A, it reads A, A+4, A+8 and A+12. The Words it returns compare in order
// against the expected lists.
Words words_at(const ConsoleMemory& memory, uint32_t address, size_t count) {
    Words words;
    for (size_t i = 0; i < count; i++) {
        words.emplace_back(memory.word(address + 8 * uint32_t(i)), memory.word(address + 8 * uint32_t(i) + 4));
    }
    return words;
}

// Reads a 16-bit half from the big-endian words that ConsoleMemory returns. An address with bit 1
// set takes the low half of the aligned word, and any other takes the high half. For example,
// viewport_record + 2 is the low half of the word at viewport_record.
uint32_t half_at(const ConsoleMemory& memory, uint32_t address) {
    return (address & 2) ? memory.word(address & ~3u) & 0xFFFF : memory.word(address) >> 16;
}

// The exact output of the gfx_begin_full_width_view and gfx_end_full_width_view emitters. These
// two lists are reused wherever those emitters' commands sit inside longer lists, such as the
// composed frame and the status panel.
const Words begin_full_width_view = {{0x64000017, 0}, {0x64000005, 0x01000000}, {0, 240 << 2},
                                         {0x64000015, 0}, {0x64000004, 0},          {0, viewport_record}};
const Words end_full_width_view = {{0x64000007, 0x800}, {0, 0}, {0x64000016, 0}, {0x64000018, 0}};

// Each case calls the named patch with a0 set to the buffer address, and a1 and a2 taken from
// args, with 0 for any that are missing. The function's return register r2 must equal the address
// past its commands, 8 bytes per command, and memory must hold exactly the listed words.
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
    // A fresh ConsoleMemory for every case, so words left by one emitter cannot match another
    // case's expectation.
    for (const Case& c : cases) {
        ConsoleMemory memory;
        // Placed 0x100 bytes into frame 1's buffer, far from its end. Every case therefore fits,
        // and the fit check exercised in the next test never refuses here.
        const uint32_t at = extended_lists + extended_size + 0x100; // frame 1's buffer
        const uint32_t a1 = c.args.size() > 0 ? c.args[0] : 0;
        const uint32_t a2 = c.args.size() > 1 ? c.args[1] : 0;
        const tivra_context ctx = memory.call(patch_function(c.name), {at, a1, a2});
        EXPECT_EQ(uint32_t(ctx.r2), at + 8 * c.words.size()) << c.name;
        EXPECT_EQ(words_at(memory, at, c.words.size()), c.words) << c.name;
    }
}

// The image's screen data: width 320 and height 240, an eight-half viewport record, and sixteen
// floats at 0x8080FC50. The test i % 5 == 0 selects indices 0, 5, 10 and 15, so the floats must
// form a 4x4 identity matrix. The pillarbox list passes that same address in one of its commands.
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
    // frame_index 0 makes the end of frame 0's buffer the limit. That end is 0x80811D60 + 0x3A980
    // = 0x8084C6E0. It keeps 16 bytes for the two closing commands, and 8 bytes less gives last =
    // 0x8084C6C8. That leaves room for exactly one command, so the six-command and two-command
    // writers are refused while the one-command pop fits.
    ConsoleMemory memory;
    memory.set_byte(frame_index, 0);
    const uint32_t last = extended_lists + extended_size - 16 - 8;
    // Both refused calls happen inside the capture, yet the expected output is a single line. A
    // second refusal must not print again.
    testing::internal::CaptureStdout();
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_begin_full_width_view"), {last}).r2), last);
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_rect_align_left"), {last}).r2), last);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The refused writers left the word at last untouched, so a refusal writes nothing partway.
    EXPECT_EQ(memory.word(last), 0u);
    EXPECT_EQ(printed, "display list full at 0x8084C6C8: the commands that do not fit are left out\n");
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_pop_part_group"), {last}).r2), last + 8);
    EXPECT_EQ(memory.word(last), 0x6400000Du);
    // 0x80200100 lies in neither frame buffer, so no room check applies. The four commands advance
    // the address by 0x20, to 0x80200120.
    EXPECT_EQ(uint32_t(memory.call(patch_function("gfx_end_full_width_view"), {0x80200100}).r2), 0x80200120u);
}

// A scoped override of the renderer's aspect option and of the window size that the game glue
// reports. The constructor saves the whole graphics config before changing ar_option. The
// destructor restores that config and puts the window size back at 320 by 240.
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
    // option 1 lets the picture widen with the window, and option 0 keeps it at 4:3. mode_high is
    // written to 0x80364A90: 0x00010000 leads to bars being drawn and 0x00020000 leads to none.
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
        // The guard is built before the memory in each iteration and dies at the iteration's end,
        // so every case starts from the saved config.
        const AspectRatio aspect(c.option, c.width, 240);
        ConsoleMemory memory;
        memory.load_game_boot_segment();
        memory.set_byte(frame_index, 0);
        memory.set_word(0x80364A90, c.mode_high);
        const uint32_t at = extended_lists + 0x40;
        memory.set_word(list_pointer, at);
        // The patch receives the address of list_pointer and moves the list pointer past its
        // commands. A case without bars must leave the pointer where it was.
        memory.call(patch_function("draw_pillarbox_bars"), {list_pointer});
        if (!c.drawn) {
            EXPECT_EQ(memory.word(list_pointer), at) << c.name;
            continue;
        }
        // The picture's width follows the ratio, 240 times the ratio. In the 4:3 case, and in the
        // kept-at-4:3 case, the width is 320 and reach is 0, so both bars' inner edges sit at x 0.
        // At 428 by 240 with option 1, the width comes out near 428 and the reach near 216.
        const float ratio = c.option == 1 ? std::max(4.0f / 3.0f, float(c.width) / 240.0f) : 4.0f / 3.0f;
        const float width = ratio * 240.0f;
        // reach is twice the widening, because the bars live in the -640..640 space of the
        // projection checked below.
        const auto reach = static_cast<int16_t>(2.0f * (width - 320.0f));
        // The left bar: its translation matrix at matrices + 0x80, its group, its vertices and two
        // triangles. Addresses are masked with 0x1FFFFFFF to the physical form that display lists
        // carry. The right bar differs only in its matrix at + 0xC0 and its group 0x501.
        const Words bar_left = {{0x01020040, (matrices + 0x80) & 0x1FFFFFFF},
                                {0x6400000C, 0x500},
                                {0x0240AAA9, 0},
                                {0x04300040, vertices},
                                {0xBF000000, 0x00000A1E},
                                {0xBF000000, 0x0000141E},
                                {0x6400000D, 1}};
        // The shared opening, which loads the projection at matrices and the second matrix at +
        // 0x40. The two bars and the closing commands follow it.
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
        // The closing commands, which end with the group pop 0x101 where each bar's pop carries 1.
        expected.insert(expected.end(), {{0x6400001A, 0}, {0x6400001C, 0}, {0x6400002A, 0}, {0x6400000D, 0x101}});
        EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(expected.size())) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;

        // Each vertex takes 16 bytes, with x at +0, y at +2 and z at +4. The inner corners sit at
        // plus or minus reach, and y alternates between -480 and 480.
        const int16_t xs[4] = {int16_t(-reach), int16_t(-reach), reach, reach};
        for (uint32_t i = 0; i < 4; i++) {
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i)), xs[i]) << c.name << " " << i;
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i + 2)), i % 2 ? 480 : -480) << c.name;
            EXPECT_EQ(int16_t(half_at(memory, vertices + 16 * i + 4)), 1) << c.name;
        }
        // The projection: x -640..640, y -480..480, z -256..256.
        const float ortho[16] = {1.0f / 640, 0, 0, 0, 0, 1.0f / 480, 0, 0, 0, 0, -1.0f / 256, 0, 0, 0, 0, 1};
        // The tolerance absorbs rounding in the reciprocals 1/640, 1/480 and 1/256.
        for (uint32_t i = 0; i < 16; i++) {
            EXPECT_NEAR(std::bit_cast<float>(memory.word(matrices + 4 * i)), ortho[i], 1e-7f) << c.name << " " << i;
        }
        // The quads' translations, s15.16: integer halves at +24, fractions at +56.
        for (const auto& [offset, x] : {std::pair{0x80u, -2.0f * width}, std::pair{0xC0u, 2.0f * width}}) {
            // Going through int32_t first makes a negative offset wrap to two's complement.
            // Converting a negative float straight to uint32_t would be undefined.
            const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(x * 65536.0f));
            EXPECT_EQ(half_at(memory, matrices + offset + 24), fixed >> 16) << c.name;
            EXPECT_EQ(half_at(memory, matrices + offset + 56), fixed & 0xFFFF) << c.name;
        }
    }
}

// The stand-in game's function at `vram`, as its section table lists it.
tivra_func_t* game_function(uint32_t vram) {
    const tivra::overlays::SectionTableData table = tivra::cartridge::section_table();
    for (uint64_t s = 0; s < table.count; s++) {
        const auto& section = table.sections[s];
        for (uint64_t f = 0; f < section.function_count; f++) {
            if (section.link_address + section.functions[f].offset == vram) {
                return section.functions[f].native;
            }
        }
    }
    ADD_FAILURE() << "no game function at " << std::hex << vram;
    return nullptr;
}

constexpr uint32_t compose_frame = 0x8024C414;
constexpr uint32_t mode_low = 0x80364A94;
constexpr uint32_t game_state = 0x802E8BDC;

// Console memory with the stand-in game's code and its frame records set up.
struct Game {
    // The boot segment is copied first so that scene_init finds the game's data in place.
    // frame_index is set after the init, so it holds 0 whatever the init leaves there, and
    // compose() can then read its list from frame 0's buffer.
    ConsoleMemory memory;
    Game() {
        memory.load_game_boot_segment();
        memory.call(game_function(tivra::cartridge::function_address("scene_init")), {});
        memory.set_byte(frame_index, 0);
    }
    // The frame composed by the patch: its list in the port's buffer of frame 0.
    Words compose() {
        // a0 is the game's graphics buffer and a1 is count_word. The patch stores its command
        // count at count_word, and that count sizes the read from extended_lists.
        memory.call(get_function(int32_t(compose_frame)), {graphics_buffer, count_word});
        return words_at(memory, extended_lists, memory.word(count_word));
    }
};

// Linear search that begins at from. It returns list.size() when the command is absent, so every
// caller checks bounds before indexing the result.
size_t find(const Words& list, std::pair<uint32_t, uint32_t> command, size_t from = 0) {
    for (size_t i = from; i < list.size(); i++) {
        if (list[i] == command) {
            return i;
        }
    }
    return list.size();
}

// Packs a screen point into two 12-bit fields in quarter pixels, with x in bits 12-23 and y in
// bits 0-11. For example, xy(24, 18) gives 96 << 12 | 72 = 0x00060048. Coordinates of 1024 or more
// wrap because of the mask.
uint32_t xy(uint32_t x, uint32_t y) { return (x * 4 & 0xFFF) << 12 | (y * 4 & 0xFFF); }

// The frame is built in the port's buffer and the game's list is marked for the task
// patch; it opens with the extended commands on and the clears, and the HUD lies in the
// full-width view. The status bar is anchored per HUD mode.
TEST(FramePatch, ComposesTheFrameWithTheHudAnchoredToTheScreensEdges) {
    struct Case {
        const char* name;
        uint32_t mode_low;
        Words alignment;
        uint32_t x;
    };
    const Case cases[] = {
        {"HUD anchored left", 0, {{0x64000006, 0}, {0, 0}}, 24},
        {"HUD anchored right", 0x440, {{0x64000006, 0x00400400}, {0xFB000000, 0xFB000000}}, 264},
    };
    for (const Case& c : cases) {
        Game game;
        ConsoleMemory& memory = game.memory;
        // mode_low picks the HUD's anchoring: 0 anchors it left and 0x440 anchors it right, as the
        // two cases show.
        memory.set_word(mode_low, c.mode_low);
        const Words list = game.compose();
        EXPECT_EQ(memory.word(graphics_buffer + 0x48B0), 0xCAFEBABEu) << c.name;
        ASSERT_GT(list.size(), 40u) << c.name;

        // Words read back from memory stand in the expected opening where the values come from the
        // game's frame records. The test therefore pins the command layout, not those addresses.
        const uint32_t depth = memory.word(0x80358058);
        const Words opening = {{0x004C6D72, 0x10000064},
                               {0x64000009, 30},
                               {0xBC000006, 0},
                               {0xBC000806, graphics_buffer & 0x1FFFFFFF},
                               {0xBC000406, memory.word(0x8035806C)},
                               {0x06000000, 0x01000038},
                               {0x06000000, 0x01000010},
                               {0xE7000000, 0},
                               {0xBA001402, 0x00300000},
                               {0xB6000000, 1},
                               {0xFE000000, depth},
                               {0xFF10013F, depth},
                               {0xF7000000, 0xFFFCFFFC},
                               {0xF65003C0, 0},
                               {0xFF10013F, memory.word(0x80358050)}};
        // Only the opening's length is compared. The earlier ASSERT_GT guarantees the list is long
        // enough to slice.
        EXPECT_EQ(Words(list.begin(), list.begin() + opening.size()), opening) << c.name;

        // The full-width view starts one command after the first 0x06000000 / 0x003C6F70 pair. If
        // that pair is absent, find returns size, hud becomes size + 1, and the ASSERT_LE stops
        // the test before slicing.
        const size_t hud = find(list, {0x06000000, 0x003C6F70}) + 1;
        ASSERT_LE(hud + begin_full_width_view.size(), list.size()) << c.name;
        EXPECT_EQ(Words(list.begin() + hud, list.begin() + hud + begin_full_width_view.size()), begin_full_width_view);
        EXPECT_EQ(Words(list.end() - 4, list.end()), end_full_width_view) << c.name;

        // The status bar's alignment is searched for only after the view opens. Five commands
        // later comes a rectangle (top byte 0xF6) whose second word packs (x, 18): x is 24 when
        // anchored left and 264 when anchored right. Two commands after that, the alignment
        // returns to none.
        const size_t bar = find(list, c.alignment[0], hud);
        ASSERT_LT(bar + 9, list.size()) << c.name;
        EXPECT_EQ(list[bar + 1], c.alignment[1]) << c.name;
        EXPECT_EQ(list[bar + 5].first >> 24, 0xF6u) << c.name;
        EXPECT_EQ(list[bar + 5].second, xy(c.x, 18)) << c.name;
        EXPECT_EQ(list[bar + 7], (std::pair<uint32_t, uint32_t>{0x64000006, 0x00800800})) << c.name;
    }
}

// The camera's projection group follows the camera: steady motion keeps its transforms
// interpolated, a jump of one camera point is a cut, and the frame after a cut measures
// against no motion.
TEST(FramePatch, CameraCutsChangeTheProjectionGroupsModes) {
    // a is stored as 16.16 fixed point at 0x803643F8, so 10 becomes 0x000A0000. b is stored as
    // float bits at 0x80365084. Only frames whose b jumps (20 to 90, then 100 to 400) are cuts.
    // Two equal frames in a row are not a cut.
    struct Frame {
        int32_t a;
        float b;
        bool cut;
    };
    const Frame frames[] = {
        {0, 0.0f, false},   {10, 10.0f, false}, {20, 20.0f, false}, {30, 90.0f, true},
        {40, 100.0f, false}, {40, 100.0f, false}, {40, 400.0f, true},
    };
    // One Game serves all frames, because the patch compares each frame against state it kept in
    // console memory from the previous one.
    Game game;
    for (size_t i = 0; i < std::size(frames); i++) {
        const Frame& f = frames[i];
        game.memory.set_word(0x803643F8, uint32_t(f.a * 65536));
        game.memory.set_word(0x80365084, std::bit_cast<uint32_t>(f.b));
        const Words list = game.compose();
        const size_t group = find(list, {0x6400000C, 0x1800});
        ASSERT_LT(group + 1, list.size()) << i;
        // The group's second word and the word at 0x8080FCD0 are checked on every frame. The flag
        // must read 1 on cut frames and return to 0 on the next frame.
        EXPECT_EQ(list[group + 1], (std::pair<uint32_t, uint32_t>{f.cut ? 0x00008002 : 0x0100A82A, 0})) << i;
        EXPECT_EQ(game.memory.word(0x8080FCD0), f.cut ? 1u : 0u) << i;
    }
}

// Builds a 5-5-5-1 colour with the top bit set, repeated in both halves of the word. rgba16(255,
// 0, 0) gives 0xF801 in each half, so 0xF801F801, and white gives 0xFFFFFFFF.
uint32_t rgba16(uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t c = (r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1;
    return c << 16 | c;
}

// The status panel stays at the left edge at its own size: its head anchors viewports and
// rectangles left in a full-width view, an embedded element is drawn without alignment,
// and the tail restores what the head saved.
TEST(StatusPanel, IsDrawnAnchoredToTheLeftEdge) {
    // The outputs of the left and none viewport and rectangle emitters, as the emitter cases
    // expect them. These pieces are assembled below in the order the panel routine writes them.
    const Words viewport_left = {{0x64000007, 0}, {0, 0}, {0x03800010, viewport_record}};
    const Words rect_left = {{0x64000006, 0}, {0, 0}};
    const Words viewport_none = {{0x64000007, 0x800}, {0, 0}, {0x03800010, viewport_record}};
    const Words rect_none = {{0x64000006, 0x00800800}, {0, 0}};
    struct Case {
        const char* name;
        uint32_t mode_low;
        uint8_t timer;
        uint32_t indicator_colour;
    };
    const Case cases[] = {
        {"panel", 0, 0, rgba16(0, 255, 0)},
        {"panel with the stage timer", 0x04000000, 1, rgba16(255, 0, 0)},
    };
    for (const Case& c : cases) {
        Game game;
        ConsoleMemory& memory = game.memory;
        memory.set_word(mode_low, c.mode_low);
        // With mode_low 0x04000000 and the byte at 0x803643D7 set, an extra none-then-left pair of
        // viewport and rectangle alignments appears after the head.
        memory.set_byte(0x803643D7, c.timer);
        const uint32_t at = extended_lists + 0x100;
        // The game's panel routine, reached through the function lookup. It takes the list address
        // and the graphics buffer, and returns the address past its commands in r2.
        const uint32_t end = uint32_t(memory.call(get_function(int32_t(0x802639B4)), {at, graphics_buffer}).r2);

        // The expected order: open the view, anchor left, add the timer's extra pairs if any,
        // flush the queued icons, reset the rectangle to none and close the view. The first word
        // of each rectangle packs the corner 19 pixels (kind icon) or 15 pixels (indicator) past
        // the one in its second word.
        Words expected = begin_full_width_view;
        for (const Words* part : {&viewport_left, &rect_left}) {
            expected.insert(expected.end(), part->begin(), part->end());
        }
        if (c.timer != 0) {
            for (const Words* part : {&viewport_none, &rect_none, &viewport_left, &rect_left}) {
                expected.insert(expected.end(), part->begin(), part->end());
            }
        }
        // The queued icons, flushed last: the kind icon at (56, 20), the indicator at (28, 42).
        expected.insert(expected.end(), {{0xE7000000, 0},
                                         {0xBA001402, 0x00300000},
                                         {0xF7000000, rgba16(255, 255, 255)},
                                         {0xF6000000 | xy(75, 39), xy(56, 20)},
                                         {0xF7000000, c.indicator_colour},
                                         {0xF6000000 | xy(43, 57), xy(28, 42)}});
        expected.insert(expected.end(), rect_none.begin(), rect_none.end());
        expected.insert(expected.end(), end_full_width_view.begin(), end_full_width_view.end());
        EXPECT_EQ(end, at + 8 * uint32_t(expected.size())) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;
    }
}

// The stage-end fade: nothing for 180 frames, then the quad in its projection group with
// a level that climbs 255/90 a frame to opaque white and holds, then the next mode is asked
// for once; while that is pending the quad stays as it was.
TEST(StageEnd, FadesToWhiteThenAsksForTheNextMode) {
    // Every step runs on the same memory and in order, with the frame word at 0x803156C4 set to
    // start + k. The first call is at k 0, and the fade's timing counts from there.
    Game game;
    ConsoleMemory& memory = game.memory;
    memory.set_byte(0x803643D6, 1);
    memory.set_word(game_state, 5);
    constexpr uint32_t start = 1000;
    struct Step {
        uint32_t k, index;
        bool drawn;
        uint32_t level;
    };
    // The level climbs 255/90 per frame from k 180. At k 225 that is 45 × 255 / 90 = 127.5,
    // truncated to 127. At 269 it is 252. At 270 it reaches 255 and stays there. index selects
    // which 64-byte vertex set the quad uses.
    const Step steps[] = {{0, 0, false, 0},    {100, 0, false, 0},  {180, 0, true, 0},    {225, 1, true, 127},
                          {269, 0, true, 252}, {270, 0, true, 255}, {315, 0, true, 255}, {316, 0, true, 255},
                          {400, 0, true, 255}};
    const uint32_t at = extended_lists + 0x200;
    for (const Step& step : steps) {
        memory.set_word(0x803156C4, start + step.k);
        memory.set_word(list_pointer, at);
        memory.call(get_function(int32_t(0x8025E67C)), {list_pointer, graphics_buffer, step.index});
        const uint32_t vertices = 0x802FA8B0 + 64 * step.index;
        if (!step.drawn) {
            EXPECT_EQ(memory.word(list_pointer), at) << step.k;
            continue;
        }
        const Words quad = {{0x6400000C, 0x200},        {0x00100003, 0},          {0x01030040, 0x020000C0},
                            {0x01020040, 0x020001C0},   {0xE7000000, 0},          {0xB900031D, 0x00504340},
                            {0xFCFFFFFF, 0xFFFE793C},   {0xB7000000, 0x204},      {0xBB000000, 0xFFFFFFFF},
                            {0x04300040, vertices & 0x1FFFFFFF}, {0xBF000000, 0xA14}, {0xBF000000, 0x141E},
                            {0xE7000000, 0},            {0x6400000D, 0x101}};
        EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(quad.size())) << step.k;
        EXPECT_EQ(words_at(memory, at, quad.size()), quad) << step.k;
        for (uint32_t v = 0; v < 4; v++) {
            // Each vertex's colour word holds the level in all four bytes: level 127 gives
            // 0x7F7F7F7F.
            EXPECT_EQ(memory.word(vertices + 16 * v + 12), step.level * 0x01010101u) << step.k << " " << v;
        }
        // From frame 316 on the next mode is asked for: the per-stage byte is 0, so 0x40.
        EXPECT_EQ(memory.word(0x8036C77C), step.k >= 316 ? 0x40u : 0u) << step.k;
    }
}

// The sky is widened with the target aspect ratio: per mode the quad's corners, its texture
// coordinates and the commands that draw it in group 0x300; a disabled sky and one below
// the horizon draw nothing.
TEST(SkyPatch, WidensTheSkyToTheTargetAspectRatio) {
    // left and right are the quad's x edges, and s_left and s_right its texture s at those edges,
    // per case. The kept-at-4:3 case must match the 4:3 case exactly. When nothing is drawn, the
    // horizon stays 0.
    struct Case {
        const char* name;
        int32_t option, width, height;
        uint8_t enabled;
        int32_t pitch;
        int32_t horizon;
        int16_t left, right, s_right, s_left;
    };
    // Yaw 2048 scrolls by 0, so u = 16 and w = 320 texels; pitch 0 puts the horizon at 200.
    const Case cases[] = {
        {"4:3", 1, 320, 240, 1, 0, 200, 0, 1280, 512, 10752},
        {"16:9", 1, 1280, 720, 1, 0, 200, -426, 1706, -2901, 14165},
        {"16:9 kept at 4:3", 0, 1280, 720, 1, 0, 200, 0, 1280, 512, 10752},
        {"sky off", 1, 1280, 720, 0, 0, 0, 0, 0, 0, 0},
        {"horizon above the screen", 1, 1280, 720, 1, 1000, 0, 0, 0, 0, 0},
    };
    constexpr uint32_t horizon_word = 0x80200020;
    for (const Case& c : cases) {
        const AspectRatio aspect(c.option, c.width, c.height);
        Game game;
        ConsoleMemory& memory = game.memory;
        memory.set_byte(0x8036BFC4, c.enabled);
        // Under the o32 calling convention, arguments past a0-a3 go on the stack from sp + 16. The
        // fifth argument, the pitch, is written at stack_top + 16, and the sixth, a pointer to
        // horizon_word, at stack_top + 20.
        memory.set_word(patch_test::stack_top + 16, uint32_t(c.pitch));
        memory.set_word(patch_test::stack_top + 20, horizon_word);
        const uint32_t at = extended_lists + 0x300;
        // state selects a 24-byte record: 0x802FA280 + 24 × 38 = 0x802FA610. The two texture-image
        // commands take their addresses from that record's words at +4 and +0x10.
        const uint32_t state = 38;
        const uint32_t end =
            uint32_t(memory.call(get_function(int32_t(0x80271FD0)), {at, graphics_buffer, state, 2048}).r2);
        // The routine reports the horizon through the pointer. 0 marks a sky that is not drawn,
        // and in that case the returned end equals the start.
        EXPECT_EQ(memory.word(horizon_word), uint32_t(c.horizon)) << c.name;
        if (c.horizon == 0) {
            EXPECT_EQ(end, at) << c.name;
            continue;
        }
        const uint32_t record = 0x802FA280 + 24 * state;
        const uint32_t vertices = 0x802FA820; // the first set on the first drawn frame
        const Words expected = {{0xB6000000, 0xFFFFFFFF},
                                {0xB7000000, 0x204},
                                {0xBB000001, 0x80008000},
                                {0xE7000000, 0},
                                {0xFC24A3FF, 0x1FFC9238},
                                {0xBA001402, 0x00100000},
                                {0xB900031D, 0x0F0A4000},
                                {0xBA000C02, 0x00002000},
                                {0xFD100000, memory.word(record + 4)},
                                {0xE8000000, 0},
                                {0xF5100000, 0x07000000},
                                {0xE6000000, 0},
                                {0xF3000000, 0x073FF100},
                                {0xFD100000, memory.word(record + 0x10)},
                                {0xE8000000, 0},
                                {0xF5100100, 0x07000000},
                                {0xE6000000, 0},
                                {0xF3000000, 0x073FF100},
                                {0x01030040, (graphics_buffer + 0x100) & 0x1FFFFFFF},
                                {0x01020040, (graphics_buffer + 0x1C0) & 0x1FFFFFFF},
                                {0xE8000000, 0},
                                {0xBA001001, 0},
                                {0xF5101000, 0x00014050},
                                {0xF2000000, 0x0007C07C},
                                {0xF5101100, 0x01014451},
                                {0xF2000000, 0x0107C07C},
                                {0x6400000C, 0x300},
                                {0x00582AA9, 0},
                                {0x04300040, vertices},
                                {0xE7000000, 0},
                                {0xBF000000, 0x00000A14},
                                {0xBF000000, 0x000A141E},
                                {0x6400000D, 1}};
        // 264 bytes is the 33 commands of the expected list at 8 bytes each.
        EXPECT_EQ(end, at + 264) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;
        // Corners (right top, left top, right bottom, left bottom) in the 1280 x 960 space;
        // t from the horizon 200 less the sky's offset 80: 32 x 120 at the top, 32 x 199 less
        // at the bottom.
        const int16_t xs[4] = {c.right, c.left, c.right, c.left};
        const int16_t ss[4] = {c.s_right, c.s_left, c.s_right, c.s_left};
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t v = vertices + 16 * i;
            EXPECT_EQ(int16_t(half_at(memory, v)), xs[i]) << c.name << " " << i;
            EXPECT_EQ(int16_t(half_at(memory, v + 8)), ss[i]) << c.name << " " << i;
            EXPECT_EQ(int16_t(half_at(memory, v + 10)), i < 2 ? 3840 : 3840 - 32 * 199) << c.name << " " << i;
        }
        // The y of the third vertex, which sits at +2 of the vertex starting 32 bytes in.
        EXPECT_EQ(int16_t(half_at(memory, vertices + 32 + 2)), 799) << c.name;
        EXPECT_EQ(memory.byte(0x8036BFC5), 1u) << c.name;
    }
}

// The object list: each drawn object in a group of its own per pass, its segments and its
// pass's list; objects of no owner only when all are shown, hidden ones never; the local
// player's object loads its own modelview at the stage's end.
TEST(ObjectList, EachObjectIsDrawnInAGroupOfItsOwnPerPass) {
    // Four 0x74-byte records, whose first 0x40 bytes are filled with addresses unique to each
    // record. The segment and list commands therefore show which record they came from. The owners
    // are 0, 1, 0xFF and 2, and the byte at +0x63 (0x40 + i) reappears in each object's colour
    // command.
    constexpr uint32_t objects = 0x80364460;
    constexpr uint32_t owners[] = {0, 1, 0xFF, 2};
    struct Case {
        const char* name;
        uint32_t pass;
        uint8_t all;
        std::vector<uint32_t> drawn;
    };
    const Case cases[] = {
        {"pass 0", 0, 0, {1, 3}},
        {"pass 2, all shown", 2, 1, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        Game game;
        ConsoleMemory& memory = game.memory;
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t r = objects + 0x74 * i;
            for (uint32_t w = 0; w < 0x40; w += 4) {
                memory.set_word(r + w, 0x80100000 + 0x1000 * i + w);
            }
            memory.set_word(r + 0x5C, owners[i]);
            memory.set_byte(r + 0x63, uint8_t(0x40 + i));
        }
        // The word at 0x803649D0 marks the end of the records: four records past the start.
        memory.set_word(0x803649D0, objects + 4 * 0x74);
        memory.set_byte(0x803649EC, c.all);
        memory.set_byte(0x803EF6FF, 1);
        memory.set_byte(0x803156F5, 1);  // the first variant of the lists
        memory.set_byte(0x80364456, 2);  // the local player owns object 3
        memory.set_byte(0x803643D6, 1);  // the stage has ended
        const uint32_t at = extended_lists + 0x400;
        memory.set_word(list_pointer, at);
        memory.call(get_function(int32_t(0x8024FC2C)), {list_pointer, c.pass});

        Words expected;
        for (uint32_t i : c.drawn) {
            // base is the physical form of record i's first word, 0x80100000 masked down. The
            // group id combines the record and the pass: record 3 in pass 2 gives 0x700 | 12 | 2 =
            // 0x70E.
            const uint32_t base = 0x00100000 + 0x1000 * i;
            expected.insert(expected.end(), {{0x6400000C, 0x700 | 4 * i | c.pass},
                                             {0x000002AD, 0},
                                             {0x01020040, 0x020001C0},
                                             {0xBC001806, base},
                                             {0xBC001C06, base + 4},
                                             {0xE7000000, 0},
                                             {0xFB000000, 0x40 + i},
                                             {0xB6000000, 0xFFFFFFFF}});
            // Only object 3, owned by the local player, gets the extra modelview load.
            if (i == 3) {
                expected.push_back({0x01020040, 0x02001500});
            }
            // The pass's list is the record's word at 0x0C + 4 × pass.
            expected.insert(expected.end(), {{0x06000000, base + 0x0C + 4 * c.pass}, {0x6400000D, 1}});
        }
        EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(expected.size())) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;
    }
}

// Camera-facing quads: sorted by texture, each texture loaded once per run of equal keys,
// each quad in a group named by its record; a slot's first drawing and a change of kind
// are not interpolated; a kind without an image table shows the first image of kind 0.
TEST(Billboards, QuadsAreSortedByTextureAndGroupedByRecord) {
    // A descriptor at 0x80380000, pointed to from 0x8036EC30, lists three image tables at
    // 0x100-byte steps. Table t holds the 16-bit image numbers 10(t+1) to 10(t+1)+3: table 0 holds
    // 10 to 13 and table 1 holds 20 to 23.
    constexpr uint32_t entries = 0x8036EC38;
    constexpr uint32_t descriptor = 0x80380000;
    Game game;
    ConsoleMemory& memory = game.memory;
    memory.set_byte(0x80370B8C, 1);
    memory.set_word(0x8036EC30, descriptor);
    for (uint32_t table = 0; table < 3; table++) {
        const uint32_t at = descriptor + 0x100 * (table + 1);
        memory.set_word(descriptor + 4 * table, at);
        // i steps by 2 because each word packs two image numbers: table 0's word at +0 is 10 << 16
        // | 11 and its word at +4 is 12 << 16 | 13.
        for (uint32_t i = 0; i < 4; i += 2) {
            memory.set_word(at + 2 * i, (10 * (table + 1) + i) << 16 | (10 * (table + 1) + i + 1));
        }
    }
    memory.set_byte(descriptor + 0x16, 32);
    memory.set_byte(descriptor + 0x17, 32);
    memory.set_byte(descriptor + 0x22, 2); // 16-bit texels
    // Each entry record is 32 bytes: byte 0 = 1, the kind at +0x16, and the image index in the
    // high half of the word at +0x18.
    const auto entry = [&](uint32_t i, uint8_t kind, uint16_t image) {
        const uint32_t r = entries + 32 * i;
        memory.set_byte(r, 1);
        memory.set_byte(r + 0x16, kind);
        memory.set_word(r + 0x18, uint32_t(image) << 16);
    };
    entry(0, 1, 0); // image 20
    entry(1, 0, 2); // image 12
    entry(3, 7, 5); // no table: image 10
    entry(4, 0, 2); // image 12, the same texture as entry 1
    // The texture address the test expects for an image number. Sorting by this key orders the
    // quads 10, 12, 12, 20.
    const auto key = [](uint32_t image) { return 0x80300000u + 0x800u * image; };
    struct Drawn {
        uint32_t index;
        uint32_t key;
        bool loads;
        bool first;
    };
    // Each quad opens a group named by its record's address. The second word is 1 on a slot's
    // first drawing and 0x00582AA9 otherwise. The texture is loaded only when its key changes from
    // the previous quad. Then come the quad's 64-byte matrix, its vertices and two triangles.
    const auto expected = [&](const std::vector<Drawn>& drawn) {
        Words words;
        for (const Drawn& d : drawn) {
            words.insert(words.end(), {{0x6400000C, entries + 32 * d.index}, {d.first ? 1u : 0x00582AA9u, 0}});
            if (d.loads) {
                words.insert(words.end(), {{0xE7000000, 0},
                                           {0xFD100000, d.key ^ 0x80000000u},
                                           {0xF5100000, 0x07080200},
                                           {0xE6000000, 0},
                                           {0xF3000000, 0x073FF100},
                                           {0xE7000000, 0},
                                           {0xF5101000, 0x00080200},
                                           {0xF2000000, 0x0007C07C}});
            }
            words.insert(words.end(), {{0x01040040, (0x8036F278 + 64 * d.index) & 0x1FFFFFFF},
                                       {0x04300040, 0x002FDA80},
                                       {0xBF000000, 0x00000A14},
                                       {0xBF000000, 0x0000141E},
                                       {0xBD000000, 0},
                                       {0x6400000D, 1}});
        }
        return words;
    };
    // Each draw resets the list pointer and returns exactly the commands written, counted from how
    // far the pointer moved.
    const auto draw = [&] {
        const uint32_t at = extended_lists + 0x800;
        memory.set_word(list_pointer, at);
        memory.call(get_function(int32_t(0x80288DF0)), {list_pointer, 0});
        return words_at(memory, at, (memory.word(list_pointer) - at) / 8);
    };
    // The first draw marks every slot first. Entry 4 shares image 12 with entry 1, so it skips the
    // texture load.
    EXPECT_EQ(draw(), expected({{3, key(10), true, true},
                                {1, key(12), true, true},
                                {4, key(12), false, true},
                                {0, key(20), true, true}}));
    // The same memory again: no slot is drawn for the first time, so every quad is interpolated.
    EXPECT_EQ(draw(), expected({{3, key(10), true, false},
                                {1, key(12), true, false},
                                {4, key(12), false, false},
                                {0, key(20), true, false}}));
    entry(0, 3, 1); // another kind: image 31
    // Entry 0's new kind makes it a first drawing again, and image 31 still sorts last.
    EXPECT_EQ(draw(), expected({{3, key(10), true, false},
                                {1, key(12), true, false},
                                {4, key(12), false, false},
                                {0, key(31), true, true}}));
}

// Objects with a model matrix each: a ground quad per drawn object of the table in group
// 0x1000 | index with its texture and four new vertices; the four models in groups 0x1600 +
// entry, counting entries that are not drawn.
TEST(ObjectTransforms, EachObjectIsDrawnInAGroupWithAStableId) {
    // Two table records of 0x1040 bytes, bounded by the start and end words at 0x803643C8 and
    // 0x803643CC. Only record 0 has an owner, so the ground list holds one quad, in group 0x1000.
    // Its word at +0x1018 packs 8 and 6, which return as the first vertex's x of -8 and z of 6.
    Game game;
    ConsoleMemory& memory = game.memory;
    constexpr uint32_t table = 0x80500000;
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t r = table + 0x1040 * i;
        memory.set_word(r + 0x1018, 8u << 16 | 6u);
        memory.set_word(r + 0x1020, (i == 0 ? 1u : 0u) << 8); // owner 1, then no owner
    }
    memory.set_word(0x803643C8, table);
    memory.set_word(0x803643CC, table + 2 * 0x1040);
    const uint32_t at = extended_lists + 0x900;
    memory.set_word(list_pointer, at);
    memory.call(get_function(int32_t(0x8024E4F4)), {list_pointer, graphics_buffer, 0});
    const Words ground = {{0xE7000000, 0},          {0xBA001301, 0x00080000}, {0xBA001402, 0},
                          {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x00102204}, {0xBB000001, 0xFFFFFFFF},
                          {0xFC121824, 0xFF33FFFF}, {0xBA000C02, 0x00002000}, {0xB900031D, 0x00504340},
                          {0xFD700000, table & 0x1FFFFFFF}, {0xF5700000, 0x07080200}, {0xE6000000, 0},
                          {0xF3000000, 0x077FF100}, {0xE7000000, 0},  {0xF5681000, 0x00080200},
                          {0xF2000000, 0x000FC0FC}, {0x6400000C, 0x1000}, {0x0240AA8D, 0},
                          {0x01040040, 0x020002C0}, {0x04300040, 0x020015C0}, {0xBF000000, 0x00000A14},
                          {0xBF000000, 0x0000141E}, {0xBD000000, 0},  {0x6400000D, 1},
                          {0xE7000000, 0}};
    EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(ground.size()));
    EXPECT_EQ(words_at(memory, at, ground.size()), ground);
    // The word at 0x8036506C reads 4 after one quad, matching its four vertices.
    EXPECT_EQ(memory.word(0x8036506C), 4u);
    // The first vertex: (-8, 0, 6), s and t at the image's far corner, colour (10, 10, 10, 140).
    const uint32_t vertex = graphics_buffer + 0x15C0;
    // 0xFFF8 in the high half is -8 as a signed 16-bit value.
    EXPECT_EQ(memory.word(vertex), 0xFFF80000u);
    EXPECT_EQ(memory.word(vertex + 4), 6u << 16);
    EXPECT_EQ(memory.word(vertex + 8), 0x07E007E0u);
    EXPECT_EQ(memory.word(vertex + 12), 0x0A0A0A8Cu);

    constexpr uint32_t models = 0x8039C960;
    // 44-byte model records: a count at +0x24, the model index in the top byte of +0x18, and the
    // red channel in byte 2 of +0x28. The red reappears at the top of the FA colour command, whose
    // low byte is 0xFF.
    const auto model = [&](uint32_t k, uint32_t count, uint8_t index, uint8_t red) {
        const uint32_t r = models + 44 * k;
        memory.set_word(r + 0x24, count);
        memory.set_word(r + 0x18, uint32_t(index) << 24);
        memory.set_word(r + 0x28, 1u << 24 | uint32_t(red) << 16);
    };
    model(0, 2, 1, 0x80);
    model(1, 1, 0, 0x20); // counted fewer than twice: not drawn
    model(3, 5, 0, 0x10);
    memory.set_word(list_pointer, at);
    memory.call(get_function(int32_t(0x80292EB8)), {list_pointer, graphics_buffer});
    Words four = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x00552078},
                  {0xFCFFFFFF, 0xFFFE793C}, {0xB6000000, 0xFFFFFFFF}, {0xB7000000, 0x205},
                  {0xBB000000, 0xFFFFFFFF}};
    // Entry 2 is left at zero and entry 1 is counted only once, so only entries 0 and 3 are drawn.
    // They keep their own numbers in the group 0x1600 + k and in the matrix 0x02000D00 + 64k. The
    // model list is 0x802FE3C0 + 0x5B8 × index.
    for (const auto& [k, index, red] : {std::tuple{0u, 1u, 0x80u}, std::tuple{3u, 0u, 0x10u}}) {
        four.insert(four.end(), {{0x6400000C, 0x1600 + k},
                                 {0x02008AAD, 0},
                                 {0x01040040, 0x02000D00 + 64 * k},
                                 {0xE7000000, 0},
                                 {0xFA000000, red << 24 | 0xFF},
                                 {0x06000000, (0x802FE3C0 + 0x5B8 * index) & 0x1FFFFFFF},
                                 {0xBD000000, 0},
                                 {0x6400000D, 1}});
    }
    four.push_back({0xE7000000, 0});
    EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(four.size()));
    EXPECT_EQ(words_at(memory, at, four.size()), four);
}

// The direction arrow: per distance of the second position its colour, and nothing drawn
// while it blinks near it or when there is no destination.
TEST(DirectionArrow, ColourFollowsTheDistanceAndTheArrowBlinksNearIt) {
    // Positions are scaled by 32, like the target x of 100 × 32 passed in a2. A destination word
    // of 9999999 at 0x803F7660 suppresses the arrow. A second position at x 100, level with the
    // target, falls in the blinking case and draws nothing.
    struct Case {
        const char* name;
        int32_t second_x;
        uint32_t destination;
        bool drawn;
        uint32_t colour;
    };
    const Case cases[] = {
        {"far", 2000, 0, true, 0x00FF0000},
        {"half way", 1000, 0, true, 0xFFFF0000},
        {"at 1500", 1500, 0, true, 0xFFFF0000},
        {"near", 300, 0, true, 0xFF000000},
        {"blinking near it", 100, 0, false, 0},
        {"no destination", 2000, 9999999, false, 0},
    };
    for (const Case& c : cases) {
        Game game;
        ConsoleMemory& memory = game.memory;
        memory.set_word(0x803F7660, c.destination);
        // Arguments past a0-a3 are read from the stack: the fifth at stack_top + 16, the sixth at
        // + 20 and the eighth at + 28.
        memory.set_word(patch_test::stack_top + 16, 0);                          // target z
        memory.set_word(patch_test::stack_top + 20, uint32_t(c.second_x * 32)); // second x
        memory.set_word(patch_test::stack_top + 28, 0);                          // second z
        const uint32_t at = extended_lists + 0xA00;
        memory.set_word(list_pointer, at);
        memory.call(get_function(int32_t(0x80282C80)), {list_pointer, graphics_buffer, 100 * 32, 0});
        if (!c.drawn) {
            EXPECT_EQ(memory.word(list_pointer), at) << c.name;
            continue;
        }
        // The arrow's colour reaches the FA command with its low byte set to 0xFF, so only the
        // three high bytes come from the case.
        Words expected = {{0x6400000C, 0x100},      {0x02008AAF, 0},
                          {0x01030040, 0x02000080}, {0xB4000000, memory.word(0x8035807C) >> 16},
                          {0x01020040, 0x02001580}, {0xB6000000, 0xFFFFFFFF},
                          {0xB7000000, 0x00061204}, {0xE7000000, 0},
                          {0xBA001402, 0},          {0x6400000C, 0x101},
                          {0x02008AAD, 0},          {0xB900031D, 0x00552008},
                          {0xFC119623, 0xFF2FFFFF}, {0xFA000000, c.colour | 0xFF},
                          {0xBB000001, 0x07C007C0}, {0xFD100000, 0x002FCEB0},
                          {0xF5100000, 0x07080200}, {0xE6000000, 0},
                          {0xF3000000, 0x073FF100}, {0xE7000000, 0},
                          {0xF5101000, 0x00080200}, {0xF2000000, 0x0007C07C},
                          {0x049000A0, 0x002FD9B8}};
        for (uint32_t t : {0x00000A14u, 0x0000141Eu, 0x001E0A00u, 0x000A2814u, 0x00283214u, 0x00321E14u, 0x003C4650u,
                           0x005A3C50u, 0x00465A50u}) {
            expected.push_back({0xBF000000, t});
        }
        // Two group pops, one each for the groups 0x100 and 0x101 opened at the start.
        expected.insert(expected.end(), {{0xE7000000, 0}, {0x6400000D, 0x001}, {0x6400000D, 0x101}});
        EXPECT_EQ(memory.word(list_pointer), at + 8 * uint32_t(expected.size())) << c.name;
        EXPECT_EQ(words_at(memory, at, expected.size()), expected) << c.name;
    }
}

using Pixel = std::array<uint8_t, 4>;

// The renderer on lavapipe drawing the frames the patches compose in console memory.
class Renderer {
public:
    // XDG_DATA_HOME is pointed at a temporary folder named with the process id, and the destructor
    // deletes it. The renderer reads console memory through the rdram pointer, so words the
    // patches write are seen at the next draw. Its register blocks are zero arrays, and interrupt
    // checks do nothing.
    explicit Renderer(ConsoleMemory& memory) {
        data_home_ = std::filesystem::path(::testing::TempDir()) / ("scene_picture_" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
        EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("scene", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                   SDL_WINDOW_VULKAN);
        EXPECT_NE(window_, nullptr) << SDL_GetError();
        Lumira::Application::Core core;
        core.window = window_;
        core.rdram = memory.rdram();
        core.rdramSize = patch_test::memory_size;
        core.setRegisterBlocks(registers_.data(), vi_registers_.data());
        core.checkInterrupts = [] {};
        Lumira::ApplicationConfiguration config;
        config.useConfigurationFile = false;
        app_ = std::make_unique<Lumira::Application>(core, config);
        app_->userConfig.internalColorFormat = Lumira::UserConfiguration::InternalColorFormat::Standard;
        EXPECT_EQ(app_->setup(0), Lumira::Application::SetupResult::Success);
    }
    // Teardown runs in reverse of setup: the renderer goes before the window it draws into, and
    // the window goes before SDL_Quit.
    ~Renderer() {
        app_.reset();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        std::filesystem::remove_all(data_home_);
    }

    // Runs the list at `list` as a graphics task of the stand-in's microcode.
    void draw(uint32_t list) {
        // Both microcode addresses are masked to their physical form, as the display list itself
        // is.
        app_->beginTask(tivra::cartridge::graphics_microcode_text().address & 0x1FFFFFFF,
                        tivra::cartridge::graphics_microcode_data().address & 0x1FFFFFFF);
        // waitForIdle returns only after the list has been drawn, so picture() reads the finished
        // frame.
        app_->processDisplayLists(list & 0x1FFFFFFF, 0, true);
        app_->waitForIdle();
    }

    // The 320 x 240 16-bit colour image at `address`, read back as RGBA8.
    std::vector<Pixel> picture(uint32_t address) {
        constexpr uint32_t width = 320, height = 240;
        // The render mutex is held while the target is looked up and copied out.
        std::lock_guard lock(app_->sharedResources->renderMutex);
        Lumira::RenderTarget* target = app_->sharedResources->renderTargets.find({address, width, 2});
        if (target == nullptr) {
            ADD_FAILURE() << "no render target for 0x" << std::hex << address;
            return {};
        }
        Lumira::RenderWorker worker(app_->device.get(), "Readback", velt::RenderCommandListType::DIRECT);
        auto readback = app_->device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(uint64_t(width) * height * 4));
        {
            // The barrier and the copy are recorded inside the execution's scope, which closes
            // before the readback buffer is mapped.
            Lumira::RenderWorkerExecution execution(&worker);
            const velt::RenderTextureBarrier barrier = {target->texture.get(), velt::RenderTextureLayout::COPY_SOURCE};
            worker.commandList->barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            worker.commandList->copyTextureRegion(
                velt::RenderTextureCopyLocation::PlacedFootprint(readback.get(), velt::RenderFormat::R8G8B8A8_UNORM,
                                                                 width, height, 1, width),
                velt::RenderTextureCopyLocation::Subresource(target->texture.get()));
        }
        // The copy is 320 × 240 × 4 bytes, one RGBA8 pixel per Pixel.
        std::vector<Pixel> pixels(size_t(width) * height);
        std::memcpy(pixels.data(), readback->map(), pixels.size() * 4);
        readback->unmap();
        return pixels;
    }

private:
    std::filesystem::path data_home_;
    SDL_Window* window_ = nullptr;
    std::array<uint32_t, 9> registers_{};
    std::array<uint32_t, Lumira::VI::RegisterCount> vi_registers_{};
    std::unique_ptr<Lumira::Application> app_;
};

// The patched frame on lavapipe: the sky and the cube under the HUD, until the stage-end
// fade has reached opaque white over the whole screen.
TEST(FramePicture, TheStageEndFadeCoversTheFrameInWhite) {
    // Three frames are composed on the same memory. 1000 is the first frame the fade counts from,
    // so 1100 is k 100, still before the fade. 1290 is k 290, past the 270 at which the stage-end
    // test reaches opaque white.
    Game game;
    ConsoleMemory& memory = game.memory;
    memory.set_word(mode_low, 4);
    memory.set_byte(0x803643DB, 1); // the stage's map is shown
    memory.set_byte(0x803643D6, 1); // the stage has ended
    memory.set_word(game_state, 5);
    Renderer renderer(memory);
    for (const uint32_t frame : {1000u, 1100u, 1290u}) {
        memory.set_word(0x803156C4, frame);
        game.compose();
        // The list ends after count_word commands. The game function at 0x802559F8 is called on
        // that end and on count_word before the renderer runs the list from its start.
        const uint32_t end = extended_lists + 8 * memory.word(count_word);
        memory.call(get_function(int32_t(0x802559F8)), {end, count_word});
        renderer.draw(extended_lists);
        // The colour image's address is the word at 0x80358050, the same word the frame's opening
        // commands carry.
        const std::vector<Pixel> pixels = renderer.picture(memory.word(0x80358050));
        ASSERT_EQ(pixels.size(), 320u * 240u);
        size_t white = 0;
        for (const Pixel& p : pixels) {
            // 248 is the lowest 8-bit value that a full 5-bit channel (31 << 3) can read back as,
            // so white from the 16-bit image counts.
            white += p[0] >= 248 && p[1] >= 248 && p[2] >= 248 ? 1 : 0;
        }
        const Pixel centre = pixels[120 * 320 + 160];
        if (frame < 1290) {
            // The sky's colour at the top and the cube's shading in the middle.
            EXPECT_LT(white, pixels.size() / 10) << frame;
            // The top-left corner and the centre must differ, which shows the sky and the cube
            // both reached the image.
            EXPECT_NE(pixels[2 * 320 + 2], centre) << frame;
        } else {
            EXPECT_EQ(white, pixels.size()) << "pixel (160, 120): " << int(centre[0]) << " " << int(centre[1]) << " "
                                            << int(centre[2]);
        }
    }
}

} // namespace
