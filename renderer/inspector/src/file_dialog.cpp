/*
 * Runs file pickers on the calling thread. Each request takes a global lock, creates the default
 * chooser on first use and flags the dialog as open around the blocking choice. It then hands the
 * chosen path, which is empty when nothing was picked, to the callback after releasing the lock.
 * setChooser can replace the chooser under the same lock.
 */
#include "lumira/inspector/file_dialog.h"

#include <mutex>

#include "lumira/frame/developer_inspector.h"

namespace Lumira {

namespace {

class GtkChooser final : public FileChooser {
public:
    // Returns the first path the platform picker gives back, or an empty path when nothing was
    // chosen.
    std::filesystem::path choose(Kind kind, const FileDialogFilterList &filters) override {
        const platform::FileChooserKind chooserKind = kind == Kind::Open   ? platform::FileChooserKind::Open
                                                      : kind == Kind::Save ? platform::FileChooserKind::Save
                                                                           : platform::FileChooserKind::Folder;
        const std::vector<std::filesystem::path> chosen = platform::run_file_chooser(chooserKind, filters);
        return chosen.empty() ? std::filesystem::path() : chosen.front();
    }
};

std::mutex chooserMutex;
std::unique_ptr<FileChooser> currentChooser;

void run(FileChooser::Kind kind, const FileDialogFilterList &filters, const FileDialogCallback &callback) {
    std::filesystem::path chosen;
    {
        std::lock_guard lock(chooserMutex);
        if (currentChooser == nullptr) {
            currentChooser = makeGtkFileChooser();
        }
        setFileDialogOpen(true);
        chosen = currentChooser->choose(kind, filters);
        setFileDialogOpen(false);
    }
    // The callback runs after the lock is released, so it can open another dialog without blocking
    // on chooserMutex.
    callback(chosen);
}

} // namespace

std::unique_ptr<FileChooser> makeGtkFileChooser() {
    return std::make_unique<GtkChooser>();
}

namespace FileDialog {

void setChooser(std::unique_ptr<FileChooser> chooser) {
    std::lock_guard lock(chooserMutex);
    currentChooser = std::move(chooser);
}

void openDialog(const FileDialogFilterList &filters, const FileDialogCallback &callback) {
    run(FileChooser::Kind::Open, filters, callback);
}

void saveDialog(const FileDialogFilterList &filters, const FileDialogCallback &callback) {
    run(FileChooser::Kind::Save, filters, callback);
}

void pickFolderDialog(const FileDialogCallback &callback) {
    run(FileChooser::Kind::Folder, {}, callback);
}

} // namespace FileDialog

} // namespace Lumira
