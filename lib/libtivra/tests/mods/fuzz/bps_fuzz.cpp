// Applies arbitrary bytes as a BPS patch to a small fixed source.
#include "tivra/mods/bps_patch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> source(256, 0x5A);
    std::vector<uint8_t> target;
    tivra::mods::apply_bps_patch(source, {data, size}, target);
    return 0;
}
