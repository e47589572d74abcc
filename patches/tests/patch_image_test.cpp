// The patch image's tables as the runtime and the mod system read them, and the patch
// functions called directly on console memory.
#include "patch_memory.hpp"

#include "fake_services.h"

#include "tivra/game_natives.hpp"
#include "tivra/os_natives.hpp"
#include "tivra/overlays.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_patches/patches.hpp"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

TIVRA_FUNC void patch_func_80801B14(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_80220714(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_80220F50(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_8028FCD4(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_80260C20(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_80260650(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_801F6264(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_801F67E4(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_801F76E4(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_80260D7C(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_802613C8(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_802559F8(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void patch_func_8025B2B8(uint8_t* rdram, tivra_context* ctx);

namespace {

namespace ov = tivra::overlays;
using patch_test::ConsoleMemory;

constexpr uint32_t j_opcode = 2;   // a tail call
constexpr uint32_t jal_opcode = 3;

uint32_t image_word(uint32_t offset) {
    const auto image = tivra::patches::program().raw_image;
    return uint32_t{image[offset]} << 24 | uint32_t{image[offset + 1]} << 16 | uint32_t{image[offset + 2]} << 8 |
           image[offset + 3];
}

const ov::SectionTableEntry& patch_section(uint16_t index) {
    return tivra::patches::program().sections.sections[index];
}

TEST(PatchImage, SectionsLieAtTheirPlacesInTheImage) {
    const tivra::TranslatedProgram& patches = tivra::patches::program();
    ASSERT_EQ(patches.raw_image.size(), 0xECA0u);
    ASSERT_EQ(patches.sections.count, 3u);
    struct Expected {
        uint32_t rom, vram, max_size;
    };
    const Expected expected[] = {{0x0, 0x80801000, 0xE10}, {0xE10, 0x80801E10, 0xD748}, {0xE558, 0x8080F558, 0x40}};
    for (uint16_t i = 0; i < 3; i++) {
        const ov::SectionTableEntry& s = patch_section(i);
        EXPECT_EQ(s.rom_offset, expected[i].rom) << i;
        EXPECT_EQ(s.link_address, expected[i].vram) << i;
        EXPECT_GT(s.code_size, 0u) << i;
        EXPECT_LE(s.code_size, expected[i].max_size) << i;
        EXPECT_EQ(s.section_index, i);
        for (uint64_t f = 0; f < s.function_count; f++) {
            EXPECT_LE(s.functions[f].offset + s.functions[f].code_size, s.code_size) << i << " " << f;
        }
    }
    // The first word is the first instruction of the first new function.
    EXPECT_EQ(patch_section(0).functions[0].offset, 0u);
    EXPECT_NE(image_word(0), 0u);
    // The print callback and the print lie where the game's indirect calls expect them.
    bool found_print = false;
    for (uint64_t f = 0; f < patch_section(0).function_count; f++) {
        found_print |= patch_section(0).functions[f].offset == 0xB14 &&
                       patch_section(0).functions[f].native == patch_func_80801B14;
    }
    EXPECT_TRUE(found_print);
}

TEST(PatchImage, ReplacementsTakeTheGameFunctionsPlaceAndKeepTheirSize) {
    patch_test::register_game_and_patches();
    const tivra::TranslatedProgram& patches = tivra::patches::program();
    const ov::SectionTableEntry& replacements = patch_section(1);
    // The section also holds the helpers of the patch functions.
    ASSERT_LE(patches.replacements.size(), replacements.function_count);
    const ov::PatchedFunctionMap patched = ov::get_patched_functions();
    for (const tivra::ProgramReplacement& r : patches.replacements) {
        // The lookup answers the game address with the patch.
        EXPECT_EQ(get_function(static_cast<int32_t>(r.game_address)), r.native) << std::hex << r.game_address;
        const auto found = patched.find(r.native);
        ASSERT_NE(found, patched.end()) << std::hex << r.game_address;
        EXPECT_EQ(found->second.first, 1u);
    }
    // The game's record keeps its place and the game function's own code.
    const ov::SectionTableData base = tivra::cartridge::section_table();
    ov::FuncEntry rumble{};
    ASSERT_TRUE(ov::find_section_function(0, 0x8025B2B8 - base.sections[0].link_address, rumble));
    EXPECT_EQ(rumble.native, patch_func_8025B2B8);
    EXPECT_GT(rumble.code_size, 0u);
}

// Relocations list only calls (jumps with and without link): of the game, against its section, and of natives, by the
// import slot's address, which the stored jump holds and which resolves to the slot's native.
TEST(PatchImage, RelocationsAreCallsOfTheGameOrOfImportSlots) {
    patch_test::register_game_and_patches();
    std::set<uint32_t> slots;
    std::set<uint32_t> game_targets;
    for (uint16_t i = 0; i < 3; i++) {
        const ov::SectionTableEntry& s = patch_section(i);
        for (uint64_t k = 0; k < s.relocation_count; k++) {
            const ov::RelocEntry& r = s.relocations[k];
            EXPECT_EQ(r.kind, 4u);
            const uint32_t word = image_word(s.rom_offset + r.offset);
            EXPECT_TRUE(word >> 26 == jal_opcode || word >> 26 == j_opcode) << std::hex << word;
            if (r.target_section == ov::SectionAbsolute) {
                EXPECT_EQ(r.target_offset >> 24, 0x8Fu);
                EXPECT_EQ((word & 0x03FFFFFF) << 2, r.target_offset & 0x0FFFFFFF);
                EXPECT_NE(ov::get_func_by_section_offset(r.target_section, r.target_offset), nullptr);
                slots.insert(r.target_offset);
            } else {
                ASSERT_LT(r.target_section, 2u);
                EXPECT_NE(ov::get_func_by_section_offset(r.target_section, r.target_offset), nullptr);
                game_targets.insert((r.target_section == 0 ? 0x8021ED00 : 0x801E7000) + r.target_offset);
            }
        }
    }
    // The game routines the patches call: the scheduler's dispatcher, client registration
    // and video black, the sequence and sound players', the audio frame's, the save handler's,
    // and the frame's matrix builders, sky and HUD routines.
    for (uint32_t target : {0x80271CE4u, 0x80270E50u, 0x802D4A50u, 0x8028B4C4u, 0x802D76C0u, 0x802D7C4Cu, 0x802D81B0u,
                            0x802D81F0u, 0x802D8220u, 0x802D8310u, 0x802682A4u, 0x802D9D68u, 0x801F74B0u, 0x801F75A4u,
                            0x801F6BD0u, 0x80260300u, 0x802D6C8Cu, 0x802D53B0u, 0x80271FD0u, 0x80259C24u}) {
        EXPECT_TRUE(game_targets.contains(target)) << std::hex << target;
    }
    EXPECT_EQ(patch_section(2).relocation_count, 0u);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F000000), tivra_print_native);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F000024), osSendMesg_tivra);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F00022C), tivra_idle_step_native);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F000258), tivra_rumble_start_native);
    EXPECT_EQ(ov::get_func_by_section_offset(ov::SectionAbsolute, 0x8F00025C), tivra_rumble_stop_native);
    EXPECT_TRUE(slots.contains(0x8F000000));
    EXPECT_TRUE(slots.contains(0x8F00022C));
}

TEST(PatchImage, PrintIsExportedAsTivraPrintf) {
    patch_test::register_game_and_patches();
    const ov::SectionTableEntry& exports = patch_section(2);
    ASSERT_EQ(exports.function_count, 1u);
    EXPECT_EQ(exports.functions[0].offset, 0u);
    EXPECT_EQ(ov::get_base_export("tivra_printf"), reinterpret_cast<void*>(exports.functions[0].native));
}

std::string printed(ConsoleMemory& memory, tivra_func_t* print, const std::string& format,
                    std::initializer_list<uint32_t> args) {
    constexpr uint32_t format_address = 0x80200000;
    memory.set_string(format_address, format);
    std::vector<uint32_t> all{format_address};
    all.insert(all.end(), args);
    testing::internal::CaptureStdout();
    tivra_context ctx;
    switch (all.size()) {
    case 1: ctx = memory.call(print, {all[0]}); break;
    case 2: ctx = memory.call(print, {all[0], all[1]}); break;
    case 3: ctx = memory.call(print, {all[0], all[1], all[2]}); break;
    default: ctx = memory.call(print, {all[0], all[1], all[2], all[3]}); break;
    }
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<int32_t>(ctx.r2), static_cast<int32_t>(out.size()));
    return out;
}

// Debug output reaches standard output through the native print, in runs of the engine,
// alike from patch code, the game's own debug print and mods.
TEST(PatchPrint, FormatsToStandardOutput) {
    ConsoleMemory memory;
    constexpr uint32_t text = 0x80210000;
    memory.set_string(text, "HUD");
    struct Case {
        std::string format;
        std::initializer_list<uint32_t> args;
        std::string expected;
    };
    const Case cases[] = {
        {"no conversions here\n", {}, "no conversions here\n"},
        {"%d %u %x", {static_cast<uint32_t>(-42), 7, 0xBEEF}, "-42 7 beef"},
        {"%X|%08x", {0xBEEF, 0xBEEF}, "BEEF|0000beef"},
        {"[%5d|%05d|%s]", {42, static_cast<uint32_t>(-42), text}, "[   42|-0042|HUD]"},
        {"100%% %c", {'Z'}, "100% Z"},
        {"a run longer than the engine's buffer of thirty-two characters, %s twice", {text},
         "a run longer than the engine's buffer of thirty-two characters, HUD twice"},
    };
    for (const Case& c : cases) {
        for (tivra_func_t* print :
             {patch_func_80801B14, patch_func_80220714, patch_section(2).functions[0].native}) {
            EXPECT_EQ(printed(memory, print, c.format, c.args), c.expected) << c.format;
        }
    }
    // The game's indirect print address reaches the same function once the boot hook ran.
    ov::add_loaded_function(0x8029A7E4, patch_func_80801B14);
    EXPECT_EQ(get_function(static_cast<int32_t>(0x8029A7E4u)), patch_func_80801B14);
}

constexpr uint32_t frame_index_address = 0x8035805C;
constexpr uint32_t game_list_start = 0x803156F8 + 0x48B0;
constexpr uint32_t game_buffer_stride = 0x21498;
constexpr uint32_t extended_start = 0x80811D60;
constexpr uint32_t extended_size = 0x3A980;
constexpr uint32_t length_address = 0x80200000;

// The closing commands are written and the length counts them, in either buffer.
TEST(PatchDisplayListFinish, ClosesTheListInTheBufferThatHoldsIt) {
    ConsoleMemory memory;
    struct Case {
        uint8_t frame;
        uint32_t list_start;
    };
    const Case cases[] = {
        {1, extended_start + extended_size},
        {0, game_list_start},
        {1, game_list_start + game_buffer_stride},
        {0, extended_start},
    };
    for (const Case& c : cases) {
        memory.set_byte(frame_index_address, c.frame);
        const uint32_t end = c.list_start + 100 * 8;
        memory.call(patch_func_802559F8, {end, length_address});
        EXPECT_EQ(memory.word(length_address), 102u) << std::hex << c.list_start;
        EXPECT_EQ(memory.word(end), 0xE9000000u);
        EXPECT_EQ(memory.word(end + 8), 0xB8000000u);
    }
}

// A list whose closing commands would pass its buffer's end is dropped with a message;
// nothing past the buffer is written.
TEST(PatchDisplayListFinish, DropsAnOverflowingListWithoutWritingPastItsBuffer) {
    ConsoleMemory memory;
    struct Case {
        uint8_t frame;
        uint32_t buffer_end;
        uint32_t write_at;
    };
    const Case cases[] = {
        {0, extended_start + extended_size, extended_start + extended_size - 8},
        {1, extended_start + 2 * extended_size, extended_start + 2 * extended_size},
        {0, 0x803156F8 + game_buffer_stride, 0x803156F8 + game_buffer_stride - 8},
    };
    for (const Case& c : cases) {
        memory.set_byte(frame_index_address, c.frame);
        for (uint32_t a = c.write_at; a < c.buffer_end + 32; a += 4) {
            memory.set_word(a, 0x5A5A5A5A);
        }
        memory.set_word(length_address, 77);
        testing::internal::CaptureStdout();
        memory.call(patch_func_802559F8, {c.write_at, length_address});
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("display list dropped"), std::string::npos) << out;
        EXPECT_NE(out.find("\n\a --- ASSERTION FAULT - "), std::string::npos) << out;
        EXPECT_EQ(memory.word(length_address), 0u);
        for (uint32_t a = c.write_at; a < c.buffer_end + 32; a += 4) {
            ASSERT_EQ(memory.word(a), 0x5A5A5A5Au) << std::hex << a;
        }
    }
}

// The cartridge's busy poll and the serial query answer 0 at once and write nothing.
TEST(PatchPolls, AnswerAtOnceAndWriteNothing) {
    ConsoleMemory memory;
    constexpr uint32_t serial_queue = 0x80370BF8;
    for (uint32_t a = serial_queue - 64; a < serial_queue + 64; a += 4) {
        memory.set_word(a, 0xA5A5A5A5);
    }
    for (tivra_func_t* poll : {patch_func_80220F50, patch_func_8028FCD4}) {
        EXPECT_EQ(static_cast<int32_t>(memory.call(poll, {serial_queue}).r2), 0);
    }
    for (uint32_t a = serial_queue - 64; a < serial_queue + 64; a += 4) {
        ASSERT_EQ(memory.word(a), 0xA5A5A5A5u) << std::hex << a;
    }
}

constexpr uint32_t player_pointer = 0x80367734;
constexpr uint32_t player = 0x80380000;
constexpr uint32_t song_table_pointer = 0x80367514;
constexpr uint32_t song_table = 0x80381000;
constexpr uint32_t base_volumes = 0x802E8D00;
constexpr uint32_t global_volume = 0x802E8D88;
constexpr uint32_t fade_active = 0x8036772A;

// The game's music as the stand-in keeps it: a player, song 1 of base volume 0x6000 (the
// high half of its word) and the global music volume.
void set_up_music(ConsoleMemory& memory, float global) {
    memory.set_word(player_pointer, player);
    memory.set_word(song_table_pointer, song_table);
    memory.set_word(0x80367510, 0x80382000);
    memory.set_word(base_volumes, 0x6000u << 16 | 0x6000u);
    memory.set_word(global_volume, std::bit_cast<uint32_t>(global));
}

int32_t player_volume(const ConsoleMemory& memory) {
    return static_cast<int16_t>(memory.word(player) >> 16);
}

void set_player_volume(ConsoleMemory& memory, int16_t volume) {
    const uint32_t high = static_cast<uint32_t>(static_cast<uint16_t>(volume)) << 16;
    memory.set_word(player, high | (memory.word(player) & 0xFFFF));
}

// A song starts at base x scale x global x option; a new global volume applies at once.
TEST(PatchMusic, SongStartAndGlobalVolumeFollowTheOption) {
    ConsoleMemory memory;
    struct Case {
        int32_t option;
        float scale, global, new_global;
        int32_t started, after_global;
    };
    const Case cases[] = {
        {100, 1.0f, 1.0f, 0.5f, 24576, 12288},
        {50, 1.0f, 1.0f, 0.25f, 12288, 3072},
        {50, 0.3f, 0.7f, 1.0f, 2580, 3686},
        {0, 1.0f, 1.0f, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        patch_test::music_option = c.option;
        set_up_music(memory, c.global);
        memory.set_byte(fade_active, 1);
        memory.call(patch_func_80260C20, {1, std::bit_cast<uint32_t>(c.scale)});
        EXPECT_EQ(player_volume(memory), c.started) << c.option << " " << c.scale;
        EXPECT_EQ(memory.byte(0x80367708), 1) << "the song playing";
        EXPECT_EQ(memory.byte(fade_active), 0);
        memory.call_with_float(patch_func_80260D7C, c.new_global);
        EXPECT_EQ(player_volume(memory), c.after_global) << c.option << " " << c.new_global;
    }
    patch_test::music_option = 100;
}

// Each fade step closes 7.5 % of the distance to the option's volume and snaps to it once
// within 10, or once a step no longer moves, which ends the fade; fades up and down end
// on the exact volume.
TEST(PatchMusic, FadeStepsTowardTheOptionAndSnapsWithinTen) {
    ConsoleMemory memory;
    for (const auto& [from, option] : {std::pair{24576, 50}, std::pair{0, 100}, std::pair{24576, 0}}) {
        patch_test::music_option = option;
        set_up_music(memory, 1.0f);
        memory.set_word(0x8036770C, std::bit_cast<uint32_t>(1.0f));
        memory.set_byte(0x80367708, 0);
        set_player_volume(memory, static_cast<int16_t>(from));
        const int32_t target = 24576 * option / 100;
        int32_t expected = from;
        int steps = 0;
        memory.set_byte(fade_active, 1);
        while (memory.byte(fade_active) != 0 && steps < 400) {
            memory.call(patch_func_802613C8, {});
            int32_t next = static_cast<int32_t>(expected + (target - expected) * 0.075);
            if (std::abs(next - target) < 10 || next == expected) {
                next = target;
            }
            expected = next;
            ASSERT_EQ(player_volume(memory), expected) << from << " to " << target << ", step " << steps;
            steps++;
        }
        EXPECT_EQ(player_volume(memory), target);
        EXPECT_GT(steps, 10);
    }
    patch_test::music_option = 100;
}

// The game's sound player as the stand-in keeps it: a bank of entries {volume, flags,
// chain bytes}, a pool of two sound states and an event queue that logs every event.
class SoundBank {
public:
    static constexpr uint32_t player = 0x80383000;
    static constexpr uint32_t out = 0x80388000;

    explicit SoundBank(ConsoleMemory& memory) : memory_(memory) {
        memory.set_word(0x802E8CEC, player);
        memory.set_word(player + 0x0C, bank);
    }
    void add(uint32_t id, int16_t volume, uint8_t flags, uint8_t next, uint8_t delay) {
        const uint32_t entry = entries + 16 * id;
        memory_.set_word(bank + 0x0C + 4 * id, entry);
        memory_.set_word(entry, static_cast<uint32_t>(static_cast<uint16_t>(volume)) << 16 | uint32_t{flags} << 8);
        memory_.set_word(entry + 4, chains + 4 * id);
        memory_.set_byte(chains + 4 * id, next);
        memory_.set_byte(chains + 4 * id + 1, delay);
    }
    uint32_t start(uint32_t id) {
        testing::internal::CaptureStdout();
        const uint32_t state = static_cast<uint32_t>(memory_.call(patch_func_80260650, {player, id, out}).r2);
        printed_ = testing::internal::GetCapturedStdout();
        return state;
    }
    int32_t volume(uint32_t state) const { return static_cast<int16_t>(memory_.word(state + 0x34) >> 16); }
    uint8_t flags(uint32_t state) const { return memory_.byte(state + 0x3E); }
    struct Event {
        uint32_t type, state, id, player;
        int32_t delay;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events() const {
        std::vector<Event> posted;
        for (uint32_t k = 0; k < memory_.word(player + 0x14); k++) {
            const uint32_t at = player + 0x18 + 20 * k;
            posted.push_back({memory_.word(at) >> 16, memory_.word(at + 4), memory_.word(at + 8), memory_.word(at + 12),
                              static_cast<int32_t>(memory_.word(at + 16))});
        }
        return posted;
    }
    const std::string& printed() const { return printed_; }

private:
    static constexpr uint32_t bank = 0x80384000;
    static constexpr uint32_t entries = 0x80385000;
    static constexpr uint32_t chains = 0x80386000;
    ConsoleMemory& memory_;
    std::string printed_;
};

// A chain starts each sound at the option's share of its volume, each start event after its
// own delay (33333 per step, plus 1), and the last state is answered and stored.
TEST(PatchSound, ChainsStartAtTheOptionsVolume) {
    for (int32_t option : {50, 0}) {
        ConsoleMemory memory;
        patch_test::sound_option = option;
        SoundBank sounds(memory);
        sounds.add(5, 1000, 0, 6, 3);
        sounds.add(6, 800, 0, 0, 1);
        const uint32_t last = sounds.start(5);
        ASSERT_NE(last, 0u);
        const std::vector<SoundBank::Event> events = sounds.events();
        ASSERT_EQ(events.size(), 2u);
        const uint32_t first = events[0].state;
        EXPECT_EQ(events[0], (SoundBank::Event{1, first, 0, 0, 100000}));
        EXPECT_EQ(events[1], (SoundBank::Event{1, last, 0, 0, 33334}));
        EXPECT_EQ(sounds.volume(first), 1000 * option / 100);
        EXPECT_EQ(sounds.volume(last), 800 * option / 100);
        EXPECT_EQ(sounds.flags(last) & 1, 1);
        EXPECT_EQ(memory.word(last + 0x30), SoundBank::out);
        EXPECT_EQ(memory.word(SoundBank::out), last);
        EXPECT_EQ(memory.word(memory.word(0x802E8CEC) + 0x40), last);
    }
    patch_test::sound_option = 100;
}

// A sound whose state asks for the chain's delay starts after the delay so far, and the
// chain's last state carries an event that names it, after its own delay.
TEST(PatchSound, ChainDelayedSoundIsNamedByTheLastState) {
    ConsoleMemory memory;
    SoundBank sounds(memory);
    sounds.add(7, 1000, 0x10, 8, 2);
    sounds.add(8, 1000, 0, 0, 0);
    const uint32_t last = sounds.start(7);
    const std::vector<SoundBank::Event> events = sounds.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].delay, 1);
    EXPECT_EQ(sounds.flags(events[0].state) & 0x10, 0);
    EXPECT_EQ(events[1], (SoundBank::Event{1, last, 0, 0, 1}));
    EXPECT_EQ(events[2], (SoundBank::Event{0x200, last, 7, SoundBank::player, 66667}));
    EXPECT_EQ(sounds.flags(last), 0x11);
}

// When the second sound of a chain finds no free state, the first is answered; some ids
// never start.
TEST(PatchSound, AFailedAllocationKeepsTheFirstStateAndSomeIdsNeverStart) {
    ConsoleMemory memory;
    SoundBank sounds(memory);
    sounds.add(5, 1000, 0, 6, 0);
    sounds.add(6, 1000, 0, 0, 0);
    sounds.add(12, 1000, 0, 0, 0);
    sounds.add(20, 1000, 0, 0, 0);
    ASSERT_NE(sounds.start(6), 0u);
    const uint32_t first = sounds.start(5);
    EXPECT_EQ(first, sounds.events().back().state);
    EXPECT_EQ(sounds.printed(), "Sound state allocate failed - sndId 6\n");
    EXPECT_EQ(memory.word(SoundBank::out), first);

    memory.set_word(0x80358060, 0);
    memory.set_word(0x802E8BDC, 38);
    for (uint32_t id : {0u, 12u, 20u}) {
        EXPECT_EQ(sounds.start(id), 0u) << id;
    }
    EXPECT_EQ(sounds.events().size(), 2u);
}

constexpr uint32_t player_records = 0x80364AF0;
constexpr uint32_t chosen_player = 0x80364AEA;
constexpr uint32_t eeprom_in_use = 0x802E8BF8;
constexpr uint32_t game_mode_word = 0x80364A90;
constexpr uint32_t save_route_word = 0x8039C4B4;
constexpr uint32_t memory_copy = 0x8020BEE0;
constexpr uint32_t second_copy = 0x8039B6B0;

void fill_words(ConsoleMemory& memory, uint32_t address, uint32_t bytes, uint32_t seed) {
    for (uint32_t i = 0; i < bytes; i += 4) {
        memory.set_word(address + i, seed * 0x9E3779B1u + i);
    }
}

bool words_equal(const ConsoleMemory& memory, uint32_t a, uint32_t b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) {
        if (memory.word(a + i) != memory.word(b + i)) {
            return false;
        }
    }
    return true;
}

// A call of a save patch with its debug output kept off the test's own.
int32_t save_call(ConsoleMemory& memory, tivra_func_t* function, std::initializer_list<uint32_t> args) {
    testing::internal::CaptureStdout();
    const int32_t result = static_cast<int32_t>(memory.call(function, args).r2);
    testing::internal::GetCapturedStdout();
    return result;
}

// Without EEPROM the record goes to the controller pak, whose file calls always fail here:
// every save and load answers 1 and a load changes nothing. In the EEPROM mode of the mode
// word with the route word 0, saves stay in memory: a save copies the record to both
// copies, a load without checks takes the first back, and a checked load whose stamp does
// not match hands nothing over.
TEST(PatchSaveRoutes, ControllerPakAndMemoryOnly) {
    ConsoleMemory memory;
    memory.set_byte(chosen_player, 0);
    fill_words(memory, player_records, 256, 1);
    fill_words(memory, 0x80381000, 256, 1);
    for (uint32_t mode : {1u, 0u}) {
        EXPECT_EQ(save_call(memory, patch_func_801F6264, {0, mode}), 1) << mode;
    }
    EXPECT_TRUE(words_equal(memory, player_records, 0x80381000, 256)) << "a failed load changed the record";

    memory.set_word(game_mode_word, 0x00400000);
    memory.set_word(game_mode_word + 4, 0);
    memory.set_word(save_route_word, 0);
    EXPECT_EQ(save_call(memory, patch_func_801F6264, {0, 1}), 0);
    EXPECT_TRUE(words_equal(memory, memory_copy, player_records, 256));
    EXPECT_TRUE(words_equal(memory, second_copy, player_records, 256));
    fill_words(memory, 0x80381000, 256, 2);
    for (uint32_t i = 0; i < 256; i += 4) {
        memory.set_word(player_records + i, memory.word(0x80381000 + i));
    }
    EXPECT_EQ(save_call(memory, patch_func_801F6264, {0, 0}), 0x6E382);
    EXPECT_TRUE(words_equal(memory, player_records, 0x80381000, 256)) << "a load that failed its check took a copy";
    EXPECT_EQ(save_call(memory, patch_func_801F6264, {0, 2}), 0);
    EXPECT_TRUE(words_equal(memory, player_records, memory_copy, 256));
}

constexpr uint32_t best_time_image = 0x80364F70;
constexpr uint32_t time_tables = 0x80364EF0;

// Best times: nothing without EEPROM; another player than the one chosen at start is
// refused with the assertion report and the chosen player's times stay as they were.
TEST(PatchBestTimes, WithoutEepromNothingAndOtherPlayersAreRefused) {
    ConsoleMemory memory;
    memory.set_byte(chosen_player, 0);
    memory.set_word(time_tables + 32, 0x12345678);
    fill_words(memory, best_time_image, 16, 3);
    const uint32_t before = memory.word(best_time_image);
    EXPECT_EQ(save_call(memory, patch_func_801F67E4, {1, 0, 1}), 0);
    memory.set_byte(eeprom_in_use, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(static_cast<int32_t>(memory.call(patch_func_801F67E4, {1, 0, 1}).r2), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" --- ASSERTION FAULT - pn==playerNumberAtStart - "), std::string::npos) << out;
    EXPECT_EQ(memory.word(best_time_image), before);
    // The record check the game asks for is left to the stamp.
    EXPECT_EQ(static_cast<int32_t>(memory.call(patch_func_801F76E4, {player_records, 256}).r2), 0);
}

constexpr uint32_t rumble_level_address = 0x802E8BE4;
constexpr uint32_t game_mode_low_byte = 0x80364A97;
constexpr uint32_t frame_timers = 0x80365360;

// The motor's level after a frame's update and one step of the host's rumble ramp.
float rumble_after_update(ConsoleMemory& memory, uint8_t level, uint8_t mode) {
    memory.set_byte(rumble_level_address, level);
    memory.set_byte(game_mode_low_byte, mode);
    memory.call(patch_func_8025B2B8, {});
    tivrainput::update_rumble();
    return tivrainput::get_rumble_level(0);
}

// Rumble runs while the level is 6 or more and the mode bit is set, stops on the first
// frame either fails, and stays off below the least rumble strength.
TEST(PatchRumble, FollowsTheLevelAndTheModeEachFrame) {
    ConsoleMemory memory;
    tivrainput::set_single_player_mode(true);
    fake::ui().rumble_strength = 50.0;
    const float on = rumble_after_update(memory, 6, 4);
    EXPECT_GT(on, 0.0f);
    const float higher = rumble_after_update(memory, 9, 0xFF);
    EXPECT_GT(higher, on);
    EXPECT_LT(rumble_after_update(memory, 5, 4), higher);
    float level = rumble_after_update(memory, 6, 0);
    for (int frame = 0; frame < 40; frame++) {
        level = rumble_after_update(memory, 6, 0);
    }
    EXPECT_EQ(level, 0.0f);
    fake::ui().rumble_strength = 0.01;
    EXPECT_EQ(rumble_after_update(memory, 6, 4), 0.0f);
}

// Each non-zero timer counts down by one per frame; timers at 0 stay there.
TEST(PatchRumble, CountsTheFrameTimersDown) {
    ConsoleMemory memory;
    const uint8_t before[] = {0, 1, 2, 255};
    for (uint32_t i = 0; i < 80; i++) {
        memory.set_byte(frame_timers + i, before[i % 4]);
    }
    memory.call(patch_func_8025B2B8, {});
    for (uint32_t i = 0; i < 80; i++) {
        EXPECT_EQ(memory.byte(frame_timers + i), before[i % 4] == 0 ? 0 : before[i % 4] - 1) << i;
    }
}

} // namespace
