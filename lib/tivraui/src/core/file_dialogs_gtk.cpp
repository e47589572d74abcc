#include <gtk/gtk.h>

#include "tivraui/program_config.h"

namespace tivraui {

namespace {

class GtkFileDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> open_file() override
    {
        std::vector<std::filesystem::path> files = run(false);
        if (files.empty())
            return std::nullopt;
        return files.front();
    }

    std::vector<std::filesystem::path> open_files() override { return run(true); }

private:
    // Runs a modal chooser and drains GTK's queue afterwards so the window really closes.
    static std::vector<std::filesystem::path> run(bool multiple)
    {
        std::vector<std::filesystem::path> result;
        if (!gtk_init_check(nullptr, nullptr))
            return result;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(multiple ? "Open Files" : "Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
            "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
            for (GSList* n = names; n; n = n->next) {
                if (n->data)
                    result.emplace_back(static_cast<const char*>(n->data));
                g_free(n->data);
            }
            g_slist_free(names);
        }
        gtk_widget_destroy(dialog);
        while (gtk_events_pending())
            gtk_main_iteration();
        return result;
    }
};

} // namespace

std::unique_ptr<FileDialogs> make_gtk_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

} // namespace tivraui
