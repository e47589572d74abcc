// The program's start-up: prepares the host, registers the game, its code, the natives
// and the UI's parts, then hands the main thread to the runtime until the program quits.
// The executable's `main` calls `run_program`; tests call it with seams of their own. The
// command line holds nothing for it: the runtime is given no arguments.
#pragma once

#include "sorvane/error.hpp"
#include "sorvane/renderer_context.hpp"
#include "tivra/game.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tivra::program {

inline constexpr const char* program_version_text = "1.0.0";
inline constexpr const char* program_name = "Tessark: Tivrad";
inline constexpr const char* program_id = "TessarkTivrad";
inline constexpr const char* controller_db_file = "tivracontrollerdb.txt";
inline constexpr uint32_t output_rate = 48000;

// The game this build plays: its registration records, its translated code, and the image
// that the launcher stores when no valid copy is kept yet (empty: none).
struct ProgramGame {
    std::vector<GameEntry> entries;
    void (*register_code)() = nullptr;
    std::string boot_game_id;
    std::filesystem::path image;
};

using RenderContextFactory = std::unique_ptr<sorvane::renderer::RendererContext> (*)(
    uint8_t* rdram, sorvane::renderer::WindowHandle window, bool developer_mode);

struct ProgramSeams {
    std::string version_text = program_version_text;
    // Shows an error to the user and returns once it was seen.
    sorvane::ShowErrorFn show_message = nullptr; // null: SDL's message box
    RenderContextFactory make_render_context = nullptr; // null: the renderer's own
    // Where "assets" and "tivracontrollerdb.txt" lie; empty: the executable's folder.
    std::filesystem::path program_folder;
    int32_t window_width = 1600;
    int32_t window_height = 900;
};

// The exit code: 0 after a normal quit, 1 when the version text does not parse or no
// audio device opens. Failures further on (window, renderer) end the process with 1.
int run_program(const ProgramGame& game, const ProgramSeams& seams = {});

// The seams of the running program, for the host callbacks.
const ProgramSeams& seams();
void show_message(const char* message);

// SDL's error box titled with the program's name; the text also goes to the standard output.
void sdl_message_box(const char* message);

// The configuration folder: the current folder when it holds "portable.txt", else the
// program's folder under the user's application data.
std::filesystem::path app_folder_path();

} // namespace tivra::program
