// A renderer for runs of the runtime without a GPU: it draws nothing and counts what it is
// asked, for the test to check once the run ended.
#pragma once

#include "sorvane/renderer_context.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tivra_test {

// Every field is read and written under mutex, since the renderer's calls and the test's checks
// may come from different threads.
struct RendererCalls {
    std::mutex mutex;
    std::vector<uint32_t> dummy_framebuffers_before_game;
    uint32_t display_lists = 0;
    uint32_t screen_updates = 0;
    bool shut_down = false;
};

// A single function-local static for the whole process, so counts carry over from one run to the
// next; nothing here resets them.
inline RendererCalls& renderer_calls() {
    static RendererCalls calls;
    return calls;
}

class CountingRenderer : public sorvane::renderer::RendererContext {
public:
    bool valid() override { return true; }
    bool update_config(const sorvane::renderer::GraphicsConfig&, const sorvane::renderer::GraphicsConfig&) override {
        return false;
    }
    void update_presentation_mode() override {}
    void send_dl(const sorvane::SpTaskAction&) override {
        std::lock_guard lock(renderer_calls().mutex);
        renderer_calls().display_lists++;
    }
    // Framebuffers are recorded only until the first display list arrives. The run's window-events
    // handler starts the game once this list is non-empty, so any dummy workload after the game
    // draws is ignored.
    void send_dummy_workload(uint32_t framebuffer) override {
        std::lock_guard lock(renderer_calls().mutex);
        if (renderer_calls().display_lists == 0) {
            renderer_calls().dummy_framebuffers_before_game.push_back(framebuffer);
        }
    }
    void update_screen() override {
        std::lock_guard lock(renderer_calls().mutex);
        renderer_calls().screen_updates++;
    }
    void shutdown() override {
        std::lock_guard lock(renderer_calls().mutex);
        renderer_calls().shut_down = true;
    }
    // Fixed answers, so timing and scale never depend on a real display.
    uint32_t get_display_framerate() override { return 60; }
    float get_resolution_scale() override { return 1.0f; }
};

} // namespace tivra_test
