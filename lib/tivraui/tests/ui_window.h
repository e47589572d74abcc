// The UI drawn by the renderer into a 320x240 SDL window (on a virtual display, lavapipe), for
// tests that see the UI as a user would.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvane/renderer_context.hpp"

namespace tivraui_test {

class UIWindow {
public:
    static constexpr int width = 320;
    static constexpr int height = 240;

    // Opens the window and starts the renderer with the UI; check valid() afterwards.
    UIWindow();
    ~UIWindow();
    UIWindow(const UIWindow&) = delete;
    UIWindow& operator=(const UIWindow&) = delete;

    bool valid() const { return renderer != nullptr && renderer->valid(); }
    // Renders frames and waits until the GPU is idle.
    void frames(int count);
    // The presented picture, BGRA rows.
    std::vector<uint8_t> screenshot_bgra();

private:
    SDL_Window* window = nullptr;
    std::vector<uint8_t> frame_memory;
    std::unique_ptr<sorvane::renderer::RendererContext> renderer;
};

} // namespace tivraui_test
