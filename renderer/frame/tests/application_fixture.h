// An Application on lavapipe drawing into a 320x240 window under Xvfb, with emulated memory
// holding a test microcode that the database knows as F3DEX2, for display lists that go the
// whole way through the interpreter, the workload queue and the present queue.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <xxhash.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "lumira/frame/application.h"

namespace Lumira {

class ApplicationTest : public ::testing::Test {
protected:
    static constexpr uint32_t TextAddress = 0x1000;
    static constexpr uint32_t DataAddress = 0x3000;
    static constexpr uint32_t ListAddress = 0x10000;

    void SetUp() override {
        // Each test runs in its own process, in parallel with the others: one folder each.
        dataHome = std::filesystem::path(::testing::TempDir()) / ("lumira_app_" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("lumira", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                  SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        rdram.resize(Application::DefaultRDRAMSize);
        for (uint32_t i = 0; i < 0x800; i++) {
            rdram[TextAddress + i] = uint8_t(i * 7 + 3);
            rdram[DataAddress + i] = uint8_t(i * 13 + 1);
        }
        database.text.push_back({0x800, XXH3_64bits(&rdram[TextAddress], 0x800), {&testMicrocode}});
        database.data.push_back({0x800, XXH3_64bits(&rdram[DataAddress], 0x800), {&testMicrocode}});
    }

    // Sets the application up with 32-bit colour targets and what `configure` changes.
    void startApplication(const std::function<void(UserConfiguration &)> &configure = {}) {
        Application::Core core;
        core.window = window;
        core.rdram = rdram.data();
        core.gbiDatabase = &database;
        core.setRegisterBlocks(registers.data(), viRegisters.data());
        core.checkInterrupts = [] {};
        ApplicationConfiguration config;
        config.useConfigurationFile = false;
        app = std::make_unique<Application>(core, config);
        app->userConfig.internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
        if (configure) {
            configure(app->userConfig);
        }
        ASSERT_EQ(app->setup(0), Application::SetupResult::Success);
    }

    void TearDown() override {
        app.reset();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        std::filesystem::remove_all(dataHome);
    }

    // The VI shows a 16-bit 320x240 image from the address.
    void showImage(uint32_t address) {
        viRegisters = {0x2, address + 640, 320, 0, 0, 0, 0, 0, 0, (108u << 16) | 748u, (37u << 16) | 511u, 0, 0x200, 0x400};
    }

    const GBIInfo testMicrocode{"F3DEX2 test build", GBIId::F3DEX2, {}, 0};
    std::filesystem::path dataHome;
    SDL_Window *window = nullptr;
    std::vector<uint8_t> rdram;
    GBIDatabase database;
    std::array<uint32_t, 9> registers{};
    std::array<uint32_t, VI::RegisterCount> viRegisters{};
    std::unique_ptr<Application> app;
};

} // namespace Lumira
