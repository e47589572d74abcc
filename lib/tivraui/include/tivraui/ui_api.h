// The UI natives that mods import by name: contexts, elements, styles, inputs, callbacks,
// navigation and images, each with the translated-function signature.
#pragma once

#include <cstdint>
#include <string>

namespace tivraui {

// Registers every UI native, the image natives last. Once, on the start-up thread, before
// any mod is loaded.
void register_ui_exports();
void register_image_exports();

// The name under which the UI library knows the texture of a mod's texture id.
std::string get_mod_texture_name(uint32_t texture_id);

} // namespace tivraui
