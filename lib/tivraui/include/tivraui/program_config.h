// Process-wide services of the UI: the program's name and id, its folders, native file dialogs and the
// error message box. Dialogs and the message box go through interfaces that tests replace.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tivraui {

namespace programconfig {
void set_program_name(const std::string& name);
void set_program_id(const std::string& id);
// Both throw std::runtime_error while unset.
const std::string& get_program_name();
const std::string& get_program_id();
} // namespace programconfig

// The folder for user data: the working folder when "portable.txt" exists there, else
// $XDG_DATA_HOME/<program id> or ~/.local/share/<program id>; empty when neither can be found.
std::filesystem::path get_app_folder_path();
std::filesystem::path get_program_path();
std::filesystem::path get_asset_path(const char* name);

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file, or nullopt when cancelled or failed.
    virtual std::optional<std::filesystem::path> open_file() = 0;
    // The chosen files in the dialog's order; empty when cancelled or failed.
    virtual std::vector<std::filesystem::path> open_files() = 0;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show_error(const std::string& title, const std::string& message) = 0;
};

// GTK3 file choosers and SDL's message box.
std::unique_ptr<FileDialogs> make_gtk_file_dialogs();
std::unique_ptr<MessageBoxes> make_sdl_message_boxes();
// Replaces the implementation in use (tests pass a fake); null restores the default.
void set_file_dialogs(std::unique_ptr<FileDialogs> dialogs);
void set_message_boxes(std::unique_ptr<MessageBoxes> boxes);

// Blocks while the dialog is open, then calls the callback once.
void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback);
void open_file_dialog_multiple(std::function<void(bool success, const std::vector<std::filesystem::path>& paths)> callback);
// Shows an error box titled with the program name, then prints "[ERROR] <message>".
void message_box(const char* message);

} // namespace tivraui
