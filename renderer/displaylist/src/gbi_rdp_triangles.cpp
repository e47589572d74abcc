// The raw rasteriser's triangle commands 0x08-0x0F describe a triangle by its edges and
// attribute gradients; the renderer draws from vertices, so each is rebuilt into three
// vertices (high, low, middle) and drawn as one ready-made triangle.
#include <cmath>
#include <cstring>

#include "gbi_rdp_parts.h"
#include "lumira/displaylist/state.h"

namespace Lumira::GBI_RDP {

namespace {

constexpr uint32_t ShadeBit = 1u << 26;
constexpr uint32_t TextureBit = 1u << 25;
constexpr uint32_t DepthBit = 1u << 24;
constexpr uint32_t PerspectiveBit = 0x80000; // other-mode high: perspective texture correction

// Host words of a command, as the raw walker hands them over whole.
class TriangleWords {
public:
    explicit TriangleWords(const uint8_t *command) : command(command) {}
    uint32_t word(uint32_t index) const {
        uint32_t value;
        std::memcpy(&value, command + 4 * index, 4);
        return value;
    }
    // An s15.16 value whose integer and fraction halves lie in two words; high selects
    // the halves in bits 16-31, else those in bits 0-15.
    float split(uint32_t integerWord, uint32_t fractionWord, bool high) const {
        const uint32_t shift = high ? 16 : 0;
        const uint32_t whole = ((word(integerWord) >> shift) & 0xFFFF) << 16 | ((word(fractionWord) >> shift) & 0xFFFF);
        return float(int32_t(whole)) / 65536.0f;
    }
    const uint8_t *command;
};

// An attribute at the three vertices from its base, x gradient and edge gradient.
struct Distances {
    float dyH, dyL, dyM, dxM;
};

void atVertices(float base, float dX, float dE, const Distances &d, float out[3]) {
    out[0] = base + dE * d.dyH;
    out[1] = base + dE * d.dyL;
    out[2] = base + dE * d.dyM + dX * d.dxM;
}

void triangleRaw(State *state, DisplayList **cursor) {
    const TriangleWords words(reinterpret_cast<const uint8_t *>(*cursor));
    const uint32_t w0 = words.word(0);
    const float yl = float(int16_t(w0 & 0xFFFF)) / 4.0f;
    const float ym = float(int16_t(words.word(1) >> 16)) / 4.0f;
    const float yh = float(int16_t(words.word(1) & 0xFFFF)) / 4.0f;
    const float xl = float(int32_t(words.word(2))) / 65536.0f;
    const float xh = float(int32_t(words.word(4))) / 65536.0f;
    const float slope = float(int32_t(words.word(5))) / 65536.0f;
    const float y0 = std::floor(yh);
    const float b = xh - slope * y0;
    const auto edge = [&](float y) { return slope * y + b; };
    const Distances d{yh - y0, yl - y0, ym - y0, xl - edge(ym)};

    float positions[12] = {edge(yh), yh, 0, 1, edge(yl), yl, 0, 1, xl, ym, 0, 1};
    float texcoords[6] = {};
    float colors[12] = {};
    uint32_t next = 8;
    if (w0 & ShadeBit) {
        for (uint32_t c = 0; c < 4; c++) {
            const bool high = (c & 1) == 0;
            const uint32_t pair = c / 2;
            float values[3];
            atVertices(words.split(next + pair, next + 4 + pair, high), words.split(next + 2 + pair, next + 6 + pair, high),
                       words.split(next + 8 + pair, next + 12 + pair, high), d, values);
            for (uint32_t v = 0; v < 3; v++) {
                colors[4 * v + c] = values[v] / 255.0f;
            }
        }
        next += 16;
    }
    if (w0 & TextureBit) {
        float s[3], t[3], w[3];
        atVertices(words.split(next, next + 4, true), words.split(next + 2, next + 6, true),
                   words.split(next + 8, next + 12, true), d, s);
        atVertices(words.split(next, next + 4, false), words.split(next + 2, next + 6, false),
                   words.split(next + 8, next + 12, false), d, t);
        atVertices(words.split(next + 1, next + 5, true), words.split(next + 3, next + 7, true),
                   words.split(next + 9, next + 13, true), d, w);
        const bool perspective = (state->rdp.otherMode.high & PerspectiveBit) != 0;
        for (uint32_t v = 0; v < 3; v++) {
            if (perspective) {
                positions[4 * v + 3] = 65536000.0f / w[v];
                texcoords[2 * v] = s[v] / w[v] * 1024.0f;
                texcoords[2 * v + 1] = t[v] / w[v] * 1024.0f;
            } else {
                texcoords[2 * v] = s[v] * 1024.0f / 16384.0f;
                texcoords[2 * v + 1] = t[v] * 1024.0f / 16384.0f;
            }
        }
        next += 16;
    }
    if (w0 & DepthBit) {
        constexpr float Scale = 1.0f / 2147483648.0f;
        float z[3];
        atVertices(float(int32_t(words.word(next))) * Scale, float(int32_t(words.word(next + 1))) * Scale,
                   float(int32_t(words.word(next + 2))) * Scale, d, z);
        for (uint32_t v = 0; v < 3; v++) {
            positions[4 * v + 2] = z[v];
        }
    }
    state->rdp.drawTriangles(1, positions, texcoords, colors, uint8_t((w0 >> 16) & 7), uint8_t((w0 >> 19) & 7));
}

} // namespace

void setupRawTriangles(GBI &gbi) {
    for (uint32_t command = 0x08; command <= 0x0F; command++) {
        gbi.handlers[command] = triangleRaw;
    }
}

} // namespace Lumira::GBI_RDP
