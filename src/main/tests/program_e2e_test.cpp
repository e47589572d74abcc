// The whole program: the translated cartridge booted through the program's start-up in a
// window on the virtual display, drawn by the real renderer on lavapipe with the UI over
// it, its sound captured by SDL's disk audio driver, in a portable configuration folder of
// its own.
#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"
#include "tivra/program/tessark_game.hpp"
#include "tivra/program/tivraui_shell.hpp"
#include "tivra/saves.hpp"

#include "lumira/frame/lumira_context.h"
#include "lumira/frame/present_queue.h"
#include "tivraui/document.h"
#include "tivraui/ui_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tivra::program {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The cartridge saves its player record at its frame 30, then a stamp in the last block.
constexpr uint32_t wanted_display_lists = 45;
constexpr uint32_t record_block = 0;
constexpr uint32_t stamp_block = 63;
const std::vector<uint8_t> save_stamp{0x87, 0x56, 0x9A, 0xB6, 0xCD, 0x07, 0x6A, 0xEC};
constexpr auto time_limit = std::chrono::seconds(60);

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<uint8_t> block_bytes(const std::vector<uint8_t>& save, uint32_t block, uint32_t size) {
    if (save.size() < 8 * block + size) {
        return {};
    }
    return std::vector<uint8_t>(save.begin() + 8 * block, save.begin() + 8 * block + size);
}

// A UI context shown over the game's picture once it has drawn and saved: a box of this
// colour at the window's top left.
constexpr uint8_t ui_box_rgb[3] = {250, 10, 120};
constexpr int ui_box_width = 160, ui_box_height = 40;

struct Seen {
    enum class Stage { Playing, PictureAsked, UiShown, UiAsked, InspectorShown, InspectorAsked, Done };
    std::atomic<uint32_t> display_lists = 0;
    Stage stage = Stage::Playing;
    uint32_t ui_frames = 0;
    std::future<Lumira::Screenshot> shot_future;
    uint32_t inspector_frames = 0;
    Lumira::Screenshot picture, with_ui, with_inspector;
    std::atomic<bool> timed_out = false;
    Clock::time_point deadline = Clock::now() + time_limit;
    std::mutex mutex;
    std::vector<std::string> messages;
};

Seen& seen() {
    static Seen instance;
    return instance;
}

void show_ui_box() {
    std::lock_guard lock(tivraui::get_ui_mutex());
    const tivraui::ContextId context = tivraui::create_context();
    context.open();
    tivraui::Element* box = context.create_div_element(context.get_root_element());
    box->set_position(tivraui::Position::Absolute);
    box->set_left(0, tivraui::Unit::Px);
    box->set_top(0, tivraui::Unit::Px);
    box->set_width(ui_box_width, tivraui::Unit::Px);
    box->set_height(ui_box_height, tivraui::Unit::Px);
    box->set_background_color(tivraui::Color{ui_box_rgb[0], ui_box_rgb[1], ui_box_rgb[2], 255});
    context.close();
    tivraui::show_context(context);
}

// The real renderer, counting the display lists it is handed; once the game drew enough
// frames and its save reached the save file, reads the picture back, shows a UI context,
// reads the picture with it back and ends the program.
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
        if (exit_requested) {
            return;
        }
        if (Clock::now() > seen().deadline) {
            seen().timed_out = true;
            request_exit();
            return;
        }
        Seen& s = seen();
        auto ready = [&s] { return s.shot_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        switch (s.stage) {
        case Seen::Stage::Playing:
            if (s.display_lists >= wanted_display_lists &&
                block_bytes(file_bytes(get_save_file_path()), stamp_block, 8) == save_stamp) {
                s.shot_future = screenshots().requestScreenshot();
                s.stage = Seen::Stage::PictureAsked;
            }
            break;
        case Seen::Stage::PictureAsked:
            if (ready()) {
                s.picture = s.shot_future.get();
                show_ui_box();
                s.stage = Seen::Stage::UiShown;
            }
            break;
        case Seen::Stage::UiShown:
            // The UI lays out on its first frame and draws on the next.
            if (++s.ui_frames == 3) {
                s.shot_future = screenshots().requestScreenshot();
                s.stage = Seen::Stage::UiAsked;
            }
            break;
        case Seen::Stage::UiAsked:
            if (ready()) {
                s.with_ui = s.shot_future.get();
                application().userConfig.developerMode = true;
                s.stage = Seen::Stage::InspectorShown;
            }
            break;
        case Seen::Stage::InspectorShown:
            // The renderer hooks the window's events at the screen update after developer
            // mode is on; F1 then opens the inspector, which draws from its next frame.
            if (++s.inspector_frames == 2) {
                press_f1();
            } else if (s.inspector_frames == 5) {
                s.shot_future = screenshots().requestScreenshot();
                s.stage = Seen::Stage::InspectorAsked;
            }
            break;
        case Seen::Stage::InspectorAsked:
            if (ready()) {
                s.with_inspector = s.shot_future.get();
                s.stage = Seen::Stage::Done;
                request_exit();
            }
            break;
        case Seen::Stage::Done: break;
        }
    }
    void shutdown() override { real->shutdown(); }
    uint32_t get_display_framerate() override { return real->get_display_framerate(); }
    float get_resolution_scale() override { return real->get_resolution_scale(); }

private:
    Lumira::Application& application() { return *static_cast<tivraui::renderer::LumiraContext&>(*real).application(); }

    // F1 as the window's events bring it.
    void press_f1() {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_F1;
        SDL_PushEvent(&event);
    }

    Lumira::PresentQueue& screenshots() {
        return *application().presentQueue;
    }

    std::unique_ptr<sorvane::renderer::RendererContext> real;
};

