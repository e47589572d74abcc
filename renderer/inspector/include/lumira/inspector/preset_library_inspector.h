// The panels of the preset libraries: a list with an on/off box, selection, rename and
// delete per preset, and below it "New preset", "Load library" and "Save library" with the
// name popup. Drawn with Dear ImGui inside a window the host began.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "lumira/inspector/preset_library.h"

namespace Lumira {

template <typename Preset, typename Library>
class PresetLibraryInspector {
public:
    // Paths the dialogs chose, waiting for the next inspectBottom.
    struct FileDialogResults {
        std::recursive_mutex mutex;
        std::filesystem::path loadPath;
        std::filesystem::path savePath;
    };

    PresetLibraryInspector();

    // The buttons under the list, the chosen files and the name popup; true when the
    // library changed (or was loaded or saved) in this call.
    bool inspectBottom(Library &library, const Preset &templatePreset);
    // The Rename and Delete buttons of one row and its delete popup; true when Rename was
    // clicked or a deletion confirmed.
    bool inspectRowActions(const std::string &name);
    // The plain list of a kind that needs nothing else.
    void inspectList(Library &library, const char *childId);

    char namePopupId[32] = "New preset name";
    char deletePopupId[32] = "Delete preset";
    std::string selectedPresetName;
    std::string pendingDeleteName;
    char nameBuffer[256] = {};
    bool renameRequested = false;
    std::shared_ptr<FileDialogResults> fileDialogResults;
};

class PresetDrawCallInspector : public PresetLibraryInspector<PresetDrawCall, PresetDrawCallLibrary> {
public:
    void inspect(PresetDrawCallLibrary &library);
    // Makes the next inspect ask for the name of a new preset that matches this key exactly.
    void requestPresetFromDrawCall(const DrawCallKey &key);

    char windowName[32] = "Draw call library";
    PresetDrawCall newPresetTemplate;
    bool openNamePopupRequested = false;
    bool scrollToSelected = false;
};

class PresetMaterialInspector : public PresetLibraryInspector<PresetMaterial, PresetMaterialLibrary> {
public:
    void inspect(PresetMaterialLibrary &library);
};

class PresetLightsInspector : public PresetLibraryInspector<PresetLights, PresetLightsLibrary> {
public:
    void inspect(PresetLightsLibrary &library);
};

class PresetSceneInspector : public PresetLibraryInspector<PresetScene, PresetSceneLibrary> {
public:
    void inspect(PresetSceneLibrary &library);
};

extern template class PresetLibraryInspector<PresetDrawCall, PresetDrawCallLibrary>;
extern template class PresetLibraryInspector<PresetMaterial, PresetMaterialLibrary>;
extern template class PresetLibraryInspector<PresetLights, PresetLightsLibrary>;
extern template class PresetLibraryInspector<PresetScene, PresetSceneLibrary>;

} // namespace Lumira
