// Native file dialogs for the inspector windows: open, save and folder choosers that block
// and then hand the chosen path (empty when cancelled or failed) to a callback, once. The
// chooser behind them is GTK3 by default; tests put a chooser of their own in its place.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_chooser.h"

namespace Lumira {

// One entry of a dialog's type list: the name shown and its comma-separated extensions.
using FileDialogFilter = platform::FileType;

using FileDialogFilterList = std::vector<FileDialogFilter>;
using FileDialogCallback = std::function<void(const std::filesystem::path &path)>;

class FileChooser {
public:
    enum class Kind { Open, Save, Folder };
    virtual ~FileChooser() = default;
    // The chosen path, or an empty one.
    virtual std::filesystem::path choose(Kind kind, const FileDialogFilterList &filters) = 0;
};

std::unique_ptr<FileChooser> makeGtkFileChooser();

namespace FileDialog {

// Replaces the chooser; null restores the GTK one.
void setChooser(std::unique_ptr<FileChooser> chooser);
void openDialog(const FileDialogFilterList &filters, const FileDialogCallback &callback);
void saveDialog(const FileDialogFilterList &filters, const FileDialogCallback &callback);
void pickFolderDialog(const FileDialogCallback &callback);

} // namespace FileDialog

} // namespace Lumira
