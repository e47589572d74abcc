// Byte runs copied from console memory while a workload's display lists run, so that the
// workload thread later reads them as they were when copied. Each run is filed under a kind
// (the framebuffer-pair index) and a value (its console address). Resets keep the storage,
// which grows by half when full.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumira {

class ByteStreamWriter {
public:
    struct Entry {
        uint32_t kind = 0;
        uint32_t value = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    ByteStreamWriter();
    // Forgets every run; the storage keeps its length.
    void reset();
    void append(uint32_t kind, uint32_t value, const void *data, uint32_t count);
    // The newest run of the value recorded under a kind at most `kind`; null when none.
    const Entry *find(uint32_t kind, uint32_t value) const;
    const uint8_t *getData(const Entry &entry) const;

    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    std::vector<Entry> entries;
};

// Where a draw call sits in its workload; sorts by framebuffer pair, projection, then call.
struct CallIndices {
    uint32_t framebufferPairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t callIndex = 0;

    bool operator<(const CallIndices &other) const;
    bool operator==(const CallIndices &) const = default;
};

} // namespace Lumira
