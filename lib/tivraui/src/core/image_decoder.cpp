/*
 * Decodes PNG, JPEG, TGA or BMP bytes with stb_image, always requesting four channels. The copied
 * buffer therefore holds width × height × 4 RGBA bytes, and stb's own buffer is freed afterwards.
 */
#include "tivraui/image_decoder.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <climits>

namespace tivraui {

std::optional<DecodedImage> decode_image(const std::vector<uint8_t>& bytes)
{
    // stb takes an int length, hence the INT_MAX limit; empty input also fails.
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return std::nullopt;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
    if (!pixels)
        return std::nullopt;
    DecodedImage image{uint32_t(width), uint32_t(height), std::vector<uint8_t>(pixels, pixels + size_t(width) * size_t(height) * 4)};
    stbi_image_free(pixels);
    return image;
}

} // namespace tivraui
