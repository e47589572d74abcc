// Program start-up to the first frame presented: the real program (window, renderer on the
// available Vulkan driver, audio, the translated cartridge) started in a child process per
// run, timed from the start of `run_program` to the present thread's first frame (the
// video interface's own frame) and to the first frame after the game started. Run under a
// display (xvfb-run for a virtual one).
#include "tivra/game_status.hpp"
#include "tivra/program/program.hpp"
#include "tivra/program/tessark_game.hpp"

#include "lumira/frame/lumira_context.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runs = 5;

Clock::time_point started;
std::atomic<int64_t> first_frame_us = -1;
std::atomic<int64_t> first_game_frame_us = -1;

int64_t since_start_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
}

// Each presented frame passes through the UI hook on the present thread.
void on_present(velt::RenderCommandList*, velt::RenderFramebuffer*) {
    int64_t unset = -1;
    first_frame_us.compare_exchange_strong(unset, since_start_us());
    if (tivra::is_game_started() && first_game_frame_us.load() < 0) {
        first_game_frame_us = since_start_us();
        tivra::request_exit();
    }
}

std::unique_ptr<sorvane::renderer::RendererContext> timed_context(uint8_t* rdram,
                                                                  sorvane::renderer::WindowHandle window,
                                                                  bool developer_mode) {
    Lumira::UIRenderHooks hooks;
    hooks.draw = on_present;
    return tivraui::renderer::create_render_context(rdram, window, 2, developer_mode, hooks);
}

// One run in this process: prints the two times in microseconds.
int run_once(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "portable.txt").close();
    fs::current_path(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    tivra::program::ProgramSeams seams;
    seams.make_render_context = timed_context;
    seams.program_folder = TIVRA_PROGRAM_FOLDER;
    started = Clock::now();
    const int code = tivra::program::run_program(tivra::program::tessark_game(), seams);
    std::fprintf(stderr, "result %lld %lld\n", static_cast<long long>(first_frame_us.load()),
                 static_cast<long long>(first_game_frame_us.load()));
    return code;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::temp_directory_path() / ("tivra_startup_bench_" + std::to_string(getpid()));
    if (argc > 2 && std::string(argv[1]) == "--run") {
        return run_once(argv[2]);
    }
    std::vector<double> first, game;
    for (int run = 0; run < runs; run++) {
        const fs::path run_folder = folder / std::to_string(run);
        std::array<int, 2> pipe_ends{};
        if (pipe(pipe_ends.data()) != 0) {
            return 1;
        }
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipe_ends[1], STDERR_FILENO);
            close(pipe_ends[0]);
            execl("/proc/self/exe", argv[0], "--run", run_folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        std::string output;
        std::array<char, 4096> buffer{};
        for (ssize_t n; (n = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
            output.append(buffer.data(), static_cast<size_t>(n));
        }
        close(pipe_ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        long long first_us = -1, game_us = -1;
        const size_t at = output.rfind("result ");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos ||
            std::sscanf(output.c_str() + at, "result %lld %lld", &first_us, &game_us) != 2 || game_us < 0) {
            std::fprintf(stderr, "run %d failed:\n%s\n", run, output.c_str());
            fs::remove_all(folder);
            return 1;
        }
        first.push_back(static_cast<double>(first_us) / 1000.0);
        game.push_back(static_cast<double>(game_us) / 1000.0);
        std::printf("run %d: first frame presented %.1f ms, first frame of the game %.1f ms\n", run, first.back(),
                    game.back());
    }
    fs::remove_all(folder);
    std::printf("median of %d runs: start-up to first frame presented %.1f ms, to the game's first frame %.1f ms\n",
                runs, median(first), median(game));
    return 0;
}
