// The host of the developer UI: Dear ImGui's context with its SDL2 platform back end and
// its Vulkan renderer back end for the game window's swap chain. It draws no window of its
// own: callers build their windows between newFrame and endFrame, and draw records the
// last finished frame into the swap-chain framebuffer.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include <SDL.h>

#include "velt/render_interface.h"

namespace Lumira {

struct RenderWorker;

class Inspector {
public:
    // graphicsAPI: 1 for Vulkan; any other API gets no renderer back end and draws nothing.
    Inspector(velt::RenderDevice *device, velt::RenderSwapChain *swapChain, int32_t graphicsAPI, SDL_Window *sdlWindow);
    ~Inspector();
    Inspector(const Inspector &) = delete;
    Inspector &operator=(const Inspector &) = delete;

    // The file the UI keeps its window layout in.
    void setIniFilename(const std::filesystem::path &path);
    // Bracket one UI frame; newFrame holds frameMutex until endFrame, on the same thread.
    void newFrame();
    void endFrame();
    // Records the last ended frame; nothing before the first endFrame.
    void draw(velt::RenderCommandList *commandList);
    // Feeds an event to the UI; true for mouse events while the UI wants the mouse and key
    // events while it wants the keyboard.
    bool handleSdlEvent(const SDL_Event &event);

    velt::RenderDevice *device = nullptr;
    velt::RenderSwapChain *swapChain = nullptr;
    int32_t graphicsAPI = 0;
    SDL_Window *sdlWindow = nullptr;

private:
    struct VulkanBackend;
    std::unique_ptr<VulkanBackend> vulkan;
    std::mutex frameMutex;
    bool frameEnded = false;
    // The pointer as the window's events last placed it; the SDL back end reads the pointer
    // only while the window has keyboard focus.
    float eventMouseX = -1.0f;
    float eventMouseY = -1.0f;

    void shutdown();
};

} // namespace Lumira
