// A renderer context that records what the graphics thread asks of it.
#pragma once

#include "sorvane/events.hpp"
#include "sorvane/renderer_context.hpp"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane::testing {

struct FakeRendererSetup {
    bool valid = true;
    uint32_t setup_result = 0;
    uint32_t chosen_api = 2;
};

class FakeRenderer {
public:
    // The calls made so far, as text ("send_dl 80100000", "update_screen", ...).
    std::vector<std::string> calls();
    // Blocks until a call starting with the prefix has been made `count` times.
    void wait_for(const std::string& prefix, size_t count = 1);
    size_t count(const std::string& prefix);
    ViRegisters last_screen_registers();

    void record(std::string call);
    void clear();
    void set_screen_registers(const ViRegisters& registers);

private:
    size_t count_locked(const std::string& prefix) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    ViRegisters screen_registers_{};
};

// Registers the fake's factory through the pre-initialisation.
FakeRenderer& install_fake_renderer(FakeRendererSetup setup = {});

} // namespace sorvane::testing
