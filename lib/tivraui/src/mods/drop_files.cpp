/*
 * Handles files dropped onto the window. Unless a game has started, it shows the mods page and
 * stages every dropped file under a progress prompt. It then reports errors and cancels, installs
 * at once, or asks before overwriting installed mods. The mods page supplies hooks, stored under a
 * mutex; each use takes a copy first, so the callbacks run without the lock held.
 */
#include "tivraui/drop_files.h"

#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivraui/context.h"
#include "tivraui/mod_installer.h"
#include "tivraui/prompt.h"
#include "tivraui/ui_state.h"

#include <memory>
#include <mutex>
#include <string>

namespace tivraui {

namespace fs = std::filesystem;

namespace {

std::mutex hooks_mutex;
ModsPageHooks page_hooks;

ModsPageHooks current_hooks() {
    std::lock_guard lock(hooks_mutex);
    return page_hooks;
}

// Lines are joined with newlines and no trailing one; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += text.empty() ? line : "\n" + line;
    }
    return text;
}

void show_errors(const std::vector<std::string>& messages) {
    open_info_prompt("Error Installing Mods", joined(messages), "OK", nullptr, ButtonStyle::Tertiary);
}

// Finishes the installation; a failed move is shown, with the installed files as they were.
void finish_and_refresh(const ModInstallation& installation) {
    std::vector<std::string> errors;
    finish_mod_installation(installation, errors);
    if (!errors.empty()) {
        show_errors(errors);
    }
    // The caller's context is closed while the mod list refreshes and is reopened afterwards.
    const ContextId open = try_close_current_context();
    if (const ModsPageHooks hooks = current_hooks(); hooks.update_mod_list) {
        hooks.update_mod_list(true);
    }
    if (open != kNullContext) {
        open.open();
    }
}

// One line per staged mod that replaces something installed; empty when none does.
std::vector<std::string> replacement_lines(const ModInstallation& installation) {
    std::vector<std::string> lines;
    for (const StagedMod& mod : installation.staged) {
        if (!mod.target_exists) {
            continue;
        }
        // A replaced file whose mod cannot be identified is listed as "?" with a zero version.
        std::string old_name = "?";
        tivra::Version old_version{0, 0, 0, {}};
        const std::string old_id = tivra::mods::get_mod_id_from_filename(mod.target.filename());
        if (!old_id.empty()) {
            if (const std::optional<tivra::mods::ModDetails> details = tivra::mods::get_details_for_mod(old_id)) {
                old_name = details->display_name;
                old_version = details->version;
            }
        }
        // If the display name is the same, the line reads "Name (old -> new)"; otherwise it names
        // both mods, each with its version.
        if (old_name == mod.display_name) {
            lines.push_back(old_name + " (" + old_version.to_string() + " -> " + mod.version.to_string() + ")");
        } else {
            lines.push_back(old_name + " (" + old_version.to_string() + ") -> " + mod.display_name + " (" +
                            mod.version.to_string() + ")");
        }
    }
    return lines;
}

} // namespace

void set_mods_page_hooks(ModsPageHooks hooks) {
    std::lock_guard lock(hooks_mutex);
    page_hooks = std::move(hooks);
}

void install_dropped_files(const std::vector<fs::path>& paths) {
    if (tivra::is_game_started()) {
        return;
    }
    if (const ModsPageHooks hooks = current_hooks(); hooks.show_mods_page) {
        hide_all_contexts();
        hooks.show_mods_page();
    }
    open_notification_prompt("Installing Mods", "Please Wait");
    // The installation is shared so that the prompt's callbacks keep it alive after this function
    // returns.
    auto installation = std::make_shared<ModInstallation>();
    start_mod_installation(
        paths,
        [](const fs::path& path, size_t index, size_t count) {
            // index is zero-based, so the second of five files shows "(2 of 5)".
            open_notification_prompt("Installing Mods", "Please Wait\n" + path.filename().string() + " (" +
                                                            std::to_string(index + 1) + " of " +
                                                            std::to_string(count) + ")");
        },
        *installation);
    close_prompt();

    std::vector<std::string> ignored;
    // Any message fails the whole drop. Files that staged successfully are removed too, and errors
    // from the cancel are not shown.
    if (!installation->messages.empty()) {
        show_errors(installation->messages);
        cancel_mod_installation(*installation, ignored);
        return;
    }
    const std::vector<std::string> lines = replacement_lines(*installation);
    if (lines.empty()) {
        finish_and_refresh(*installation);
        return;
    }
    open_choice_prompt(
        "Overwrite Mods?", joined(lines), "Overwrite", "Cancel",
        [installation] {
            // The loaded mods are closed before any file is replaced.
            tivra::mods::close_mods();
            finish_and_refresh(*installation);
        },
        [installation] {
            std::vector<std::string> errors;
            cancel_mod_installation(*installation, errors);
        },
        ButtonStyle::Success, ButtonStyle::Danger, 1);
}

} // namespace tivraui
