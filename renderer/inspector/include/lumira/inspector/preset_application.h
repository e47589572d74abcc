// Applying presets while a frame's draw calls are set up: the match key of a draw call,
// the materials its matching presets choose, and the lights they and the enabled lights
// presets add to the workload. Runs on the renderer's action thread with the libraries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumira/inspector/preset_library.h"
#include "lumira/workload/draw_call.h"

namespace Lumira {

// A workload tile record as far as the match key needs it.
struct TileHash {
    uint64_t tmemHash = 0;     // 0: none
    bool fromFramebuffer = false; // the tile samples a framebuffer; no TMEM hash
};

// The key of a draw call: the TMEM hashes of its tiles in the workload's tile list (0 for
// none or a framebuffer tile), its combiner, other-mode and geometry-mode words.
DrawCallKey makeDrawCallKey(const DrawCall &drawCall, uint32_t geometryMode, std::span<const TileHash> workloadTiles);

// What presets read of one draw call besides its key.
struct PresetDrawContext {
    DrawCallKey key;
    float3 translation{}; // elements 12-14 of the draw call's world matrix
    float4 primColor{};
    float4 envColor{};
};

// What presets change of one draw call.
struct PresetDrawResult {
    MaterialDescription material;
    bool interpolationEnabled = true;
};

// The enabled lights of every enabled lights preset, in name order, unchanged.
void appendEnabledLights(const PresetLightsLibrary &lightsLibrary, std::vector<LightDescription> &lights);

// Applies one material: its enabled fields, its interpolation flag, and the enabled lights
// of its lights preset placed, scaled and tinted for the draw call.
void applyMaterial(const PresetMaterial &material, const PresetLightsLibrary &lightsLibrary,
                   const PresetDrawContext &draw, PresetDrawResult &result, std::vector<LightDescription> &lights);

// The whole per-draw step: starts from the renderer's default material, then applies every
// material the draw-call presets choose for the key, in order.
PresetDrawResult applyPresets(PresetDrawCallLibrary &drawCalls, const PresetMaterialLibrary &materials,
                              const PresetLightsLibrary &lightsLibrary, const PresetDrawContext &draw,
                              const MaterialDescription &defaultMaterial, std::vector<LightDescription> &lights);

// The colour a light's gizmo is drawn in: its diffuse colour at unit length, alpha 1; white
// when the colour has no direction (black, or not finite).
float4 lightGizmoColor(const LightDescription &light);

} // namespace Lumira
