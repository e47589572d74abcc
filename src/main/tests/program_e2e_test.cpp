// The whole program: the game booted through the program's start-up in a window on the
// virtual display, drawn by the real renderer on lavapipe, its sound captured by SDL's
// disk audio driver, in a portable configuration folder of its own.
#include "e2e_game.hpp"

#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace tivra::program {
namespace {

namespace fs = std::filesystem;

struct Seen {
    std::atomic<uint32_t> display_lists = 0;
    std::atomic<uint32_t> game_frames = 0;
    std::mutex mutex;
    std::vector<std::string> messages;
};

Seen& seen() {
    static Seen instance;
    return instance;
}

// The real renderer, counting what it is handed; ends the program after a number of
// frames of the game have been presented.
class CountingContext final : public sorvane::renderer::RendererContext {
public:
    explicit CountingContext(std::unique_ptr<sorvane::renderer::RendererContext> context)
        : real(std::move(context)) {}

    bool valid() override { return real->valid(); }
    uint32_t get_setup_result() const override { return real->get_setup_result(); }
    uint32_t get_chosen_api() const override { return real->get_chosen_api(); }
    bool update_config(const sorvane::renderer::GraphicsConfig& old_config,
                       const sorvane::renderer::GraphicsConfig& new_config) override {
        return real->update_config(old_config, new_config);
    }
    void update_presentation_mode() override { real->update_presentation_mode(); }
    void send_dl(const sorvane::SpTaskAction& task) override {
        seen().display_lists++;
        real->send_dl(task);
    }
    void send_dummy_workload(uint32_t framebuffer) override { real->send_dummy_workload(framebuffer); }
    void update_screen() override {
        real->update_screen();
        if (seen().display_lists > 0 && ++seen().game_frames == e2e::frames_to_run) {
            request_exit();
        }
    }
    void shutdown() override { real->shutdown(); }
    uint32_t get_display_framerate() override { return real->get_display_framerate(); }
    float get_resolution_scale() override { return real->get_resolution_scale(); }

private:
    std::unique_ptr<sorvane::renderer::RendererContext> real;
};

std::unique_ptr<sorvane::renderer::RendererContext> counting_context(uint8_t* rdram,
                                                                     sorvane::renderer::WindowHandle window,
                                                                     bool developer_mode) {
    return std::make_unique<CountingContext>(make_render_context(rdram, window, developer_mode));
}

void record_message(const char* message) {
    std::lock_guard lock(seen().mutex);
    seen().messages.emplace_back(message);
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(Program, BootsTheGamePlaysSoundDrawsSavesAndQuits) {
    const fs::path folder = fs::path(testing::TempDir()) / ("tivra_program_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "portable.txt").close();
    fs::current_path(folder);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "audio.raw").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);

    ProgramSeams seams;
    seams.show_message = record_message;
    seams.make_render_context = counting_context;
    seams.program_folder = TIVRA_PROGRAM_FOLDER;
    seams.window_width = 320;
    seams.window_height = 240;
    const ProgramGame game = e2e::game();
    ASSERT_EQ(run_program(game, seams), 0);

    EXPECT_TRUE(seen().messages.empty()) << seen().messages.front();
    e2e::check_display_lists(seen().display_lists, seen().game_frames);
    // The stored image is the build's, byte for byte.
    EXPECT_EQ(file_bytes(folder / (game.boot_game_id + ".z64")), file_bytes(game.image));
    e2e::check_save(file_bytes(folder / "saves" / (game.boot_game_id + ".bin")));

    // 32-bit float stereo at 48 kHz.
    const std::vector<uint8_t> audio = file_bytes(folder / "audio.raw");
    std::vector<float> samples(audio.size() / sizeof(float));
    std::memcpy(samples.data(), audio.data(), samples.size() * sizeof(float));
    e2e::check_audio(samples);
    mods::registry().flush_saves();
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
}

} // namespace
} // namespace tivra::program
