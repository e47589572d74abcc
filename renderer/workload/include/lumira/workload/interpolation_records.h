// Records the frame interpolation reads beside the draw data: the draw tiles with the
// texture hash of each, the lights preset format, and the light accumulator each projection
// keeps to estimate one light from the console lights its draw calls used.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lumira/workload/matrix.h"

namespace Lumira {

// A tile descriptor as the GPU reads it: sixteen four-byte members.
struct RDPTile {
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t stride = 0;  // line size times 8
    uint32_t address = 0; // TMEM address times 8
    uint32_t palette = 0;
    uint32_t masks = 0; // wrap size in texels (1 << mask), 0 without a mask
    uint32_t maskt = 0;
    float shifts = 0.0f;
    float shiftt = 0.0f;
    float uls = 0.0f; // quarter texels
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    uint32_t cms = 0; // bit 0 mirror, bit 1 clamp
    uint32_t cmt = 0;
    uint32_t nativeSampler = 0;
};

static_assert(sizeof(RDPTile) == 64);

// The texture a draw tile samples, by the hash of its contents, or the tile copy of a
// framebuffer (copyId not 0) that holds what TMEM loaded from it.
struct TextureTile {
    uint64_t hash = 0;
    uint64_t copyId = 0;
};

// A light of the workload's light list, in the lights preset format (80 bytes).
struct LightDescription {
    float3 position{0.0f, 0.0f, 0.0f};
    float3 direction{0.0f, -10.0f, 0.0f};
    float3 diffuseColor{1.0f, 1.0f, 1.0f};
    float attenuationRadius = 500.0f;
    float pointRadius = 5.0f;
    float spotFalloffCosine = 1.0f;
    float spotMaxCosine = 1.0f;
    float3 specularColor{0.5f, 0.5f, 0.5f};
    float shadowOffset = 5.0f;
    float attenuationExponent = 1.0f;
    float flickerIntensity = 0.0f;
    uint32_t groupBits = 1;

    bool operator==(const LightDescription &) const = default;
};

static_assert(sizeof(LightDescription) == 80);

// Gathers the console lights used under one projection: one entry per distinct direction,
// colours weighted by intensity, and the ambient colours.
class LightAccumulator {
public:
    // A console light record: colour bytes 0-2, point-light byte 3, direction bytes 8-10.
    using ConsoleLight = std::array<uint8_t, 16>;

    struct DirectionalEntry {
        float4 direction{};
        float4 colorSum{};
        float weight = 0.0f;
    };

    void reset();
    // Skips point lights when the microcode lights by points.
    void addDirectionalLight(const ConsoleLight &light, bool pointLightingOn);
    void addAmbientLight(const ConsoleLight &light);
    // The strongest direction's average colour, far away along that direction.
    LightDescription estimateLight(float intensity, float distance) const;

    std::vector<DirectionalEntry> directions;
    std::vector<DirectionalEntry> pointLights;
    float4 ambientSum{};
    uint32_t ambientCount = 0;
};

} // namespace Lumira
