// Decoding of image files that the UI receives as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tivraui {

struct DecodedImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // RGBA, rows top first, straight alpha
};

// PNG and the other formats stb_image reads; nullopt for anything else.
std::optional<DecodedImage> decode_image(const std::vector<uint8_t>& bytes);

} // namespace tivraui
