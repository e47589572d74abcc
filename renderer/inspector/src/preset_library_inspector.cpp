/*
 * Edits a name-keyed map of presets with ImGui. Each row has an enable checkbox, a selectable name
 * and Rename/Delete buttons, and a bar below the list has New preset, Load library and Save
 * library plus one name popup used for both creating and renaming. Row buttons only record
 * requests (a rename flag, a pending delete name), and inspectBottom applies them after the list
 * loop has finished walking the map. File dialog callbacks store chosen paths in a shared,
 * mutex-guarded results object, which inspectBottom reads and clears on a later frame.
 */
#include "lumira/inspector/preset_library_inspector.h"

#include <cstring>

#include <imgui.h>

#include "lumira/inspector/file_dialog.h"

namespace Lumira {

namespace {

// Room the row's two buttons take at the right of the list.
constexpr float RowActionsWidth = 130.0f;
const FileDialogFilterList JsonFilters = {{"JSON", "json"}};

} // namespace

// The results object is shared so each dialog callback keeps its own reference to it, even if the
// dialog finishes after this inspector is gone.
template <typename Preset, typename Library>
PresetLibraryInspector<Preset, Library>::PresetLibraryInspector()
    : fileDialogResults(std::make_shared<FileDialogResults>()) {}

// Returns true when Rename is clicked or a delete is confirmed. It runs inside the row's PushID
// scope, so each row gets its own delete popup ID and that popup's OK refers to the row's name.
template <typename Preset, typename Library>
bool PresetLibraryInspector<Preset, Library>::inspectRowActions(const std::string &name) {
    bool result = false;
    // Offsets the buttons from the window's right edge so they line up on every row, whatever the
    // name's length.
    ImGui::SameLine(ImGui::GetWindowWidth() - RowActionsWidth);
    if (ImGui::Button("Rename##preset")) {
        renameRequested = true;
        selectedPresetName = name;
        // Fills the name popup with the current name; snprintf cuts names longer than the buffer
        // and always ends the text.
        std::snprintf(nameBuffer, sizeof(nameBuffer), "%s", name.c_str());
        result = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Delete##preset")) {
        ImGui::OpenPopup(deletePopupId);
    }
    if (ImGui::BeginPopupModal(deletePopupId, nullptr)) {
        ImGui::Text("Are you sure you want to delete this preset?");
        if (ImGui::Button("OK##deletePopup")) {
            ImGui::CloseCurrentPopup();
            // Only recorded here, because the caller is still iterating presetMap and erasing
            // would invalidate its iterator; inspectBottom does the erase.
            pendingDeleteName = name;
            result = true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel##deletePopup")) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    return result;
}

template <typename Preset, typename Library>
bool PresetLibraryInspector<Preset, Library>::inspectBottom(Library &library, const Preset &templatePreset) {
    std::shared_ptr<FileDialogResults> results = fileDialogResults;
    // Held for the whole body, so a callback cannot set a path between the empty checks and the
    // clears below.
    std::lock_guard lock(results->mutex);
    bool changed = false;
    if (!pendingDeleteName.empty()) {
        library.presetMap.erase(pendingDeleteName);
        // Drops a selection that now names nothing, so the highlight and a later rename don't
        // refer to a removed preset.
        if (selectedPresetName == pendingDeleteName) {
            selectedPresetName.clear();
        }
        pendingDeleteName.clear();
        changed = true;
    }

    ImGui::NewLine();
    const bool newClicked = ImGui::Button("New preset");
    ImGui::SameLine();
    if (ImGui::Button("Load library")) {
        FileDialog::openDialog(JsonFilters, [results](const std::filesystem::path &path) {
            std::lock_guard callbackLock(results->mutex);
            results->loadPath = path;
        });
    }
    ImGui::SameLine();
    if (ImGui::Button("Save library")) {
        FileDialog::saveDialog(JsonFilters, [results](const std::filesystem::path &path) {
            std::lock_guard callbackLock(results->mutex);
            results->savePath = path;
        });
    }
    if (newClicked) {
        ImGui::OpenPopup(namePopupId);
        // An empty selection is what makes the popup's OK insert a new preset instead of renaming
        // one.
        selectedPresetName.clear();
        nameBuffer[0] = '\0';
    }
    // Rename was clicked inside a row's ID scope. Opening the popup here puts it in the same ID
    // scope as the BeginPopupModal below, which a call made from the row would not.
    if (renameRequested) {
        ImGui::OpenPopup(namePopupId);
        renameRequested = false;
    }
    // A failed load keeps the library as it was; the loader says why.
    if (!results->loadPath.empty()) {
        library.load(results->loadPath);
        results->loadPath.clear();
        changed = true;
    }
    if (!results->savePath.empty()) {
        library.save(results->savePath);
        results->savePath.clear();
        changed = true;
    }

    if (ImGui::BeginPopupModal(namePopupId, nullptr)) {
        ImGui::InputText("##newPresetName", nameBuffer, sizeof(nameBuffer));
        const std::string newName = nameBuffer;
        const bool empty = newName.empty();
        const bool differs = newName != selectedPresetName;
        // A name only counts as taken when it differs from the selected one. Example: with "Sky"
        // selected and "Sky" typed, differs is false, OK stays enabled and neither branch runs, so
        // the popup just closes.
        const bool used = differs && library.presetMap.contains(newName);
        ImGui::BeginDisabled(empty || used);
        if (ImGui::Button("OK")) {
            if (differs && !selectedPresetName.empty()) {
                // Moving the map node renames in place without copying the preset. If the selected
                // name is gone, node is empty and nothing is inserted.
                auto node = library.presetMap.extract(selectedPresetName);
                if (!node.empty()) {
                    node.key() = newName;
                    library.presetMap.insert(std::move(node));
                }
                selectedPresetName = newName;
                changed = true;
            } else if (selectedPresetName.empty()) {
                // The used check has already ruled out an existing key, so emplace inserts a copy
                // of the template.
                library.presetMap.emplace(newName, templatePreset);
                changed = true;
            }
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) {
            ImGui::CloseCurrentPopup();
        }
        if (empty) {
            ImGui::Text("Please enter a valid name.");
        } else if (used) {
            ImGui::Text("That name is already being used.");
        }
        ImGui::EndPopup();
    }
    return changed;
}

// Shared list for the material, light and scene inspectors. It ignores the change results of the
// row actions and of inspectBottom.
template <typename Preset, typename Library>
void PresetLibraryInspector<Preset, Library>::inspectList(Library &library, const char *childId) {
    // A negative height fills the window except for the bottom 64 pixels, which the button bar
    // uses.
    ImGui::BeginChild(childId, ImVec2(0, -64));
    for (auto &[name, preset] : library.presetMap) {
        ImGui::PushID(name.c_str());
        ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        // AllowItemOverlap lets the buttons on the same line take clicks over the full-width
        // selectable.
        if (ImGui::Selectable(name.c_str(), name == selectedPresetName, ImGuiSelectableFlags_AllowItemOverlap)) {
            selectedPresetName = name;
        }
        inspectRowActions(name);
        ImGui::PopID();
    }
    ImGui::EndChild();
    inspectBottom(library, Preset());
}

// The template's member definitions live in this file, so every preset kind needs an instantiation
// here.
template class PresetLibraryInspector<PresetDrawCall, PresetDrawCallLibrary>;
template class PresetLibraryInspector<PresetMaterial, PresetMaterialLibrary>;
template class PresetLibraryInspector<PresetLights, PresetLightsLibrary>;
template class PresetLibraryInspector<PresetScene, PresetSceneLibrary>;

// Collects changes from checkboxes, row actions and the bottom bar, and clears the library's cache
// when any of them occurred.
void PresetDrawCallInspector::inspect(PresetDrawCallLibrary &library) {
    bool listChanged = false;
    ImGui::BeginChild("##drawCallPresets", ImVec2(0, -64));
    for (auto &[name, preset] : library.presetMap) {
        ImGui::PushID(name.c_str());
        listChanged |= ImGui::Checkbox("##enabled", &preset.enabled);
        ImGui::SameLine();
        const bool selected = name == selectedPresetName;
        if (ImGui::Selectable(name.c_str(), selected, ImGuiSelectableFlags_AllowItemOverlap)) {
            selectedPresetName = name;
        }
        // One-shot scroll that puts the selected row at the top of the list.
        if (selected && scrollToSelected) {
            ImGui::SetScrollHereY(0.0f);
            scrollToSelected = false;
        }
        listChanged |= inspectRowActions(name);
        ImGui::PopID();
    }
    ImGui::EndChild();
    // Set by requestPresetFromDrawCall and handled here, outside the child and row scopes, where
    // inspectBottom's popup lives. Clearing the selection makes OK insert the template.
    if (openNamePopupRequested) {
        ImGui::OpenPopup(namePopupId);
        selectedPresetName.clear();
        nameBuffer[0] = '\0';
        openNamePopupRequested = false;
    }
    const bool bottomChanged = inspectBottom(library, newPresetTemplate);
    if (bottomChanged) {
        // Only the key is reset after any bottom change, so a later plain New does not reuse the
        // picked key; the all-bits mask stays.
        newPresetTemplate.key = DrawCallKey();
    }
    if (bottomChanged || listChanged) {
        library.clearCache();
    }
}

// Seeds the template with the draw call's key and sets every mask bit, so the new preset compares
// every bit of both other modes and the geometry mode and enables all attribute checks. The popup
// opens on the next inspect call, and the window is uncollapsed and focused so it is seen.
void PresetDrawCallInspector::requestPresetFromDrawCall(const DrawCallKey &key) {
    newPresetTemplate.key = key;
    newPresetTemplate.mask.otherModeL = 0xFFFFFFFFu;
    newPresetTemplate.mask.otherModeH = 0xFFFFFFFFu;
    newPresetTemplate.mask.geometryMode = 0xFFFFFFFFu;
    newPresetTemplate.mask.attribute = ~uint64_t(0);
    openNamePopupRequested = true;
    ImGui::SetWindowCollapsed(windowName, false);
    ImGui::SetWindowFocus(windowName);
}

void PresetMaterialInspector::inspect(PresetMaterialLibrary &library) {
    inspectList(library, "##materialPresets");
}

void PresetLightsInspector::inspect(PresetLightsLibrary &library) {
    inspectList(library, "##lightPresets");
}

void PresetSceneInspector::inspect(PresetSceneLibrary &library) {
    inspectList(library, "##scenePresets");
}

} // namespace Lumira
