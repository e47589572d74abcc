// The debugger's view of the last workload: a right click lists the draw calls under the
// point, nearest first, in a popup; hovering an entry tints that draw call in the next
// frames, clicking it selects it for the "Debugger" tab, which can start a draw-call preset
// that matches it. Runs on the renderer state's thread inside the inspector's UI frame.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumira/frame/draw_presets.h"
#include "lumira/inspector/preset_library_inspector.h"
#include "lumira/inspector/texture_dump.h"
#include "lumira/tmem/tile.h"

namespace Lumira {

class DebuggerInspector {
public:
    // A texture tile of a draw call: the hash of what it samples and how it reads TMEM.
    struct TileRecord {
        uint64_t hash = 0;
        TexelTile tile;
    };

    // What picking, the popup and the tab need of one draw call, kept from the last workload.
    struct CallRecord {
        DrawCallLocation location;
        ProjectionType projectionType = ProjectionType(0);
        FixedRect rect;
        // Screen-space corners (pixels, depth) of the call's triangles.
        std::vector<std::array<float3, 3>> triangles;
        DrawCallKey key;
        std::vector<TileRecord> tiles;
    };

    // A texture as the workloads brought it: the TMEM image it was decoded from.
    struct KeptTexture {
        TMEM tmem{};
        uint32_t width = 0;
        uint32_t height = 0;
    };

    // Files chosen in the dump dialogs, carried out by the tile whose hash they name.
    struct FileDialogResults {
        std::mutex mutex;
        std::filesystem::path dumpPngPath;
        std::filesystem::path dumpTmemPath;
        uint64_t dumpHash = 0;
    };

    // How many textures stay kept for dumps, the oldest going first.
    static constexpr size_t MaxKeptTextures = 512;

    DebuggerInspector();

    // The colour a hovered entry tints its draw call with.
    static constexpr std::array<float, 4> HighlightColor = {1.0f, 0.0f, 1.0f, 0.5f};

    // Keeps what picking needs of a workload before the workload queue takes it.
    void capture(const Workload &workload);
    // Lists the draw calls covering the point (native pixels), nearest first, and opens
    // the popup; a point covered by none changes nothing.
    void pickDrawCalls(float x, float y);
    // Draws the popup; returns whether a selection asks for the "Debugger" tab.
    bool inspectCallIndicesPopup(DrawPresets &presets);
    // The "Debugger" tab: the selected draw call and a button that starts a preset for it.
    void inspect(PresetDrawCallInspector &drawCallInspector);

    static std::string callLabel(const CallRecord &record);
    const CallRecord *findCall(const DrawCallLocation &location) const;
    // The tile decoded from the kept TMEM image as a PNG file, or the image itself; false
    // when the texture is no longer kept or the file cannot be written.
    bool dumpPng(const TileRecord &tile, const std::filesystem::path &path) const;
    bool dumpTmem(uint64_t hash, const std::filesystem::path &path) const;

    std::vector<CallRecord> calls;
    std::vector<DrawCallLocation> popupCallIndices;
    std::optional<DrawCallLocation> selectedCall;
    std::optional<DrawCallLocation> hoveredCall;
    bool focusSelectedCall = false;
    std::unordered_map<uint64_t, KeptTexture> keptTextures;
    std::deque<uint64_t> keptOrder;
    std::shared_ptr<FileDialogResults> fileDialogResults;

private:
    void inspectTile(size_t index, const TileRecord &tile);
};

} // namespace Lumira
