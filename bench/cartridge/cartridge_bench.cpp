// The compute workload of the cartridge in its two forms: translated from the console
// build (its boot segment placed in an emulated memory, its code sections registered, its
// indirect calls going through the runtime's function lookup) and compiled natively for the
// host with -O2. Both run the same rounds on the same inputs; the results must match.
#include "compute.h"
#include "tivra/overlays.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_test/runtime_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr unsigned rounds = 96;
constexpr int repeats = 15;
constexpr uint32_t boot_rom = 0x1000;
constexpr uint32_t boot_size = 0x100000;
constexpr uint32_t scratch_address = 0x80500000;
constexpr uint32_t result_address = 0x80510000;
constexpr uint32_t stack_top = 0x80600000;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double time_ms(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    tivra_test::EmulatedMemory memory;
    uint8_t* rdram = memory.rdram();
    if (rdram == nullptr) {
        std::fprintf(stderr, "cannot reserve the emulated memory\n");
        return 1;
    }
    std::ifstream file(tivra::cartridge::image_path(tivra::cartridge::Mode::Compute), std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), {}};
    const uint32_t entry = static_cast<uint32_t>(tivra::cartridge::entry_address());
    for (uint32_t i = 0; i < boot_size; i += 4) {
        const uint32_t word = uint32_t{image[boot_rom + i]} << 24 | uint32_t{image[boot_rom + i + 1]} << 16 |
                              uint32_t{image[boot_rom + i + 2]} << 8 | image[boot_rom + i + 3];
        std::memcpy(rdram + TIVRA_OFFSET(int64_t(int32_t(entry + i))), &word, 4);
    }
    tivra::cartridge::register_sections();
    tivra::overlays::init_overlays();
    tivra::overlays::load_overlays(boot_rom, entry, boot_size);
    tivra_func_t* translated = get_function(static_cast<int32_t>(tivra::cartridge::function_address("compute_workload")));

    std::vector<unsigned> scratch(COMPUTE_SCRATCH_WORDS);
    unsigned native_result[COMPUTE_RESULT_WORDS];
    tivra_context ctx{};
    std::vector<double> native_times, translated_times;
    for (int i = 0; i < repeats; i++) {
        native_times.push_back(time_ms([&] { compute_workload(rounds, scratch.data(), native_result); }));
        translated_times.push_back(time_ms([&] {
            ctx.r4 = rounds;
            ctx.r5 = static_cast<gpr>(int64_t(int32_t(scratch_address)));
            ctx.r6 = static_cast<gpr>(int64_t(int32_t(result_address)));
            ctx.r29 = static_cast<gpr>(int64_t(int32_t(stack_top)));
            translated(rdram, &ctx);
        }));
    }
    for (uint32_t w = 0; w < COMPUTE_RESULT_WORDS; w++) {
        uint32_t word = 0;
        std::memcpy(&word, rdram + TIVRA_OFFSET(int64_t(int32_t(result_address + 4 * w))), 4);
        if (word != native_result[w]) {
            std::fprintf(stderr, "result word %u differs: translated 0x%08X, native 0x%08X\n", w, word,
                         native_result[w]);
            return 1;
        }
    }
    // The machine may be shared: each translated run is set against the native run just
    // before it, and the fastest runs show the code's own speed.
    std::vector<double> ratios;
    for (int i = 0; i < repeats; i++) {
        ratios.push_back(translated_times[i] / native_times[i]);
    }
    const double native_best = *std::min_element(native_times.begin(), native_times.end());
    const double translated_best = *std::min_element(translated_times.begin(), translated_times.end());
    std::printf("compute workload, %u rounds, %d runs of each form\n", rounds, repeats);
    std::printf("  native (-O2):  %8.3f ms fastest, %8.3f ms median\n", native_best, median(native_times));
    std::printf("  translated:    %8.3f ms fastest, %8.3f ms median\n", translated_best, median(translated_times));
    std::printf("  ratio:         %8.3f fastest, %8.3f median of paired runs (translated / native)\n",
                translated_best / native_best, median(ratios));
    return 0;
}
