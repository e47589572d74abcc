/*
 * Builds a UI shell that starts as a copy of the current shell and routes its hooks into the
 * tivraui library: program identity, fonts, theme colours, corner radii, typography, UI exports
 * and render hooks. Hooks not set here, such as update_launcher, keep whatever the current shell
 * held. Font paths are passed on as strings.
 */
#include "tivra/program/tivraui_shell.hpp"

#include "tivra/program/host_callbacks.hpp"
#include "tivraui/program_config.h"
#include "tivraui/theme.h"
#include "tivraui/ui_api.h"
#include "tivraui/ui_callbacks.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"

namespace tivra::program {

ui_shell::Shell tivraui_shell() {
    // Copying the current shell keeps every hook not overridden below.
    ui_shell::Shell shell = ui_shell::shell();
    shell.set_program_identity = [](const char* name, const char* id) {
        tivraui::programconfig::set_program_name(name);
        tivraui::programconfig::set_program_id(id);
    };
    shell.register_primary_font = [](const std::filesystem::path& file, const char* family) {
        tivraui::register_primary_font(file.string(), family);
    };
    shell.register_font = [](const std::filesystem::path& file) { tivraui::register_font(file.string()); };
    shell.set_color = [](uint32_t index, ui_shell::Color color) {
        tivraui::theme::set_color(index, {color.r, color.g, color.b, color.a});
    };
    // radii[0], radii[1] and radii[2] become the small, medium and large border radii.
    shell.set_corner_radii = [](const std::array<float, 3>& radii) {
        tivraui::theme::set_border_radius_small(radii[0]);
        tivraui::theme::set_border_radius_medium(radii[1]);
        tivraui::theme::set_border_radius_large(radii[2]);
    };
    shell.set_typography = [](uint32_t preset, ui_shell::Typography typography) {
        tivraui::theme::set_typography(preset, typography.size, typography.letter_spacing_factor, typography.weight,
                                       typography.italic);
    };
    // Mods import the UI natives by name; events of their elements queue their callbacks.
    shell.register_ui_exports = [] {
        tivraui::install_ui_callback_queue();
        tivraui::register_ui_exports();
    };
    // The renderer asks for its hooks once the window exists.
    shell.render_hooks = [] {
        // The window must be handed over before the hooks are made; program_window returns null
        // until create_sdl_window has run.
        tivraui::set_ui_window(program_window());
        return tivraui::make_render_hooks();
    };
    return shell;
}

} // namespace tivra::program
