// Applies a BPS binary patch ("patch.bps" of a mod) to the game image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tivra::mods {

enum class BpsPatchResult : int32_t {
    Good = 0,
    InvalidPatch = 1,       // any fault in the patch
    SourceSizeMismatch = 2, // the patch was made for a source of another size
};

// Checksums are read but not verified. On any failure the target keeps its contents.
BpsPatchResult apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch,
                               std::vector<uint8_t>& target);

} // namespace tivra::mods
