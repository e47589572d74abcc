/*
 * Applies preset materials and lights to every draw call of a workload while holding the presets'
 * mutex. Enabled preset lights are first gathered afresh into the draw data. Each call then gets a
 * key built from its own words and the hashes of its tile range, together with its prim and env
 * colours and its first world transform's translation. The preset result sets the call's colour
 * mix, and the one highlighted call is overridden with the highlight colour.
 */
#include "lumira/frame/draw_presets.h"

#include <algorithm>

namespace Lumira {

DrawCallKey drawCallKeyOf(const DrawCall &drawCall, const DrawData &drawData) {
    // The words from the call; the hashes straight from its own range of the tile list.
    DrawCallKey key = makeDrawCallKey(drawCall, drawCall.geometryMode, {});
    // Hashes are capped to the number of slots in the key, and the loop stops early if the call's
    // tile range runs past the texture-tile list.
    const size_t count = std::min<size_t>(drawCall.tileCount, key.tmemHashes.size());
    for (size_t i = 0; i < count && drawCall.tileIndex + i < drawData.textureTiles.size(); i++) {
        key.tmemHashes[i] = drawData.textureTiles[drawCall.tileIndex + i].hash;
    }
    return key;
}

void DrawPresets::apply(Workload &workload) {
    std::lock_guard lock(mutex);
    DrawData &drawData = workload.drawData;
    drawData.presetLights.clear();
    appendEnabledLights(lights, drawData.presetLights);
    // Pairs and projections are bounded by both their counts and their vector sizes, so a count
    // larger than the vector is harmless.
    for (uint32_t p = 0; p < workload.fbPairCount && p < workload.fbPairs.size(); p++) {
        FramebufferPair &pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection &projection = pair.projections[j];
            for (uint32_t c = 0; c < projection.drawCalls.size(); c++) {
                DrawCall &call = projection.drawCalls[c];
                PresetDrawContext context;
                context.key = drawCallKeyOf(call, drawData);
                context.primColor = call.primColor;
                context.envColor = call.envColor;
                // Lights of a material sit around the draw's first world transform.
                if (call.minWorldIndex < drawData.worldTransforms.size()) {
                    // Takes x, y and z of row 3 as the translation. A call whose world index is
                    // out of range keeps the context's default translation.
                    const float4 &row = drawData.worldTransforms[call.minWorldIndex].rows[3];
                    context.translation = {row[0], row[1], row[2]};
                }
                const PresetDrawResult result =
                    applyPresets(drawCalls, materials, lights, context, defaultMaterial, drawData.presetLights);
                call.colorMix = result.material.diffuseColorMix;
                if (highlightedCall == DrawCallLocation{p, j, c}) {
                    call.colorMix = highlightColor;
                }
            }
        }
    }
}

} // namespace Lumira
