/*
 * Sets up the launcher screen. init_launcher opens a game options menu for the first entry of
 * game_entries, adds its default options and then builds the splash. build_launcher_splash greys
 * the launcher background and adds the splash image when the asset decodes to a non-empty picture.
 * It then replaces the default title with two labels laid out by place_title. load_splash_texture
 * reads the asset bytes through read_splash_file, decodes them and queues them as an RGBA texture
 * under splash_texture_name. update_launcher does nothing.
 */
#include "tivra/game_entry.hpp"
#include "tivra/program/game_menus.hpp"

#include "tivraui/document.h"
#include "tivraui/image.h"
#include "tivraui/image_decoder.h"
#include "tivraui/label.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/program_config.h"
#include "tivraui/ui_state.h"

#include <fstream>
#include <iterator>

namespace tivra {

namespace {

// The display face ships as "CutOutsFLF.ttf" but is Debian's Leckerli One, registered under the family
// name its file reports.
constexpr const char* title_font_family = "Leckerli One";

// Pins a title label absolutely at the given top offset, 120 dp from the right edge, in the title
// family, opaque white and at the given size.
void place_title(tivraui::Label* label, float top, float size) {
    label->set_position(tivraui::Position::Absolute);
    label->set_top(top, tivraui::Unit::Dp);
    label->set_right(120, tivraui::Unit::Dp);
    label->set_font_family(title_font_family);
    label->set_font_size(size, tivraui::Unit::Dp);
    label->set_color(tivraui::Color{255, 255, 255, 255});
}

} // namespace

void init_launcher(tivraui::LauncherMenu* launcher) {
    // front() requires game_entries to hold at least one entry.
    const GameEntry& game = game_entries.front();
    tivraui::GameOptionsMenu* menu = launcher->init_game_options_menu(
        game.game_id, game.mod_game_id, game.display_name, game.thumbnail, tivraui::GameOptionsMenuPosition::Right);
    menu->add_default_options();
    build_launcher_splash(launcher);
}

void update_launcher(tivraui::LauncherMenu*) {}

// Returns every byte of the asset, or an empty vector when it cannot be opened; an empty file
// looks the same as a missing one to the caller.
std::vector<uint8_t> read_splash_file() {
    std::ifstream file(tivraui::get_asset_path(splash_file_name), std::ios::binary);
    if (!file) {
        return {};
    }
    // The default-constructed iterator is end of stream, so this copies the whole file read in
    // binary mode.
    return {std::istreambuf_iterator<char>(file), {}};
}

bool load_splash_texture() {
    const std::vector<uint8_t> bytes = read_splash_file();
    if (bytes.empty()) {
        return false;
    }
    std::optional<tivraui::DecodedImage> image = tivraui::decode_image(bytes);
    // An image with a zero width or height is rejected, so no empty texture is ever queued.
    if (!image || image->width == 0 || image->height == 0) {
        return false;
    }
    // Any image already held under this name is released before the new pixels are queued under
    // the same name.
    tivraui::release_image(splash_texture_name);
    tivraui::queue_image_from_bytes_rgba32(splash_texture_name, image->pixels, image->width, image->height);
    return true;
}

void build_launcher_splash(tivraui::LauncherMenu* launcher) {
    const tivraui::ContextId context = tivraui::get_current_context();
    tivraui::Element* background = launcher->background;
    background->set_background_color(tivraui::Color{70, 70, 70, 255});
    // On any read or decode failure the background keeps only its grey fill under the titles.
    if (load_splash_texture()) {
        tivraui::Image* splash = context.create_element<tivraui::Image>(background, std::string_view(splash_texture_name));
        splash->set_position(tivraui::Position::Absolute);
        splash->set_top(0, tivraui::Unit::Dp);
        splash->set_left(0, tivraui::Unit::Dp);
        // Fills the background's full height from its top-left corner and leaves the width to the
        // element.
        splash->set_height(100, tivraui::Unit::Percent);
        splash->set_width_auto();
    }
    launcher->remove_default_title();
    // The two labels sit 200 and 300 dp from the top at sizes 140 and 72 dp.
    place_title(context.create_element<tivraui::Label>(background, "TESSARK", tivraui::LabelStyle::Small), 200, 140);
    place_title(context.create_element<tivraui::Label>(background, "TIVRAD", tivraui::LabelStyle::Normal), 300, 72);
}

} // namespace tivra
