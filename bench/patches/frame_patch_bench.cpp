// The frame patch composing the stand-in's frame (sky, world passes, HUD in its full-width
// view), then the status panel and the list's close, as the game's frame routine runs them;
// prints the time per frame and per command written.
#include "patch_memory.hpp"

#include "tivra/overlays.hpp"
#include "tivra_cartridge/cartridge.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// This is the game address of the frame routine, resolved through game_function. If no function
// starts there, main exits with status 1.
constexpr uint32_t frame_routine = 0x802475D8;
constexpr uint32_t frame_index = 0x8035805C;
constexpr uint32_t graphics_buffers = 0x803156F8;
constexpr uint32_t graphics_buffer_stride = 0x21498;
constexpr int frames = 2000;
constexpr int repeats = 9;

// Walks every section of the cartridge's section table and compares link address plus function
// offset with vram. It returns the first native match, or null when no function starts exactly at
// vram.
tivra_func_t* game_function(uint32_t vram) {
    const tivra::overlays::SectionTableData table = tivra::cartridge::section_table();
    for (uint64_t s = 0; s < table.count; s++) {
        for (uint64_t f = 0; f < table.sections[s].function_count; f++) {
            if (table.sections[s].link_address + table.sections[s].functions[f].offset == vram) {
                return table.sections[s].functions[f].native;
            }
        }
    }
    return nullptr;
}

} // namespace

int main() {
    patch_test::ConsoleMemory memory;
    memory.load_game_boot_segment();
    // Runs the scene set-up once, before and outside the timed loop.
    memory.call(game_function(tivra::cartridge::function_address("scene_init")), {});
    tivra_func_t* const draw_frame = game_function(frame_routine);
    if (draw_frame == nullptr) {
        std::fprintf(stderr, "no frame routine\n");
        return 1;
    }
    uint32_t commands = 0;
    std::vector<double> per_frame;
    for (int r = 0; r < repeats; r++) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; i++) {
            // Alternates f between 0 and 1, which picks one of two graphics buffers. For f = 1 the
            // buffer is 0x803156F8 + 0x21498 = 0x80336B90.
            const uint8_t f = uint8_t(i & 1);
            memory.set_byte(frame_index, f);
            memory.set_word(0x803156C4, uint32_t(i));
            // The routine's r2 result is taken as the count of commands written. Only the last
            // frame's count is kept for the per-command figure.
            commands = uint32_t(memory.call(draw_frame, {graphics_buffers + f * graphics_buffer_stride}).r2);
        }
        per_frame.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                            frames);
    }
    std::sort(per_frame.begin(), per_frame.end());
    // Each of the nine values is one repeat's average time per frame. After sorting, index 4 is
    // the median.
    const double median = per_frame[per_frame.size() / 2];
    std::printf("frame composed by the patches: %.2f us per frame, %u commands, %.1f ns per command\n", median,
                commands, median * 1000.0 / commands);
    return 0;
}
