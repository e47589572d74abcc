/*
 * Starts the program. run_program stores the given seams, routes errors to show_message and checks
 * the version string. It opens audio and registers fonts, the config path, games, settings
 * exports, UI exports, patches, game code, settings tabs and texture packs, then hands
 * StartParameters to start. Shell hooks are called only when set. Empty seam fields such as
 * show_message, make_render_context and program_folder fall back to defaults. seams(),
 * show_message and program_folder all read the file-static copy, so it must be assigned before any
 * of them is used.
 */
#include "tivra/program/program.hpp"

#include "tivra/program/audio_output.hpp"
#include "tivra/program/code_registration.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/ui_shell.hpp"

#include "lumira/frame/texture_packs.h"
#include "lumira/inspector/state_inspector.h"
#include "platform/platform.h"
#include "tivra/config_path.hpp"
#include "tivra/data_api.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_natives.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/overlays.hpp"
#include "tivra/start.hpp"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tivra::program {

namespace {

namespace fs = std::filesystem;

// Copy of the seams given to run_program; it is default-constructed until then, so calls made
// earlier see empty fields and take the fallbacks.
ProgramSeams active;

struct SettingsExport {
    const char* name;
    tivra_func_t* native;
};

// Each name and native pair is registered as an overlay base export by run_program, in this order.
constexpr SettingsExport settings_exports[] = {
    {"tivra_get_window_resolution", tivra_get_window_resolution},
    {"tivra_get_target_aspect_ratio", tivra_get_target_aspect_ratio},
    {"tivra_get_target_framerate", tivra_get_target_framerate},
    {"tivra_get_analog_cam_enabled", tivra_get_analog_cam_enabled},
    {"tivra_get_right_analog_inputs", tivra_get_right_analog_inputs},
    {"tivra_get_bgm_volume", tivra_get_bgm_volume},
    {"tivra_get_sfx_volume", tivra_get_sfx_volume},
    {"tivra_get_inverted_axes", tivra_get_inverted_axes},
    {"tivra_get_analog_inverted_axes", tivra_get_analog_inverted_axes},
};

fs::path program_folder() {
    // An empty program_folder means the folder that holds the executable.
    return active.program_folder.empty() ? platform::executable_path().parent_path() : active.program_folder;
}

void load_controller_mappings() {
    const fs::path path = program_folder() / controller_db_file;
    SDL_RWops* stream = SDL_RWFromFile(path.c_str(), "rb");
    // A null stream short-circuits the mapping call; otherwise the 1 has SDL close the stream
    // itself. Either failure is only printed and startup goes on.
    if (stream == nullptr || SDL_GameControllerAddMappingsFromRW(stream, 1) < 0) {
        std::fprintf(stderr, "Failed to load controller mappings: %s\n", SDL_GetError());
    }
}

void register_fonts() {
    const ui_shell::Shell& shell = ui_shell::shell();
    const fs::path assets = program_folder() / "assets";
    // Each shell hook is optional; a shell without one registers no fonts of that kind.
    if (shell.register_primary_font != nullptr) {
        // The file is Debian's Lato, whose face calls its family "Lato".
        shell.register_primary_font(assets / "LatoLatin-Regular.ttf", "Lato");
    }
    if (shell.register_font != nullptr) {
        shell.register_font(assets / "LatoLatin-Bold.ttf");
        shell.register_font(assets / "CutOutsFLF.ttf");
    }
}

void register_texture_packs() {
    mods::ContentType texture_pack;
    texture_pack.content_filename = "lumira.json";
    texture_pack.allow_runtime_toggle = true;
    // The registry calls these hooks when a texture pack is enabled, disabled or reordered;
    // allow_runtime_toggle permits enabling and disabling while the program runs.
    texture_pack.on_enabled = [](mods::ModRegistry& registry, mods::OpenedMod& mod) {
        tivraui::renderer::enable_texture_pack(registry, mod.manifest);
    };
    texture_pack.on_disabled = [](mods::ModRegistry&, mods::OpenedMod& mod) {
        tivraui::renderer::disable_texture_pack(mod.manifest.id);
    };
    texture_pack.on_reordered = [](mods::ModRegistry&) { tivraui::renderer::trigger_texture_pack_update(); };
    // Both registrations run under the registry lock, and the container registration needs the
    // content type id returned just before.
    std::lock_guard lock(mods::registry_mutex());
    const mods::ContentTypeId id = mods::registry().register_content_type(std::move(texture_pack));
    mods::registry().register_container_type("vud", {id}, false);
}

// Without a launcher to choose it, the build's own image is stored as the game's copy.
void store_boot_image(const ProgramGame& game) {
    if (game.boot_game_id.empty()) {
        return;
    }
    ui_shell::set_boot_game(game.boot_game_id);
    const GameEntry* entry = find_game(game.boot_game_id);
    // Nothing is stored when the id names no registered game, the image path is empty or
    // check_stored_rom already holds for the entry; the boot game has been set either way.
    if (entry == nullptr || game.image.empty() || check_stored_rom(*entry)) {
        return;
    }
    const RomSelectResult result = select_rom(game.image, game.boot_game_id);
    // A rejection is printed with its numeric result, and startup continues without a stored
    // image.
    if (result != RomSelectResult::Accepted) {
        std::fprintf(stderr, "The game image %s was not accepted (%u)\n", game.image.c_str(),
                     static_cast<uint32_t>(result));
    }
}

StartParameters start_parameters(const Version& version) {
    StartParameters parameters;
    parameters.project_version = version;
    parameters.microcode_lookup = get_rsp_microcode;
    parameters.renderer_callbacks.create_render_context =
        active.make_render_context != nullptr ? active.make_render_context : make_render_context;
    parameters.audio_callbacks = {queue_audio_samples, get_audio_frames_remaining, set_game_audio_frequency};
    parameters.input_callbacks = {tivrainput::poll_inputs, tivrainput::get_n64_input, tivrainput::set_rumble,
                                  get_controller_device_info};
    parameters.window_callbacks = {init_sdl_subsystems, create_sdl_window, handle_sdl_events};
    parameters.event_callbacks.vi_callback = tivrainput::update_rumble;
    parameters.error_callback = show_message;
    parameters.thread_callbacks.get_game_thread_name = name_game_thread;
    // Seven flags are copied in order into message_requeue_flags, which must have room for all
    // seven.
    const bool requeue[] = {true, true, true, false, false, false, true};
    std::copy(std::begin(requeue), std::end(requeue), parameters.message_requeue_flags);
    return parameters;
}

} // namespace

