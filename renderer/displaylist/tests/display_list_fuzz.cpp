// Display lists from outside input: the input becomes emulated memory holding a microcode
// the injected database knows, and the walk starts at an address the input names. Every
// read must stay inside the memory, whatever the commands say.
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace {

using namespace Lumira;

constexpr uint32_t MemorySize = 0x4000;
constexpr uint32_t SegmentSize = 0x40;

class NullOutput final : public FrameOutput {
public:
    Workload &writeWorkload() override { return workload; }
    bool publishWorkload() override { return true; }
    void publishScreen(const VI &, uint64_t, uint64_t) override {}
    Workload workload;
};

const GBIInfo FuzzF3DEX2{"F3DEX2 fuzz build", GBIId::F3DEX2, {}, 0};
const GBIInfo FuzzF3D{"F3D fuzz build", GBIId::F3D, {}, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8) {
        return 0;
    }
    // The first word picks the start address and the family; the rest fills memory,
    // repeated so the lists have somewhere to go.
    uint32_t control;
    std::memcpy(&control, data, 4);
    data += 4;
    size -= 4;
    std::vector<uint8_t> memory(MemorySize);
    for (uint32_t i = 0; i < MemorySize; i++) {
        memory[i] = data[i % size];
    }
    // Microcode text at 0, data at the segment after it: hashed from what the input left there.
    GBIDatabase database;
    const GBIInfo *info = (control & 0x80000000u) != 0 ? &FuzzF3D : &FuzzF3DEX2;
    database.text.push_back({SegmentSize, XXH3_64bits(memory.data(), SegmentSize), {info}});
    database.data.push_back({SegmentSize, XXH3_64bits(memory.data() + SegmentSize, SegmentSize), {info}});

    Interpreter interpreter(database);
    uint32_t mi = 0;
    State state(memory.data(), MemorySize, &mi, [] {});
    NullOutput output;
    output.workload.reset();
    state.setup(&output, &interpreter);
    state.rsp.reset();
    interpreter.loadUCodeGBI(0, SegmentSize, true);
    interpreter.processDisplayLists((control & 0xFFFF) & ~7u);
    interpreter.processRDPLists((control >> 16) & 0x3FF8, (control >> 16) & 0x7FFF);
    return 0;
}
