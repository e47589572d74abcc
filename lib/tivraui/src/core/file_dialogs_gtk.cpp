/*
 * Implements FileDialogs with the platform file chooser. The single-file call returns the first
 * chosen path, or nothing when the chooser returns none, and the multi-file call returns the
 * chooser's list as is.
 */
#include "platform/file_chooser.h"
#include "tivraui/program_config.h"

namespace tivraui {

namespace {

class GtkFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> open_file() override
    {
        std::vector<std::filesystem::path> files = platform::run_file_chooser(platform::FileChooserKind::Open);
        if (files.empty())
            return std::nullopt;
        return files.front();
    }

    std::vector<std::filesystem::path> open_files() override
    {
        return platform::run_file_chooser(platform::FileChooserKind::OpenMany);
    }
};

} // namespace

std::unique_ptr<FileDialogs> make_gtk_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

} // namespace tivraui
