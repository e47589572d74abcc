/*
 * Opens a GTK file dialog for one call and turns its result into paths. run_file_chooser
 * initialises GTK, builds the dialog with an action and button label chosen from the kind, and
 * adds one filter per FileType. It runs the dialog modally and, on accept, copies and frees GTK's
 * list of file names. The dialog is destroyed and pending events are processed before returning.
 */
#include "platform/file_chooser.h"

#include <sstream>

#include <gtk/gtk.h>

namespace platform {

namespace {

const char* title_of(FileChooserKind kind)
{
    switch (kind) {
    case FileChooserKind::Open: return "Open File";
    case FileChooserKind::OpenMany: return "Open Files";
    case FileChooserKind::Save: return "Save File";
    case FileChooserKind::Folder: return "Choose Folder";
    }
    // Reached only for a value outside the enum.
    return "";
}

void add_types(GtkFileChooser* chooser, const std::vector<FileType>& types)
{
    for (const FileType& type : types) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.name.c_str());
        std::stringstream list(type.extensions);
        std::string extension;
        // Each comma-separated item becomes one pattern in the same filter: "dds,png" adds "*.dds"
        // and "*.png".
        while (std::getline(list, extension, ','))
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

} // namespace

std::vector<std::filesystem::path> run_file_chooser(FileChooserKind kind, const std::vector<FileType>& types)
{
    std::vector<std::filesystem::path> chosen;
    // False when no display can be opened; the empty result then reads the same as a cancel.
    if (!gtk_init_check(nullptr, nullptr))
        return chosen;
    const GtkFileChooserAction action = kind == FileChooserKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
        : kind == FileChooserKind::Folder                             ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title_of(kind), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
        kind == FileChooserKind::Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, kind == FileChooserKind::OpenMany);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_types(chooser, types);
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* n = names; n; n = n->next) {
            if (n->data)
                chosen.emplace_back(static_cast<const char*>(n->data));
            // Each name is a GTK-allocated string owned by the caller, so it is freed whether or
            // not it was copied.
            g_free(n->data);
        }
        g_slist_free(names);
    }
    gtk_widget_destroy(dialog);
    // Drains GTK's queue so that the dialog's window really closes.
    while (gtk_events_pending())
        gtk_main_iteration();
    return chosen;
}

} // namespace platform
