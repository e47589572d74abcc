// The program's menus (launcher and settings modal) inside the UI's start-up and draw pass. Off by
// default, so a UI without the program's registrations (tests of the core) shows none of them.
#pragma once

namespace tivraui {

// Before the renderer starts.
void set_menus_enabled(bool enabled);
bool menus_enabled();
// At UI start-up, after the prompt: the launcher, then the settings modal when the settings are loaded.
void init_menus();
// In each draw pass before the shown contexts update: shows the launcher when nothing is shown and no
// game has started, and runs the launcher's update while it is shown.
void update_menus();

} // namespace tivraui
