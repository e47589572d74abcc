/*
 * Opens an SDL window backed by Vulkan, starts the UI renderer drawing into it, and lets tests
 * render frames and read back the presented picture. The constructor reports and stops at the
 * first failure, so valid() must be checked before calling frames or screenshot_bgra, because both
 * dereference the renderer. frames waits for the GPU to go idle, so pixels read afterwards belong
 * to finished frames.
 */
#include "ui_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "lumira/frame/lumira_context.h"
#include "lumira/frame/present_queue.h"
#include "tivraui/program_config.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"

using namespace std::chrono_literals;

namespace tivraui_test {

UIWindow::UIWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return;
    }
    window = SDL_CreateWindow("ui", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        ADD_FAILURE() << SDL_GetError();
        return;
    }
    frame_memory.resize(8 * 1024 * 1024);
    tivraui::programconfig::set_program_name("Tessark");
    tivraui::programconfig::set_program_id("tessark");
    tivraui::register_primary_font("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "Lato");
    tivraui::set_ui_window(window);
    renderer = tivraui::renderer::create_render_context(frame_memory.data(), {window, 0}, 2, false,
                                                         tivraui::make_render_hooks());
    if (valid())
        frames(1);
}

UIWindow::~UIWindow()
{
    // The renderer was handed the window when it was created, so it is released before the window
    // is destroyed.
    renderer.reset();
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_Quit();
}

void UIWindow::frames(int count)
{
    for (int i = 0; i < count; ++i) {
        renderer->send_dummy_workload(0x100000);
        renderer->update_screen();
    }
    static_cast<tivraui::renderer::LumiraContext&>(*renderer).application()->waitForIdle();
}

std::vector<uint8_t> UIWindow::screenshot_bgra()
{
    Lumira::Application& app = *static_cast<tivraui::renderer::LumiraContext&>(*renderer).application();
    // The screenshot is requested before the frame is drawn, so that frame's presentation can
    // fulfil it.
    std::future<Lumira::Screenshot> shot = app.presentQueue->requestScreenshot();
    frames(1);
    EXPECT_EQ(shot.wait_for(20s), std::future_status::ready);
    return shot.get().pixels;
}

} // namespace tivraui_test
