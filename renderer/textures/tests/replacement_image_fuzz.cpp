// Pack image bytes (DDS, PNG) and low-mip caches: decoded or refused, never read past the
// input, and every mip the result lists lies within its data.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lumira/textures/low_mip_cache.h"
#include "lumira/textures/replacement_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto image = Lumira::decodeReplacementImage(bytes)) {
        for (const Lumira::ReplacementMip& mip : image->mips) {
            if (mip.offset + mip.size > image->data.size()) {
                std::abort();
            }
        }
    }
    if (const auto entries = Lumira::parseLowMipCache(bytes)) {
        for (const Lumira::LowMipCacheEntry& entry : *entries) {
            for (const Lumira::ReplacementMip& mip : entry.mips) {
                if (mip.offset % Lumira::LowMipCacheAlignment != 0 || mip.offset + mip.size > size) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