std::array<uint8_t, 3> rgb_at(const Lumira::Screenshot& shot, int x, int y) {
    const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + size_t(x)) * 4];
    return {p[2], p[1], p[0]};
}

std::unique_ptr<sorvane::renderer::RendererContext> counting_context(uint8_t* rdram,
                                                                     sorvane::renderer::WindowHandle window,
                                                                     bool developer_mode) {
    return std::make_unique<CountingContext>(make_render_context(rdram, window, developer_mode));
}

void record_message(const char* message) {
    std::lock_guard lock(seen().mutex);
    seen().messages.emplace_back(message);
}

TEST(Program, BootsTheCartridgeDrawsPlaysSavesAndQuits) {
    const fs::path folder = fs::path(testing::TempDir()) / ("tivra_program_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "portable.txt").close();
    fs::current_path(folder);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "audio.raw").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);

    ui_shell::set_shell(tivraui_shell());
    ProgramSeams seams;
    seams.show_message = record_message;
    seams.make_render_context = counting_context;
    seams.program_folder = TIVRA_PROGRAM_FOLDER;
    seams.window_width = 320;
    seams.window_height = 240;
    const ProgramGame game = tessark_game();
    // The renderer reports display lists it had to stop on standard error.
    testing::internal::CaptureStderr();
    const int exit_code = run_program(game, seams);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_EQ(exit_code, 0) << errors;
    EXPECT_EQ(errors.find("Display list at"), std::string::npos) << errors;
    EXPECT_FALSE(seen().timed_out) << "the game did not draw and save within the time limit";
    EXPECT_TRUE(seen().messages.empty()) << seen().messages.front();
    EXPECT_GE(seen().display_lists.load(), wanted_display_lists);

    // The UI context over the game's picture, read back.
    ASSERT_EQ(seen().stage, Seen::Stage::Done);
    const Lumira::Screenshot& picture = seen().picture;
    const Lumira::Screenshot& with_ui = seen().with_ui;
    ASSERT_EQ(with_ui.width, 320u);
    ASSERT_EQ(with_ui.height, 240u);
    const std::array<uint8_t, 3> box{ui_box_rgb[0], ui_box_rgb[1], ui_box_rgb[2]};
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{80, 20}, std::pair{ui_box_width - 2, ui_box_height - 2}}) {
        EXPECT_EQ(rgb_at(with_ui, x, y), box) << x << "," << y;
        EXPECT_NE(rgb_at(picture, x, y), box) << "the game's own picture has no such box";
    }
    size_t game_pixels = 0;
    for (int y = ui_box_height; y < 240; y++) {
        for (int x = 0; x < 320; x++) {
            game_pixels += rgb_at(with_ui, x, y) != std::array<uint8_t, 3>{0, 0, 0} ? 1 : 0;
        }
    }
    EXPECT_GT(game_pixels, 1000u) << "the game's picture shows around the UI";

    // F1 opened the renderer's developer windows over the running game: the "Game editor"
    // window covers (8, 8)-(308, 148) in the UI library's dark style.
    const Lumira::Screenshot& with_inspector = seen().with_inspector;
    ASSERT_EQ(with_inspector.width, 320u);
    size_t dark_pixels = 0;
    for (int y = 40; y < 140; y++) {
        for (int x = 20; x < 300; x++) {
            const std::array<uint8_t, 3> rgb = rgb_at(with_inspector, x, y);
            dark_pixels += *std::max_element(rgb.begin(), rgb.end()) < 64 ? 1 : 0;
        }
    }
    EXPECT_GT(dark_pixels, 100u * 280u / 2) << "the inspector's window shows over the game";

    // The game's picture shows the spinning cube: smoothly shaded triangles covering the
    // middle of the cleared screen.
    const std::array<uint8_t, 3> background = rgb_at(picture, 2, 2);
    std::set<std::array<uint8_t, 3>> cube_colors;
    for (int y = 100; y < 140; y++) {
        for (int x = 140; x < 180; x++) {
            cube_colors.insert(rgb_at(picture, x, y));
        }
    }
    EXPECT_EQ(cube_colors.count(background), 0u);
    EXPECT_GT(cube_colors.size(), 100u);

    // The stored image is the build's, byte for byte.
    EXPECT_EQ(file_bytes(folder / (game.boot_game_id + ".z64")), file_bytes(game.image));
    // The player record as the cartridge's save handler writes it at frame 30, the stamp.
    const std::vector<uint8_t> save = file_bytes(folder / "saves" / (game.boot_game_id + ".bin"));
    ASSERT_EQ(save.size(), 512u);
    const std::vector<uint8_t> record = block_bytes(save, record_block, 256);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "TSK1");
    for (uint32_t i = 4; i < 252; i++) {
        ASSERT_EQ(record[i], static_cast<uint8_t>(i ^ 0x5A)) << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 252, record.end()), (std::vector<uint8_t>{0, 0, 0, 30}));
    EXPECT_EQ(block_bytes(save, stamp_block, 8), save_stamp);

    // What the device played, 32-bit float stereo at 48 kHz: the game's one tone on both
    // channels, a triangle of amplitude up to 12288 of the 16-bit range, scaled by 2^-16.
    const std::vector<uint8_t> audio = file_bytes(folder / "audio.raw");
    std::vector<float> samples(audio.size() / sizeof(float));
    std::memcpy(samples.data(), audio.data(), samples.size() * sizeof(float));
    float peak = 0.0f;
    size_t sounding = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << i;
        peak = std::max(peak, std::fabs(samples[i]));
        sounding += samples[i] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(sounding, 4000u);
    EXPECT_GT(peak, 10000.0f / 65536.0f);
    EXPECT_LE(peak, 12289.0f / 65536.0f);
    mods::registry().flush_saves();
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
}

} // namespace
} // namespace tivra::program
