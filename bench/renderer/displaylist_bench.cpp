// Display-list figures: CPU time to interpret and record a 2,000-command list into a
// workload (fill rectangles; textured rectangles, each loading and hashing a 32x32 tile), and whole frames at 320x240 on the Vulkan device (run under a display, e.g.
// xvfb-run) next to a bare clear-and-present of the same size.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cstring>
#include <vector>

#include "bench_microcode.h"
#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"
#include "lumira/frame/application.h"

namespace {

using namespace Lumira;
using namespace Lumira::bench;

constexpr uint32_t ListAddress = 0x10000;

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

// 2,000 commands: 250 rounds of a 32x32 RGBA16 tile load from one of four images and a
// texture rectangle drawing it, so every rectangle is a draw call that hashes TMEM.
void writeTexturedList(std::vector<uint8_t> &rdram) {
    uint32_t at = ListAddress;
    const auto add = [&](uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[at], &w0, 4);
        std::memcpy(&rdram[at + 4], &w1, 4);
        at += 8;
    };
    for (uint32_t i = 0; i < 0x8000; i++) {
        rdram[0x200000 + i] = uint8_t(i * 2654435761u >> 24);
    }
    for (uint32_t i = 0; i < 250; i++) {
        const uint32_t x = (i * 8) % 280, y = (i * 4) % 200;
        add(0xFD000000u | (2u << 19) | 31u, 0x200000 + (i % 4) * 0x800);
        add(0xF5000000u | (2u << 19) | (8u << 9), 7u << 24);
        add(0xF4000000u, (7u << 24) | (124u << 12) | 124u);
        add(0xF5000000u | (2u << 19) | (8u << 9), 0);
        add(0xF2000000u, (124u << 12) | 124u);
        add(0xE4000000u | ((x + 32) * 4 << 12) | ((y + 32) * 4), (x * 4 << 12) | (y * 4));
        add(0xE1000000u, 0);
        add(0xF1000000u, 0x04000400u);
    }
    add(0xE9000000u, 0);
    add(0xDF000000u, 0);
}

void interpretAndRecord(benchmark::State &state, void (*write)(std::vector<uint8_t> &)) {
    std::vector<uint8_t> rdram(Application::DefaultRDRAMSize);
    Interpreter interpreter(prepareMicrocode(rdram));
    write(rdram);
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

void BM_InterpretAndRecord2000Commands(benchmark::State &state) {
    interpretAndRecord(state, writeList);
}
BENCHMARK(BM_InterpretAndRecord2000Commands)->Unit(benchmark::kMicrosecond);

void BM_InterpretAndRecordTexturedRectangles(benchmark::State &state) {
    interpretAndRecord(state, writeTexturedList);
}
BENCHMARK(BM_InterpretAndRecordTexturedRectangles)->Unit(benchmark::kMicrosecond);

// One application with a 320x240 window shared by the frame benchmarks.
struct FrameFixture {
    FrameFixture() : rdram(Application::DefaultRDRAMSize) {
        database = prepareMicrocode(rdram);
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
