#include "lumira/inspector/file_dialog.h"

#include <mutex>
#include <sstream>

#include <gtk/gtk.h>

#include "lumira/frame/developer_inspector.h"

namespace Lumira {

namespace {

class GtkChooser final : public FileChooser {
public:
    std::filesystem::path choose(Kind kind, const FileDialogFilterList &filters) override {
        if (!gtk_init_check(nullptr, nullptr)) {
            return {};
        }
        const GtkFileChooserAction action = kind == Kind::Open   ? GTK_FILE_CHOOSER_ACTION_OPEN
                                            : kind == Kind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                                 : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        const char *accept = kind == Kind::Save ? "_Save" : "_Open";
        GtkWidget *dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                        GTK_RESPONSE_ACCEPT, nullptr);
        ::GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        for (const FileDialogFilter &filter : filters) {
            GtkFileFilter *gtkFilter = gtk_file_filter_new();
            gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
            std::stringstream extensions(filter.spec);
            std::string extension;
            while (std::getline(extensions, extension, ',')) {
                gtk_file_filter_add_pattern(gtkFilter, ("*." + extension).c_str());
            }
            gtk_file_chooser_add_filter(chooser, gtkFilter);
        }
        std::filesystem::path chosen;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            if (char *name = gtk_file_chooser_get_filename(chooser)) {
                chosen = name;
                g_free(name);
            }
        }
        gtk_widget_destroy(dialog);
        // Drains GTK's queue so that the dialog's window really closes.
        while (gtk_events_pending()) {
            gtk_main_iteration();
        }
        return chosen;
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
