/*
 * Records what the graphics side asks of a renderer, so tests can inspect it.
 * install_fake_renderer stores the setup in a file-level copy, clears the shared recorder and
 * registers a factory that builds a FakeContext. Each context copies setup_result and chosen_api
 * from that setup when it is built, and turns every call into a text entry in the same recorder.
 * Tests on another thread read the entries through calls, count or wait_for, all under the
 * recorder's mutex. record signals the condition variable after each push so that wait_for wakes.
 */
#include "fake_renderer.hpp"

#include "sorvane/callbacks.hpp"

#include <algorithm>
#include <cstdio>

namespace sorvane::testing {

namespace {

// All contexts the factory makes share one recorder and one setup, and install_fake_renderer
// resets both, so a test sees only its own calls.
FakeRenderer recorder;
FakeRendererSetup fake_setup;

// Gives eight uppercase hex digits, zero padded: 0x80100000 becomes "80100000", the form used in
// entries such as "send_dl 80100000".
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

class FakeContext final : public renderer::RendererContext {
public:
    FakeContext() {
        setup_result = fake_setup.setup_result;
        chosen_api = fake_setup.chosen_api;
    }
    // Reads the current setup instead of a copy, so a later install_fake_renderer also changes the
    // answer of contexts already built.
    bool valid() override { return fake_setup.valid; }
    bool update_config(const renderer::GraphicsConfig& old_config,
                       const renderer::GraphicsConfig& new_config) override {
        // Only operator== is used, hence the negation; the entry says "changed" or "same", and the
        // same flag is returned.
        const bool changed = !(old_config == new_config);
        recorder.record(std::string("update_config ") + (changed ? "changed" : "same"));
        return changed;
    }
    void update_presentation_mode() override {}
    void send_dl(const SpTaskAction& task) override { recorder.record("send_dl " + hex(task.task.data_ptr)); }
    void send_dummy_workload(uint32_t framebuffer) override { recorder.record("dummy " + hex(framebuffer)); }
    void update_screen() override {
        ViRegisters registers;
        // Copies vi_register_count words from the live register block into a snapshot, so the test
        // reads the values as they stood at this update.
        std::copy_n(get_vi_register_block(), vi_register_count, registers.begin());
        recorder.set_screen_registers(registers);
        recorder.record("update_screen");
    }
    void shutdown() override { recorder.record("shutdown"); }
    uint32_t get_display_framerate() override { return 144; }
    float get_resolution_scale() override { return 2.0f; }
};

} // namespace

std::vector<std::string> FakeRenderer::calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

// The caller must hold mutex_. It matches by prefix, so "send_dl" counts every display list
// whatever its address.
size_t FakeRenderer::count_locked(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                             [&](const std::string& call) { return call.starts_with(prefix); }));
}

size_t FakeRenderer::count(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    return count_locked(prefix);
}

void FakeRenderer::wait_for(const std::string& prefix, size_t wanted) {
    std::unique_lock lock(mutex_);
    // The predicate is checked again after each notify from record and after spurious wakeups, and
    // holds at once if enough calls have already happened. There is no timeout, so a call that
    // never comes leaves the test blocked.
    changed_.wait(lock, [&] { return count_locked(prefix) >= wanted; });
}

ViRegisters FakeRenderer::last_screen_registers() {
    std::lock_guard lock(mutex_);
    return screen_registers_;
}

void FakeRenderer::record(std::string call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Notifies after the lock is released, so woken waiters can take the mutex at once.
    changed_.notify_all();
}

void FakeRenderer::clear() {
    std::lock_guard lock(mutex_);
    // Empties only the call list; the last screen registers stay as they were.
    calls_.clear();
}

void FakeRenderer::set_screen_registers(const ViRegisters& registers) {
    std::lock_guard lock(mutex_);
    screen_registers_ = registers;
}

FakeRenderer& install_fake_renderer(FakeRendererSetup setup) {
    fake_setup = setup;
    recorder.clear();
    renderer::RendererCallbacks callbacks;
    // The factory ignores its memory, window and flag arguments, and each call builds a fresh
    // FakeContext.
    callbacks.create_render_context = [](uint8_t*, renderer::WindowHandle, bool) {
        return std::unique_ptr<renderer::RendererContext>(new FakeContext());
    };
    renderer::set_callbacks(callbacks);
    return recorder;
}

} // namespace sorvane::testing
