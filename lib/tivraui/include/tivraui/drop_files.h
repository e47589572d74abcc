// Files dropped on the program's window, and those chosen with the mods menu's install
// dialog, offered to the mod installer: progress and errors in the prompt, and a question
// before installed mods are replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace tivraui {

// What the settings and the mods menu do around an installation; either may be empty until
// they exist. The mods page is shown before the first prompt; after an installation the mods
// list is rebuilt (with a rescan of the folder when the argument is true).
struct ModsPageHooks {
    std::function<void()> show_mods_page;
    std::function<void(bool rescan)> update_mod_list;
};
void set_mods_page_hooks(ModsPageHooks hooks);

// Runs the installation on the calling thread and returns with its outcome's prompt open;
// the prompt's buttons finish it. Nothing happens while a game runs.
void install_dropped_files(const std::vector<std::filesystem::path>& paths);

// What files dropped on the window do (input hands them to drop_files): the program sets the
// installer; without a handler the settings open on the mods tab.
using DropFilesHandler = std::function<void(const std::vector<std::filesystem::path>&)>;
void set_drop_files_handler(DropFilesHandler handler);
void drop_files(const std::vector<std::filesystem::path>& paths);

} // namespace tivraui
