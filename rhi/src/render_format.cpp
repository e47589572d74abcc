/*
 * Answers size, block-compression and depth questions about a RenderFormat. The size lookup walks
 * ascending ranges of enum values, so its thresholds depend on the enum's order.
 */
#include "velt/render_format.h"

namespace velt {

uint32_t RenderFormatSize(RenderFormat format) {
    const uint32_t n = uint32_t(format);
    if (n >= 1 && n <= 4) return 16;
    // Zero reaches this line too, because the first test needs n >= 1, and gets 1; values 5 to 8
    // get 12.
    if (n <= 8) return n == 0 ? 1 : 12;
    if (n <= 18) return 8;
    if (n <= 32) return 4;
    if (n == 33) return 8;
    if (n <= 36) return 4;
    if (n <= 48) return 2;
    if (n <= 53) return 1;
    if (n <= 56) return 8;
    if (n <= 62) return 16;
    if (n <= 65) return 8;
    if (n <= 74) return 16;
    // Any value past 74 falls back to 1.
    return 1;
}

bool RenderFormatIsBlockCompressed(RenderFormat format) {
    return format >= RenderFormat::BC1_TYPELESS && format <= RenderFormat::BC7_UNORM_SRGB;
}

bool RenderFormatIsDepth(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT || format == RenderFormat::D32_FLOAT_S8_UINT ||
           format == RenderFormat::D16_UNORM;
}

} // namespace velt
