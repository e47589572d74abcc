// Textured rectangles and triangles of hand-built F3DEX2 lists drawn on lavapipe, one cycle,
// point sampled, the combiner passing texel 0: every texture-memory format and size against
// texels decoded here from the image bytes, independently of the renderer's decoders.
#include <gtest/gtest.h>

#include "geometry_scene.h"

namespace Lumira::testing {
namespace {

using gbi::field;

constexpr uint32_t TexWidth = 16;
constexpr uint32_t TexHeight = 8;
constexpr uint32_t ImageAddress = 0x40000;
constexpr uint32_t PaletteAddress = 0x48000;
// Where the rectangle and the two triangles land on screen.
constexpr uint32_t RectX = 8, RectY = 8;
constexpr uint32_t QuadX = 40, QuadY = 24;

struct Format {
    const char *name;
    uint8_t fmt;
    uint8_t siz;
    uint32_t tlut;
};

uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

uint32_t fromRGBA16(uint32_t v) {
    return rgba(expand5(v >> 11), expand5((v >> 6) & 31), expand5((v >> 1) & 31), (v & 1) ? 255 : 0);
}

uint32_t fromIA16(uint32_t v) {
    return rgba(v >> 8, v >> 8, v >> 8, v & 0xFF);
}

class TexturedDrawTest : public GeometryDeviceTest {
protected:
    // The texel at (x, y) as the console's texture unit reads it from the image bytes.
    uint32_t expectedTexel(const Format &f, uint32_t x, uint32_t y) const {
        const uint32_t i = y * TexWidth + x;
        const auto palette = [&](uint32_t index) {
            const uint32_t v = uint32_t(consoleByte(PaletteAddress + 2 * index)) << 8 | consoleByte(PaletteAddress + 2 * index + 1);
            return f.tlut == TLUTIA16 ? fromIA16(v) : fromRGBA16(v);
        };
        if (f.siz == 0) {
            const uint8_t byte = consoleByte(ImageAddress + i / 2);
            const uint32_t n = (i & 1) ? byte & 15 : byte >> 4;
            if (f.fmt == uint8_t(TexelFormat::CI)) {
                return palette(n);
            }
            if (f.fmt == uint8_t(TexelFormat::IA)) {
                const uint32_t i3 = n >> 1;
                const uint32_t v = (i3 << 5) | (i3 << 2) | (i3 >> 1);
                return rgba(v, v, v, (n & 1) ? 255 : 0);
            }
            return rgba(n * 17, n * 17, n * 17, n * 17);
        }
        if (f.siz == 1) {
            const uint32_t v = consoleByte(ImageAddress + i);
            if (f.fmt == uint8_t(TexelFormat::CI)) {
                return palette(v);
            }
            if (f.fmt == uint8_t(TexelFormat::IA)) {
                return rgba((v >> 4) * 17, (v >> 4) * 17, (v >> 4) * 17, (v & 15) * 17);
            }
            return rgba(v, v, v, v);
        }
        if (f.siz == 2) {
            const uint32_t v = uint32_t(consoleByte(ImageAddress + 2 * i)) << 8 | consoleByte(ImageAddress + 2 * i + 1);
            return f.fmt == uint8_t(TexelFormat::IA) ? fromIA16(v) : fromRGBA16(v);
        }
        const uint32_t a = ImageAddress + 4 * i;
        return rgba(consoleByte(a), consoleByte(a + 1), consoleByte(a + 2), consoleByte(a + 3));
    }

