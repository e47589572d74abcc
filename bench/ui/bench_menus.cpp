// The menus on lavapipe in an SDL window under a virtual display, in milliseconds: from the start of
// the window and renderer to the first presented frame with the launcher on it, and from opening the
// settings modal to the first presented frame with its General page.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "lumira/frame/lumira_context.h"
#include "tivra/config_path.hpp"
#include "tivra/game.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/menus.h"
#include "tivraui/menus/settings.h"
#include "tivraui/program_config.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void present(sorvane::renderer::RendererContext& renderer)
{
    renderer.send_dummy_workload(0x100000);
    renderer.update_screen();
    static_cast<tivraui::renderer::LumiraContext&>(renderer).application()->waitForIdle();
}

void print(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.1f ms  min %7.1f ms  max %7.1f ms\n", what, times[times.size() / 2], times.front(), times.back());
}

} // namespace

int main()
{
    setenv("VK_ICD_FILENAMES", BENCH_MENUS_ICD, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    tivra_test::TemporaryFolder folder("bench-menus");
    tivra::register_config_path(std::filesystem::path(folder.path()));
    tivra::GameEntry game{};
    game.display_name = "Tessark: Tivrad";
    game.game_id = "tk.n64.us";
    game.mod_game_id = "tk";
    tivra::register_game(game);
    tivraui::programconfig::set_program_name("Tessark");
    tivraui::programconfig::set_program_id("tessark");
    tivraui::register_primary_font("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "Lato");
    tivraui::config::create_general_tab({true, false, false}, "General");
    tivraui::config::create_graphics_tab("Graphics");
    tivraui::config::create_controls_tab("Controls");
    tivraui::config::create_sound_tab("Sound");
    tivraui::config::create_mods_tab("Mods");
    tivraui::config::finalize();
    tivraui::set_menus_enabled(true);

    std::vector<double> to_launcher, to_modal;
    std::vector<uint8_t> rdram(8 * 1024 * 1024);
    for (int run = 0; run < kRuns; ++run) {
        const Clock::time_point start = Clock::now();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return 1;
        }
        SDL_Window* window = SDL_CreateWindow("menus", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720, SDL_WINDOW_VULKAN);
        tivraui::set_ui_window(window);
        std::unique_ptr<sorvane::renderer::RendererContext> renderer =
            tivraui::renderer::create_render_context(rdram.data(), {window, 0}, 2, false, tivraui::make_render_hooks());
        if (!renderer->valid()) {
            std::fprintf(stderr, "no renderer\n");
            return 1;
        }
        // The launcher is built at UI start and shown by the first draw pass, which the next frame presents.
        present(*renderer);
        present(*renderer);
        to_launcher.push_back(milliseconds_since(start));
        if (!tivraui::is_context_shown(tivraui::get_launcher_context_id()))
            std::fprintf(stderr, "the launcher is not shown\n");

        const Clock::time_point open = Clock::now();
        {
            std::lock_guard lock(tivraui::get_ui_mutex());
            tivraui::hide_all_contexts();
            tivraui::config::set_tab("general");
            tivraui::config::open_modal();
        }
        // The page is built in the first pass and drawn in the next.
        present(*renderer);
        present(*renderer);
        to_modal.push_back(milliseconds_since(open));

        renderer.reset();
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    print("window and renderer start to launcher shown", to_launcher);
    print("settings modal open to General page shown", to_modal);
    return 0;
}
