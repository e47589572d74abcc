// Texture packs switched on and off by the mod system and the mod menus: actions travel
// from any thread through one lock-free queue to the graphics thread, which applies them
// before each display list and works out the packs' layer order.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "lumira/textures/replacement_packs.h"
#include "tivra/config/option_types.hpp"

namespace tivra::mods {
class ModRegistry;
struct ModManifest;
} // namespace tivra::mods

namespace tivraui::renderer {

struct TexturePackEnableAction {
    std::string mod_id;
    // The mod's folder or archive, which is the pack.
    std::filesystem::path path;
};
struct TexturePackDisableAction {
    std::string mod_id;
};
// The mod's own option switched its pack back on or off.
struct TexturePackSecondaryEnableAction {
    std::string mod_id;
};
struct TexturePackSecondaryDisableAction {
    std::string mod_id;
};
// Reload the packs as they are.
struct TexturePackUpdateAction {};

using TexturePackAction = std::variant<TexturePackEnableAction, TexturePackDisableAction,
                                       TexturePackSecondaryEnableAction, TexturePackSecondaryDisableAction,
                                       TexturePackUpdateAction>;

// The id of the mod option that switches the mod's own texture pack.
inline constexpr const char *texture_pack_enable_option_id = "_tivra_texture_pack_enabled";

void trigger_texture_pack_update();
void disable_texture_pack(const std::string &mod_id);
void secondary_enable_texture_pack(const std::string &mod_id);
void secondary_disable_texture_pack(const std::string &mod_id);
// Enables the mod's pack; when the mod's configuration schema has the special option in a
// usable shape, its current value decides the pack's secondary state.
void enable_texture_pack(const tivra::mods::ModRegistry &registry, const tivra::mods::ModManifest &manifest);

using ErrorReporter = std::function<void(const std::string &)>;
// Whether the option is the special one with a usable shape: a bool, or an enumeration of
// exactly two values. With a reporter, a wrong shape is explained to the user.
bool is_texture_pack_enable_option(const tivra::config::ConfigOption &option, const ErrorReporter &report = {});

// The graphics thread's view of the packs.
class TexturePackSet {
public:
    // Applies every queued action; false when there was none.
    bool apply_queued_actions();
    void apply(const TexturePackAction &action);
    // Enabled packs not switched off by their own option, in byte-wise order of mod id:
    // the layer order of their replacements.
    std::vector<std::string> layer_order() const;
    // The same packs as the texture cache loads them.
    std::vector<Lumira::ReplacementDirectory> layer_directories() const;

private:
    std::unordered_map<std::string, std::filesystem::path> enabled;
    std::unordered_set<std::string> secondary_disabled;
};

} // namespace tivraui::renderer