    // Loads the image (and palette) with tile loads, then draws a texture rectangle and a
    // quad of two triangles, both one texel per pixel.
    void buildList(const Format &f) {
        const uint32_t texelBytes = f.siz == 3 ? 4 : (f.siz == 0 ? 1 : 1u << (f.siz - 1));
        const uint32_t imageBytes = f.siz == 0 ? TexWidth * TexHeight / 2 : TexWidth * TexHeight * texelBytes;
        for (uint32_t i = 0; i < imageBytes; i++) {
            putConsoleByte(ImageAddress + i, uint8_t(i * 73 + 41 + (i >> 3)));
        }
        for (uint32_t i = 0; i < 512; i++) {
            putConsoleByte(PaletteAddress + i, uint8_t(i * 29 + 7));
        }
        // 4-bit images load as 8-bit rows of half the width.
        const uint8_t loadSiz = f.siz == 0 ? 1 : f.siz;
        const uint32_t loadWidth = f.siz == 0 ? TexWidth / 2 : TexWidth;
        // 32-bit texels keep two bytes in each TMEM half.
        const uint32_t line = (f.siz == 3 ? TexWidth * 2 : rowBytes(TexWidth, f.siz)) / 8;
        const auto tile = [](uint32_t fmt, uint32_t siz, uint32_t stride, uint32_t tmem) {
            return 0xF5000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(stride, 9, 9) | field(tmem, 0, 9);
        };
        const auto image = [](uint32_t fmt, uint32_t siz, uint32_t width) {
            return 0xFD000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(width - 1, 0, 12);
        };
        const auto low = [](uint32_t tileIndex, uint32_t lrs, uint32_t lrt) {
            return field(tileIndex, 24, 3) | field(lrs, 12, 12) | field(lrt, 0, 12);
        };

        // Identity model-view, a projection of 1/128 and a viewport of 128 centred on the
        // screen: a vertex at (x, y) lands on pixel (x + 160, 120 - y).
        Mat identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        Mat flat{{{1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}}};
        writeMatrix(MatrixAddress, flat);
        writeMatrix(MatrixAddress + 64, identity);
        writeWords(ViewportAddress, {half2(512, 512), half2(511, 0),
                                                    half2(Width * 2, Height * 2),
                                                    half2(511, 0)});
        const int32_t x0 = int32_t(QuadX) - 160, x1 = x0 + int32_t(TexWidth);
        const int32_t y0 = 120 - int32_t(QuadY), y1 = y0 - int32_t(TexHeight);
        const int32_t s1 = int32_t(TexWidth) * 32, t1 = int32_t(TexHeight) * 32;
        const std::array<std::array<int32_t, 4>, 4> corners = {
            {{x0, y0, 0, 0}, {x1, y0, s1, 0}, {x1, y1, s1, t1}, {x0, y1, 0, t1}}};
        for (uint32_t v = 0; v < 4; v++) {
            const auto &c = corners[v];
            writeWords(VertexAddress + 16 * v,
                       {half2(c[0], c[1]), 0, half2(c[2], c[3]), 0xFFFFFFFFu});
        }

        // One cycle, point sampled, palette mode, texel 0 passed through.
        const uint32_t combineLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (7u << 12) |
                                    (1u << 9) | (1u << 6) | (7u << 3) | 1u;
        const uint32_t combineHigh = (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
        ListWriter w = list();
        w.add(gbi::colorImage(2, Width), ColorImage)
            .add(gbi::scissor(0, 0), gbi::scissorLow(Width * 4, Height * 4))
            .add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 0)
            .add(0xE3000000u | field(32 - 14 - 2, 8, 8) | field(1, 0, 8), f.tlut)
            .add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0)
            .add(0xFC000000u | combineHigh, combineLow);
        if (f.fmt == uint8_t(TexelFormat::CI)) {
            w.add(image(0, 2, 1), PaletteAddress)
                .add(tile(0, 0, 0, 256), field(7, 24, 3))
                .add(0xF0000000u, low(7, (f.siz == 0 ? 15 : 255) << 2, 0));
        }
        w.add(image(f.fmt, loadSiz, loadWidth), ImageAddress)
            .add(tile(f.fmt, loadSiz, line, 0), field(7, 24, 3))
            .add(0xF4000000u, low(7, (loadWidth - 1) << 2, (TexHeight - 1) << 2))
            .add(tile(f.fmt, f.siz, line, 0), 0)
            .add(0xF2000000u, low(0, (TexWidth - 1) << 2, (TexHeight - 1) << 2))
            .add(gbi::texRectHigh((RectX + TexWidth) << 2, (RectY + TexHeight) << 2), gbi::rectLow(RectX << 2, RectY << 2))
            .add(0xE1000000u, 0)
            .add(0xF1000000u, 0x04000400)
            .add(0xD9000000u, 0)
            .add(0xDC080008u, ViewportAddress)
            .add(0xDA380000u | ((0x4 | 0x2) ^ 1), MatrixAddress)
            .add(0xDA380000u | (0x2 ^ 1), MatrixAddress + 64)
            .add(0xD7000000u | field(0, 11, 3) | field(0, 8, 3) | field(1, 1, 7), 0xFFFFFFFFu)
            .add(0x01000000u | field(4, 12, 8) | field(4, 1, 7), VertexAddress)
            .add(0x05000000u | field(0, 16, 8) | field(3 * 2, 8, 8) | field(2 * 2, 0, 8), 0)
            .add(0x05000000u | field(0, 16, 8) | field(2 * 2, 8, 8) | field(1 * 2, 0, 8), 0)
            .add(gbi::FullSync, 0)
            .add(gbi::EndDL, 0);
    }
};

TEST_F(TexturedDrawTest, EveryFormatDrawsItsDecodedTexels) {
    ASSERT_TRUE(device->ok);
    const Format formats[] = {
        {"RGBA16", 0, 2, TLUTNone}, {"RGBA32", 0, 3, TLUTNone}, {"CI4 RGBA16", 2, 0, TLUTRGBA16},
        {"CI8 RGBA16", 2, 1, TLUTRGBA16}, {"CI8 IA16", 2, 1, TLUTIA16}, {"IA4", 3, 0, TLUTNone},
        {"IA8", 3, 1, TLUTNone}, {"IA16", 3, 2, TLUTNone}, {"I4", 4, 0, TLUTNone}, {"I8", 4, 1, TLUTNone},
    };
    for (const Format &f : formats) {
        SCOPED_TRACE(f.name);
        output.published.clear();
        buildList(f);
        runTask(ListAddress);
        ASSERT_EQ(output.published.size(), 1u);
        ASSERT_TRUE(device->draw(output.published.back()));
        const std::vector<uint32_t> picture =
            device->read(ColorImage, Width, Height);
        ASSERT_FALSE(picture.empty());
        uint32_t mismatches = 0;
        for (const auto &[left, top] : {std::pair{RectX, RectY}, std::pair{QuadX, QuadY}}) {
            for (uint32_t y = 0; y < TexHeight; y++) {
                for (uint32_t x = 0; x < TexWidth; x++) {
                    const uint32_t got = picture[(top + y) * Width + left + x];
                    const uint32_t want = expectedTexel(f, x, y);
                    if (got != want && mismatches++ < 4) {
                        ADD_FAILURE() << "at (" << left + x << ", " << top + y << ") got " << std::hex << got
                                      << " want " << want;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

} // namespace
} // namespace Lumira::testing