const ProgramSeams& seams() {
    return active;
}

// Uses the seams' handler when one is set, otherwise an SDL error box.
void show_message(const char* message) {
    (active.show_message != nullptr ? active.show_message : sdl_message_box)(message);
}

void sdl_message_box(const char* message) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, program_name, message, nullptr);
    // The message is also echoed to standard output.
    std::printf("[ERROR] %s\n", message);
}

fs::path app_folder_path() {
    // A portable.txt in the current working directory keeps data there; otherwise the platform
    // data folder for program_id is used.
    if (fs::exists("portable.txt")) {
        return fs::current_path();
    }
    return platform::application_data_folder(program_id);
}

int run_program(const ProgramGame& game, const ProgramSeams& program_seams) {
    // Must come first, because everything below reads the seams through active.
    active = program_seams;
    // From here on every failure reaches the user, not only the standard error stream.
    sorvane::set_show_error_callback(show_message);

    Version version;
    // An unparsable version ends the program with exit code 1 before any subsystem starts.
    if (!Version::from_string(active.version_text, version)) {
        sorvane::report_error(("Invalid version string: " + active.version_text).c_str());
        return 1;
    }
    platform::MappedFile executable;
    // A failed preload is reported but is not fatal.
    if (!preload_executable(platform::executable_path(), executable)) {
        std::fputs("Failed to preload executable!\n", stderr);
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const ui_shell::Shell& shell = ui_shell::shell();
    if (shell.set_program_identity != nullptr) {
        shell.set_program_identity(program_name, program_id);
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The program exits with 1 when no audio device opens at output_rate.
    if (!open_audio_device(output_rate)) {
        return 1;
    }
    load_controller_mappings();
    register_fonts();
    register_config_path(app_folder_path());

    for (const GameEntry& entry : game.entries) {
        register_game(entry);
    }
    for (const SettingsExport& exported : settings_exports) {
        // The native function pointer is passed through as an untyped pointer.
        overlays::register_base_export(exported.name, reinterpret_cast<void*>(exported.native));
    }
    if (shell.register_ui_exports != nullptr) {
        shell.register_ui_exports();
    }
    register_data_api_exports();
    set_ui_theme();
    // Empty patch tables first, so a game whose code brings a patch image replaces them.
    register_patches();
    // A game may bring no code of its own, in which case only the empty patch tables remain.
    if (game.register_code != nullptr) {
        game.register_code();
    }
    tivrainput::set_single_player_mode(true);
    if (shell.create_settings_tabs != nullptr) {
        shell.create_settings_tabs();
    }
    register_texture_packs();
    // Must follow the game registration above, because find_game looks up the entries registered
    // there.
    store_boot_image(game);
    // In developer mode F1 opens the renderer's developer windows over the game.
    Lumira::installStateInspector();

    // start receives callbacks assembled from active and the parsed version; run_program returns 0
    // once start returns.
    start(start_parameters(version));
    return 0;
}

} // namespace tivra::program
