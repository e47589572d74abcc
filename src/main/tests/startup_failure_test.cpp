// Start-up failures end the program with exit code 1 and say why, on the standard error
// stream and through the message box. Each case runs the real start-up in a child process
// with one real cause of failure: a bad version text, no audio driver, no video driver, a
// video driver without Vulkan windows, no Vulkan driver, a renderer that cannot start.
#include "tivra/program/program.hpp"

#include "sorvane/renderer_context.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tivra::program {
namespace {

namespace fs = std::filesystem;

void print_shown(const char* message) {
    std::fprintf(stderr, "shown: %s\n", message);
}

struct Failure {
    const char* name;
    const char* variable; // set in the child's environment; null for none
    const char* value;
    const char* version_text;
    const char* message; // regex over the child's standard error stream
    void (*prepare)() = nullptr;
};

// The user's graphics settings ask for an interface this platform lacks.
void choose_unsupported_graphics_api() {
    sorvane::renderer::GraphicsConfig config;
    config.api_option = 3;
    sorvane::renderer::set_graphics_config(config);
}

class StartupFailure : public testing::TestWithParam<Failure> {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = fs::path(testing::TempDir()) / ("tivra_startup_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "portable.txt").close();
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

[[noreturn]] void start_with(const Failure& failure, const fs::path& folder) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (failure.variable != nullptr) {
        setenv(failure.variable, failure.value, 1);
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (failure.prepare != nullptr) {
        failure.prepare();
    }
    fs::current_path(folder);
    ProgramSeams seams;
    seams.version_text = failure.version_text;
    seams.show_message = print_shown;
    seams.window_width = 320;
    seams.window_height = 240;
    std::exit(run_program({}, seams));
}

TEST_P(StartupFailure, EndsWithExitCodeOneAndSaysWhy) {
    const Failure& failure = GetParam();
    EXPECT_EXIT(start_with(failure, folder), testing::ExitedWithCode(1), failure.message);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StartupFailure,
    testing::Values(
        Failure{"VersionText", nullptr, nullptr, "one.zero",
                "Invalid version string: one\\.zero(.|\n)*shown: Invalid version string: one\\.zero"},
        Failure{"AudioDevice", "SDL_AUDIODRIVER", "no-such-driver", program_version_text,
                "shown: No audio device could be found\\. Please make sure an audio device is available\\.\n"
                "Error opening audio device: "},
        Failure{"VideoDriver", "SDL_VIDEODRIVER", "no-such-driver", program_version_text,
                "Failed to initialize SDL2: (.|\n)*shown: Failed to initialize SDL2: (.|\n)*Exiting with exit status '1'"},
        Failure{"Window", "SDL_VIDEODRIVER", "dummy", program_version_text,
                "Failed to create window: (.|\n)*shown: Failed to create window: (.|\n)*Exiting with exit status '1'"},
        Failure{"NoVulkanDriver", "VK_ICD_FILENAMES", "/nonexistent/vulkan_icd.json", program_version_text,
                "shown: Failed to create window: (.|\n)*Exiting with exit status '1'"},
        Failure{"GraphicsApi", nullptr, nullptr, program_version_text,
                "shown: An error has been encountered on startup: Metal is not supported on this platform\\. "
                "Please select a different graphics API\\.(.|\n)*Failed to initialize the renderer",
                choose_unsupported_graphics_api}),
    [](const testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

} // namespace
} // namespace tivra::program
