// The draw-call library panel driven through a UI context of its own: clicks on its buttons,
// files chosen by a stand-in chooser, the library saved and loaded back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <imgui.h>
#include <imgui_internal.h>

#include "lumira/inspector/file_dialog.h"
#include "lumira/inspector/preset_library_inspector.h"
#include "ui_test_fixture.h"

namespace Lumira {
namespace {

namespace fs = std::filesystem;

// Hands out one path per dialog and remembers which kind of dialog asked.
class ScriptedChooser final : public FileChooser {
public:
    ScriptedChooser(fs::path path, std::vector<Kind> *kinds) : path(std::move(path)), kinds(kinds) {}
    fs::path choose(Kind kind, const FileDialogFilterList &filters) override {
        kinds->push_back(kind);
        EXPECT_EQ(filters.size(), 1u);
        EXPECT_EQ(filters.front().extensions, "json");
        return path;
    }

private:
    fs::path path;
    std::vector<Kind> *kinds;
};

std::string readFile(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

class PresetPanel : public UiTestFixture {
protected:
    void TearDown() override {
        UiTestFixture::TearDown();
        FileDialog::setChooser(nullptr);
    }

    // One UI frame with the panel in a window filling the display; returns the rectangle of
    // the panel's last item, the "Save library" button when no popup is open.
    ImRect frame(ImVec2 mouse, bool down) {
        ImGuiIO &io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 240));
        ImGui::Begin("Draw call library");
        panel.inspect(library);
        const ImRect last(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::End();
        ImGui::Render();
        return last;
    }

    void click(ImVec2 point) {
        frame(point, true);
        frame(point, false);
    }

    PresetDrawCallLibrary library;
    PresetDrawCallInspector panel;
};

TEST_F(PresetPanel, SaveAndLoadButtonsRoundTripTheLibraryByteForByte) {
    PresetDrawCall preset;
    preset.key.tmemHashes[0] = 0x1234;
    preset.key.combineL = 0xFC121824;
    preset.mask.attribute = MatchAttribute::Texture | MatchAttribute::Combine;
    preset.materialPresetName = "glow";
    library.presetMap["first"] = preset;
    preset.enabled = false;
    library.presetMap["second"] = preset;
    const std::string document = library.writeDocument();

    const fs::path path = folder / "draw calls.json";
    std::vector<FileChooser::Kind> kinds;
    FileDialog::setChooser(std::make_unique<ScriptedChooser>(path, &kinds));
    const ImRect save = frame(ImVec2(-1, -1), false);
    const ImVec2 saveCentre((save.Min.x + save.Max.x) / 2, (save.Min.y + save.Max.y) / 2);
    // "Load library" sits just left of "Save library" on the same row.
    const ImVec2 loadPoint(save.Min.x - ImGui::GetStyle().ItemSpacing.x - 8, saveCentre.y);

    click(saveCentre);
    ASSERT_EQ(kinds, std::vector<FileChooser::Kind>{FileChooser::Kind::Save});
    EXPECT_EQ(readFile(path), document);

    library.presetMap.clear();
    library.findMaterials(preset.key, {});
    click(loadPoint);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1], FileChooser::Kind::Open);
    EXPECT_EQ(library.writeDocument(), document);
    // A loaded library drops the match cache built from the old presets.
    EXPECT_TRUE(library.callEvaluatedMap.empty());
}

TEST_F(PresetPanel, CancelledOrBrokenLoadsKeepTheLibrary) {
    library.presetMap["kept"] = PresetDrawCall();
    const std::string document = library.writeDocument();
    const fs::path broken = folder / "broken.json";
    std::ofstream(broken) << "{\"presets\": [";
    std::vector<FileChooser::Kind> kinds;
    const ImRect save = frame(ImVec2(-1, -1), false);
    const ImVec2 loadPoint(save.Min.x - ImGui::GetStyle().ItemSpacing.x - 8, (save.Min.y + save.Max.y) / 2);

    for (const fs::path &chosen : {fs::path(), broken}) {
        FileDialog::setChooser(std::make_unique<ScriptedChooser>(chosen, &kinds));
        click(loadPoint);
        EXPECT_EQ(library.writeDocument(), document) << chosen;
    }
    EXPECT_EQ(kinds.size(), 2u);
}

TEST_F(PresetPanel, PresetRequestedFromADrawCallMatchesThatDrawCall) {
    DrawCallKey key;
    key.tmemHashes = {0, 0xABCD};
    key.combineL = 0x11;
    key.combineH = 0x22;
    key.otherModeL = 0x33;
    key.otherModeH = 0x44;
    key.geometryMode = 0x55;
    frame(ImVec2(-1, -1), false);
    panel.requestPresetFromDrawCall(key);
    // A popup sizes itself and moves to the centre over its first frames.
    for (int i = 0; i < 3; i++) {
        frame(ImVec2(-1, -1), false);
    }
    ImGuiWindow *popup = ImGui::FindWindowByName(panel.namePopupId);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Active);
    std::snprintf(panel.nameBuffer, sizeof(panel.nameBuffer), "picked");
    // "OK" is the first item on the line under the name field.
    const ImGuiStyle &style = ImGui::GetStyle();
    const ImVec2 okPoint(popup->DC.CursorStartPos.x + 8,
                         popup->DC.CursorStartPos.y + ImGui::GetFrameHeight() + style.ItemSpacing.y + 4);
    click(okPoint);

    ASSERT_EQ(library.presetMap.size(), 1u);
    const PresetDrawCall &made = library.presetMap.at("picked");
    EXPECT_TRUE(made.matches(key));
    EXPECT_EQ(made.key.hash(), key.hash());
    // The template's key is spent once the preset is made; its mask stays.
    EXPECT_EQ(panel.newPresetTemplate.key.hash(), DrawCallKey().hash());
    EXPECT_EQ(panel.newPresetTemplate.mask.attribute, ~uint64_t(0));
}

} // namespace
} // namespace Lumira
