// The user's preset libraries as the renderer applies them: once per workload, on the
// workload thread, every draw call gets the material its matching draw-call presets choose,
// and the enabled lights presets add their lights. The inspector edits the libraries on the
// renderer state's thread, so both sides hold the mutex.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "lumira/inspector/preset_application.h"
#include "lumira/workload/workload.h"

namespace Lumira {

// Where a draw call sits in a workload: pair, projection and call index within it.
struct DrawCallLocation {
    uint32_t pair = 0;
    uint32_t projection = 0;
    uint32_t call = 0;
    bool operator==(const DrawCallLocation &) const = default;
};

struct DrawPresets {
    std::mutex mutex;
    PresetDrawCallLibrary drawCalls;
    PresetMaterialLibrary materials;
    PresetLightsLibrary lights;
    PresetSceneLibrary scenes;
    MaterialDescription defaultMaterial;
    // A draw call the inspector tints until it asks for another: handed over under the mutex.
    std::optional<DrawCallLocation> highlightedCall;
    std::array<float, 4> highlightColor{};

    // Applies the presets and the highlight to every draw call of the workload.
    void apply(Workload &workload);
};

// The match key of one draw call of a workload.
DrawCallKey drawCallKeyOf(const DrawCall &drawCall, const DrawData &drawData);

} // namespace Lumira
