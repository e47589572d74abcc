// Natives that mods import to read their configuration, their version and paths, to
// switch to a save file of their own and to ask whether a dependency is loaded.
#pragma once

namespace tivra::mods {

// Registers the ten natives; called once at start, before the game thread runs.
void register_config_exports();

} // namespace tivra::mods
