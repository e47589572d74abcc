// The debugger's view of the last workload: a right click lists the draw calls under the
// point, nearest first, in a popup; hovering an entry tints that draw call in the next
// frames, clicking it selects it for the "Debugger" tab, which can start a draw-call preset
// that matches it. Runs on the renderer state's thread inside the inspector's UI frame.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lumira/frame/draw_presets.h"
#include "lumira/inspector/preset_library_inspector.h"

namespace Lumira {

class DebuggerInspector {
public:
    // What picking and the popup need of one draw call, kept from the last workload.
    struct CallRecord {
        DrawCallLocation location;
        ProjectionType projectionType = ProjectionType(0);
        FixedRect rect;
        // Screen-space corners (pixels, depth) of the call's triangles.
        std::vector<std::array<float3, 3>> triangles;
        DrawCallKey key;
    };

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

    std::vector<CallRecord> calls;
    std::vector<DrawCallLocation> popupCallIndices;
    std::optional<DrawCallLocation> selectedCall;
    std::optional<DrawCallLocation> hoveredCall;
    bool focusSelectedCall = false;
};

} // namespace Lumira
