// What the display-list benchmarks share: emulated memory with a made-up F3DEX2-family
// microcode that the returned database knows, and a frame output that drops every frame.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <vector>

#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/state.h"

namespace Lumira::bench {

constexpr uint32_t TextAddress = 0x1000;
constexpr uint32_t DataAddress = 0x3000;
inline const GBIInfo BenchMicrocode{"F3DEX2 bench build", GBIId::F3DEX2, {}, 0};

inline GBIDatabase prepareMicrocode(std::vector<uint8_t> &rdram) {
    for (uint32_t i = 0; i < 0x800; i++) {
        rdram[TextAddress + i] = uint8_t(i * 7 + 3);
        rdram[DataAddress + i] = uint8_t(i * 13 + 1);
    }
    GBIDatabase database;
    database.text.push_back({0x800, XXH3_64bits(&rdram[TextAddress], 0x800), {&BenchMicrocode}});
    database.data.push_back({0x800, XXH3_64bits(&rdram[DataAddress], 0x800), {&BenchMicrocode}});
    return database;
}

class DiscardingOutput final : public FrameOutput {
public:
    Workload &writeWorkload() override { return workload; }
    bool publishWorkload() override { return true; }
    void publishScreen(const VI &, uint64_t, uint64_t) override {}
    Workload workload;
};

} // namespace Lumira::bench
