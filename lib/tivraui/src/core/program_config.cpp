/*
 * Holds the process-wide program name and ID and the platform services the UI uses for file
 * pickers and error boxes. The name and ID are plain globals set once at start-up and read back
 * with a check that throws when unset. The dialog and message-box services are created lazily on
 * first use under one mutex, unless set_file_dialogs or set_message_boxes installed others first.
 * The free functions wrap those services in callback form and resolve the per-user data folder.
 */
#include "tivraui/program_config.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace tivraui {

namespace {

std::string g_program_name;
std::string g_program_id;
std::unique_ptr<FileDialogs> g_file_dialogs;
std::unique_ptr<MessageBoxes> g_message_boxes;
std::mutex g_services_mutex;

FileDialogs& file_dialogs()
{
    std::lock_guard lock(g_services_mutex);
    // The first caller creates the default GTK implementation; later callers get the same object
    // until set_file_dialogs replaces it.
    if (!g_file_dialogs)
        g_file_dialogs = make_gtk_file_dialogs();
    return *g_file_dialogs;
}

MessageBoxes& message_boxes()
{
    std::lock_guard lock(g_services_mutex);
    if (!g_message_boxes)
        g_message_boxes = make_sdl_message_boxes();
    return *g_message_boxes;
}

} // namespace

namespace programconfig {

void set_program_name(const std::string& name) { g_program_name = name; }
void set_program_id(const std::string& id) { g_program_id = id; }

const std::string& get_program_name()
{
    // An empty name counts as unset, so setting an empty string still makes this throw.
    if (g_program_name.empty())
        throw std::runtime_error("Program name has not been set. Run tivraui::programconfig::set_program_name(...) first.");
    return g_program_name;
}

const std::string& get_program_id()
{
    if (g_program_id.empty())
        throw std::runtime_error("Program ID has not been set. Run tivraui::programconfig::set_program_id(...) first.");
    return g_program_id;
}

} // namespace programconfig

std::filesystem::path get_app_folder_path()
{
    // A portable.txt in the working directory keeps the program's data beside it instead of in the
    // user's home.
    if (std::filesystem::exists("portable.txt"))
        return std::filesystem::current_path();
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative one falls through to
    // $HOME/.local/share/<id>, and with neither variable usable the result is an empty path.
    if (data_home && data_home[0] == '/')
        return std::filesystem::path(data_home) / programconfig::get_program_id();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "share" / programconfig::get_program_id();
    return {};
}

std::filesystem::path get_program_path() { return {}; }

std::filesystem::path get_asset_path(const char* name) { return get_program_path() / "assets" / name; }

void set_file_dialogs(std::unique_ptr<FileDialogs> dialogs)
{
    std::lock_guard lock(g_services_mutex);
    g_file_dialogs = std::move(dialogs);
}

void set_message_boxes(std::unique_ptr<MessageBoxes> boxes)
{
    std::lock_guard lock(g_services_mutex);
    g_message_boxes = std::move(boxes);
}

void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback)
{
    const std::optional<std::filesystem::path> chosen = file_dialogs().open_file();
    // A cancelled dialog reports false together with an empty path.
    callback(chosen.has_value(), chosen.value_or(std::filesystem::path()));
}

void open_file_dialog_multiple(std::function<void(bool success, const std::vector<std::filesystem::path>& paths)> callback)
{
    const std::vector<std::filesystem::path> chosen = file_dialogs().open_files();
    // Success here only means at least one file was picked.
    callback(!chosen.empty(), chosen);
}

void message_box(const char* message)
{
    // Throws before showing anything if the program name was never set; the message also goes to
    // stdout and is flushed at once.
    message_boxes().show_error(programconfig::get_program_name(), message);
    std::printf("[ERROR] %s\n", message);
    std::fflush(stdout);
}

} // namespace tivraui
