// Display-list figures: CPU time to interpret and record a 2,000-command list into a
// workload, and whole frames at 320x240 on the Vulkan device (run under a display, e.g.
// xvfb-run) next to a bare clear-and-present of the same size.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <xxhash.h>

#include <cstring>
#include <vector>

#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"
#include "lumira/frame/application.h"

namespace {

using namespace Lumira;

constexpr uint32_t TextAddress = 0x1000;
constexpr uint32_t DataAddress = 0x3000;
constexpr uint32_t ListAddress = 0x10000;
const GBIInfo BenchMicrocode{"F3DEX2 bench build", GBIId::F3DEX2, {}, 0};

// Emulated memory with a microcode the returned database knows.
GBIDatabase prepareMemory(std::vector<uint8_t> &rdram) {
    for (uint32_t i = 0; i < 0x800; i++) {
        rdram[TextAddress + i] = uint8_t(i * 7 + 3);
        rdram[DataAddress + i] = uint8_t(i * 13 + 1);
    }
    GBIDatabase database;
    database.text.push_back({0x800, XXH3_64bits(&rdram[TextAddress], 0x800), {&BenchMicrocode}});
    database.data.push_back({0x800, XXH3_64bits(&rdram[DataAddress], 0x800), {&BenchMicrocode}});
    return database;
}

// 2,000 commands: colour image and scissor, then colour changes and fill rectangles over a
// 320x240 16-bit image, a full sync and the end.
void writeList(std::vector<uint8_t> &rdram) {
    uint32_t at = ListAddress;
    const auto add = [&](uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[at], &w0, 4);
        std::memcpy(&rdram[at + 4], &w1, 4);
        at += 8;
    };
    add(0xFF000000u | (2u << 19) | 319u, 0x100000);
    add(0xED000000u, (1280u << 12) | 960u);
    add(0xE3000000u | (10u << 8) | 1u, 3u << 20);
    for (uint32_t i = 0; i < 1995 / 2; i++) {
        const uint32_t x = (i * 8) % 300, y = (i * 4) % 220;
        add(0xF7000000u, 0x00010001u * ((i * 2654435761u) | 1));
        add(0xF6000000u | ((x + 15) * 4 << 12) | ((y + 15) * 4), (x * 4 << 12) | (y * 4));
    }
    add(0xE9000000u, 0);
    add(0xDF000000u, 0);
}

class DiscardingOutput final : public FrameOutput {
public:
    Workload &writeWorkload() override { return workload; }
    bool publishWorkload() override { return true; }
    void publishScreen(const VI &, uint64_t, uint64_t) override {}
    Workload workload;
};

void BM_InterpretAndRecord2000Commands(benchmark::State &state) {
    std::vector<uint8_t> rdram(Application::DefaultRDRAMSize);
    Interpreter interpreter(prepareMemory(rdram));
    writeList(rdram);
    uint32_t mi = 0;
    State listState(rdram.data(), uint32_t(rdram.size()), &mi, [] {});
    DiscardingOutput output;
    output.workload.reset();
    listState.setup(&output, &interpreter);
    for (auto _ : state) {
        listState.rsp.reset();
        interpreter.loadUCodeGBI(TextAddress, DataAddress, true);
        interpreter.processDisplayLists(ListAddress);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_InterpretAndRecord2000Commands)->Unit(benchmark::kMicrosecond);

// One application with a 320x240 window shared by the frame benchmarks.
struct FrameFixture {
    FrameFixture() : rdram(Application::DefaultRDRAMSize) {
        database = prepareMemory(rdram);
        writeList(rdram);
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("lumira bench", 0, 0, 320, 240, SDL_WINDOW_VULKAN);
        Application::Core core;
        core.window = window;
        core.rdram = rdram.data();
        core.gbiDatabase = &database;
        core.setRegisterBlocks(registers.data(), vi.data());
        core.checkInterrupts = [] {};
        ApplicationConfiguration config;
        config.useConfigurationFile = false;
        app = std::make_unique<Application>(core, config);
        app->userConfig.internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
        ready = window != nullptr && app->setup(0) == Application::SetupResult::Success;
        vi = {0x2, 0x100000 + 640, 320, 0, 0, 0, 0, 0, 0, (108u << 16) | 748u, (37u << 16) | 511u, 0, 0x200, 0x400};
    }
    ~FrameFixture() {
        app.reset();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    std::vector<uint8_t> rdram;
    GBIDatabase database;
    SDL_Window *window = nullptr;
    std::array<uint32_t, 9> registers{};
    std::array<uint32_t, VI::RegisterCount> vi{};
    std::unique_ptr<Application> app;
    bool ready = false;
};

FrameFixture &frameFixture() {
    static FrameFixture fixture;
    return fixture;
}

void BM_Frame(benchmark::State &state, bool drawList) {
    FrameFixture &fixture = frameFixture();
    if (!fixture.ready) {
        state.SkipWithError("no Vulkan window (run under a display)");
        return;
    }
    Application &app = *fixture.app;
    const auto frame = [&] {
        if (drawList) {
            app.beginTask(TextAddress, DataAddress);
            app.processDisplayLists(ListAddress, 0, true);
        } else {
            app.state->submitFrame();
        }
        app.updateScreen();
        app.waitForIdle();
    };
    // The first frames compile the device's pipelines and make the render targets.
    for (int i = 0; i < 3; i++) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK_CAPTURE(BM_Frame, bare_clear_and_present, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, display_list_320x240, true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
