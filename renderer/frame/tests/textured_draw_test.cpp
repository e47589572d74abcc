// Textured rectangles and triangles of hand-built F3DEX2 lists drawn on lavapipe, one cycle,
// the combiner passing texel 0: every texture-memory format and size, a table of tile
// addressing cases (mask, mirror, clamp, shift, tile corner, three-point filtering), and the
// scaled background, against texels decoded and addressed here from the image bytes,
// independently of the renderer.
#include <gtest/gtest.h>

#include <cmath>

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

const Format Formats[] = {
    {"RGBA16", 0, 2, TLUTNone}, {"RGBA32", 0, 3, TLUTNone}, {"CI4 RGBA16", 2, 0, TLUTRGBA16},
    {"CI8 RGBA16", 2, 1, TLUTRGBA16}, {"CI8 IA16", 2, 1, TLUTIA16}, {"IA4", 3, 0, TLUTNone},
    {"IA8", 3, 1, TLUTNone}, {"IA16", 3, 2, TLUTNone}, {"I4", 4, 0, TLUTNone}, {"I8", 4, 1, TLUTNone},
};
enum FormatIndex { RGBA16, RGBA32, CI4, CI8, CI8IA16, IA4, IA8, IA16, I4, I8 };

// One axis of a tile: addressing mode (bit 0 mirror, bit 1 clamp), mask, shift, and the
// tile's coordinates in quarter texels.
struct Axis {
    uint32_t mode, mask, shift, low, high;
};

// A tile addressing case: the tile's two axes, where the draws start sampling (10.5 fixed
// point), the texture filter (0 point, 2 three-point) and the image's format.
struct Addressing {
    const char *name;
    FormatIndex format;
    Axis s, t;
    int32_t s0, t0;
    uint32_t filter;
};

constexpr uint32_t Mirror = 1, Clamp = 2;
constexpr uint32_t AreaWidth = 32, AreaHeight = 16;

const Addressing AddressingCases[] = {
    {"no mask clamps to the tile", RGBA16, {0, 0, 0, 0, 15 << 2}, {0, 0, 0, 0, 7 << 2}, -4 * 32, -2 * 32, 0},
    {"wrap at the mask", CI4, {0, 4, 0, 0, 15 << 2}, {0, 3, 0, 0, 7 << 2}, -5 * 32, -3 * 32, 0},
    {"mirror at the mask", IA8, {Mirror, 3, 0, 0, 15 << 2}, {Mirror, 2, 0, 0, 7 << 2}, -6 * 32, 0, 0},
    {"clamp, then wrap", I4, {Clamp, 3, 0, 0, 11 << 2}, {Clamp, 0, 0, 0, 5 << 2}, -3 * 32, -1 * 32, 0},
    {"clamp and mirror", RGBA32, {Clamp | Mirror, 2, 0, 0, 9 << 2}, {Mirror, 3, 0, 0, 7 << 2}, 0, -4 * 32, 0},
    {"tile corner", IA16, {0, 0, 0, (3 << 2) + 2, 15 << 2}, {0, 0, 0, 2 << 2, 7 << 2}, 0, 0, 0},
    {"shift right", CI8, {0, 4, 1, 0, 15 << 2}, {0, 3, 2, 0, 7 << 2}, 3 * 32, 0, 0},
    {"shift left", IA4, {0, 4, 15, 0, 15 << 2}, {Mirror, 3, 14, 0, 7 << 2}, 0, -2 * 32, 0},
    {"shift left, mirrored", CI8IA16, {Mirror, 4, 13, 0, 15 << 2}, {0, 3, 0, 0, 7 << 2}, 1 * 32, 0, 0},
    {"corner and clamp from below", I8, {Clamp, 0, 0, 2 << 2, 13 << 2}, {Clamp, 3, 0, 1 << 2, 6 << 2}, -7 * 32, -3 * 32, 0},
    {"three-point filter", RGBA16, {0, 4, 1, 0, 15 << 2}, {Mirror, 3, 0, 0, 7 << 2}, 8, 16, 2},
};

// A shift field as the factor it applies: 1-10 divide by 2^shift, 11-15 multiply by 2^(16 - shift).
double shiftFactor(uint32_t shift) {
    return shift <= 10 ? 1.0 / double(1u << shift) : double(1u << (16 - shift));
}

// A whole texel along one axis after the tile's clamp (always without a mask), mirror and mask.
int32_t addressed(int32_t texel, const Axis &a) {
    if ((a.mode & Clamp) != 0 || a.mask == 0) {
        texel = std::clamp(texel, 0, std::max(int32_t(a.high >> 2) - int32_t(a.low >> 2), 0));
    }
    if (a.mask != 0) {
        const int32_t size = 1 << a.mask;
        if ((a.mode & Mirror) != 0 && (texel & size) != 0) {
            texel = ~texel;
        }
        texel &= size - 1;
    }
    return texel;
}

// Where a pixel's texture coordinate (texels) lands in the tile, before addressing.
double tileCoordinate(double texcoord, const Axis &a) {
    return texcoord * shiftFactor(a.shift) - double(a.low) / 4.0;
}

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

// One cycle, point sampled, the combiner passing texel 0, over the whole colour image.
void passTexel0(ListWriter &w) {
    const uint32_t combineLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (7u << 12) |
                                (1u << 9) | (1u << 6) | (7u << 3) | 1u;
    const uint32_t combineHigh = (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
    w.add(gbi::colorImage(2, GeometryScene::Width), GeometryScene::ColorImage)
        .add(gbi::scissor(0, 0), gbi::scissorLow(GeometryScene::Width * 4, GeometryScene::Height * 4))
        .add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 0)
        .add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0)
        .add(0xFC000000u | combineHigh, combineLow);
}

// Runs the scene's list, draws its one workload and reads the picture back; empty on failure.
std::vector<uint32_t> drawList(GeometryScene &scene, GeometryDevice &device) {
    scene.output.published.clear();
    scene.runTask(GeometryScene::ListAddress);
    EXPECT_EQ(scene.output.published.size(), 1u);
    if (scene.output.published.size() != 1 || !device.draw(scene.output.published.back())) {
        return {};
    }
    return device.read(GeometryScene::ColorImage, GeometryScene::Width, GeometryScene::Height);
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

    // The image bytes (every format reads the same bytes) and the palette.
    void fillImage() {
        for (uint32_t i = 0; i < TexWidth * TexHeight * 4; i++) {
            putConsoleByte(ImageAddress + i, uint8_t(i * 73 + 41 + (i >> 3)));
        }
        for (uint32_t i = 0; i < 512; i++) {
            putConsoleByte(PaletteAddress + i, uint8_t(i * 29 + 7));
        }
    }

    // Flat projection, viewport, one cycle, the combiner passing texel 0.
    // Identity model-view, a projection of 1/128 and a viewport of 128 centred on the
    // screen: a vertex at (x, y) lands on pixel (x + 160, 120 - y).
    ListWriter beginList() {
        Mat identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        Mat flat{{{1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}}};
        writeMatrix(MatrixAddress, flat);
        writeMatrix(MatrixAddress + 64, identity);
        writeWords(ViewportAddress, {half2(512, 512), half2(511, 0), half2(Width * 2, Height * 2), half2(511, 0)});
        ListWriter w = list();
        passTexel0(w);
        w.add(0xD9000000u, 0)
            .add(0xDC080008u, ViewportAddress)
            .add(0xDA380000u | ((0x4 | 0x2) ^ 1), MatrixAddress)
            .add(0xDA380000u | (0x2 ^ 1), MatrixAddress + 64)
            .add(0xD7000000u | field(0, 11, 3) | field(0, 8, 3) | field(1, 1, 7), 0xFFFFFFFFu);
        return w;
    }

    // The texture filter and palette mode of the other modes, then the image (and palette)
    // loaded into TMEM through tile 7 with tile loads.
    void loadImage(ListWriter &w, const Format &f, uint32_t filter) {
        w.add(0xE3000000u | field(32 - 12 - 2, 8, 8) | field(1, 0, 8), filter << 12)
            .add(0xE3000000u | field(32 - 14 - 2, 8, 8) | field(1, 0, 8), f.tlut);
        if (f.fmt == uint8_t(TexelFormat::CI)) {
            w.add(image(0, 2, 1), PaletteAddress)
                .add(tile(0, 0, 0, 256), field(7, 24, 3))
                .add(0xF0000000u, low(7, (f.siz == 0 ? 15 : 255) << 2, 0));
        }
        // 4-bit images load as 8-bit rows of half the width.
        const uint8_t loadSiz = f.siz == 0 ? 1 : f.siz;
        const uint32_t loadWidth = f.siz == 0 ? TexWidth / 2 : TexWidth;
        w.add(image(f.fmt, loadSiz, loadWidth), ImageAddress)
            .add(tile(f.fmt, loadSiz, lineOf(f), 0), field(7, 24, 3))
            .add(0xF4000000u, low(7, (loadWidth - 1) << 2, (TexHeight - 1) << 2));
    }

    // A texture rectangle at (x, y) and a quad of two triangles at (qx, qy), both w x h
    // pixels at one texel per pixel from (s, t) in 10.5 fixed point.
    void drawRectAndQuad(ListWriter &w, uint32_t vertexAddress, uint32_t x, uint32_t y, uint32_t qx, uint32_t qy,
                         uint32_t width, uint32_t height, int32_t s, int32_t t) {
        const int32_t x0 = int32_t(qx) - 160, x1 = x0 + int32_t(width);
        const int32_t y0 = 120 - int32_t(qy), y1 = y0 - int32_t(height);
        const int32_t s1 = s + int32_t(width) * 32, t1 = t + int32_t(height) * 32;
        const std::array<std::array<int32_t, 4>, 4> corners = {
            {{x0, y0, s, t}, {x1, y0, s1, t}, {x1, y1, s1, t1}, {x0, y1, s, t1}}};
        for (uint32_t v = 0; v < 4; v++) {
            const auto &c = corners[v];
            writeWords(vertexAddress + 16 * v, {half2(c[0], c[1]), 0, half2(c[2], c[3]), 0xFFFFFFFFu});
        }
        w.add(gbi::texRectHigh((x + width) << 2, (y + height) << 2), gbi::rectLow(x << 2, y << 2))
            .add(0xE1000000u, half2(s, t))
            .add(0xF1000000u, 0x04000400)
            .add(0x01000000u | field(4, 12, 8) | field(4, 1, 7), vertexAddress)
            .add(0x05000000u | field(0, 16, 8) | field(3 * 2, 8, 8) | field(2 * 2, 0, 8), 0)
            .add(0x05000000u | field(0, 16, 8) | field(2 * 2, 8, 8) | field(1 * 2, 0, 8), 0);
    }

    // Loads the image and draws a texture rectangle and a quad of two triangles, both one
    // texel per pixel over the whole image.
    void buildList(const Format &f) {
        fillImage();
        ListWriter w = beginList();
        loadImage(w, f, 0);
        w.add(tile(f.fmt, f.siz, lineOf(f), 0), 0).add(0xF2000000u, low(0, (TexWidth - 1) << 2, (TexHeight - 1) << 2));
        drawRectAndQuad(w, VertexAddress, RectX, RectY, QuadX, QuadY, TexWidth, TexHeight, 0, 0);
        w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    }

    // 32-bit texels keep two bytes in each TMEM half.
    static uint32_t lineOf(const Format &f) { return (f.siz == 3 ? TexWidth * 2 : rowBytes(TexWidth, f.siz)) / 8; }
    static uint32_t tile(uint32_t fmt, uint32_t siz, uint32_t stride, uint32_t tmem) {
        return 0xF5000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(stride, 9, 9) | field(tmem, 0, 9);
    }
    static uint32_t image(uint32_t fmt, uint32_t siz, uint32_t width) {
        return 0xFD000000u | field(fmt, 21, 3) | field(siz, 19, 2) | field(width - 1, 0, 12);
    }
    static uint32_t low(uint32_t tileIndex, uint32_t lrs, uint32_t lrt) {
        return field(tileIndex, 24, 3) | field(lrs, 12, 12) | field(lrt, 0, 12);
    }
};

TEST_F(TexturedDrawTest, EveryFormatDrawsItsDecodedTexels) {
    ASSERT_TRUE(device->ok);
    for (const Format &f : Formats) {
        SCOPED_TRACE(f.name);
        buildList(f);
        const std::vector<uint32_t> picture = drawList(*this, *device);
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

TEST_F(TexturedDrawTest, TileAddressingAndFilteringMatchTheConsoleModel) {
    ASSERT_TRUE(device->ok);
    fillImage();
    ListWriter w = beginList();
    // Each case: a rectangle and a quad side by side, four cases to a row.
    const auto placeOf = [](size_t k) { return std::pair{8 + uint32_t(k % 4) * 80, 8 + uint32_t(k / 4) * 24}; };
    for (size_t k = 0; k < std::size(AddressingCases); k++) {
        const Addressing &c = AddressingCases[k];
        const Format &f = Formats[c.format];
        loadImage(w, f, c.filter);
        const uint32_t modes = field(c.t.mode, 18, 2) | field(c.t.mask, 14, 4) | field(c.t.shift, 10, 4) |
                               field(c.s.mode, 8, 2) | field(c.s.mask, 4, 4) | field(c.s.shift, 0, 4);
        w.add(tile(f.fmt, f.siz, lineOf(f), 0), modes)
            .add(0xF2000000u | field(c.s.low, 12, 12) | field(c.t.low, 0, 12), low(0, c.s.high, c.t.high));
        const auto [x, y] = placeOf(k);
        drawRectAndQuad(w, VertexAddress + uint32_t(k) * 64, x, y, x + AreaWidth + 4, y, AreaWidth, AreaHeight, c.s0,
                        c.t0);
    }
    w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    const std::vector<uint32_t> picture = drawList(*this, *device);
    ASSERT_FALSE(picture.empty());

    for (size_t k = 0; k < std::size(AddressingCases); k++) {
        const Addressing &c = AddressingCases[k];
        const Format &f = Formats[c.format];
        SCOPED_TRACE(c.name);
        const auto texel = [&](int32_t s, int32_t t) { return expectedTexel(f, addressed(s, c.s), addressed(t, c.t)); };
        // The console samples each pixel at its upper-left corner: one texel per pixel.
        const auto expected = [&](uint32_t px, uint32_t py, std::array<double, 4> &channels) {
            const double s = tileCoordinate(c.s0 / 32.0 + px, c.s);
            const double t = tileCoordinate(c.t0 / 32.0 + py, c.t);
            const int32_t s0 = int32_t(std::floor(s)), t0 = int32_t(std::floor(t));
            const std::array<uint32_t, 4> taps = {texel(s0, t0), texel(s0 + 1, t0), texel(s0, t0 + 1),
                                                  texel(s0 + 1, t0 + 1)};
            const double fs = c.filter != 0 ? s - s0 : 0.0, ft = c.filter != 0 ? t - t0 : 0.0;
            for (uint32_t ch = 0; ch < 4; ch++) {
                const auto v = [&](uint32_t tap) { return double((taps[tap] >> (8 * ch)) & 0xFF); };
                // Three texels: the upper-left triangle or the lower-right one of the four.
                channels[ch] = fs + ft < 1.0 ? v(0) + fs * (v(1) - v(0)) + ft * (v(2) - v(0))
                                             : v(3) + (1.0 - fs) * (v(2) - v(3)) + (1.0 - ft) * (v(1) - v(3));
            }
        };
        const double tolerance = c.filter != 0 ? 1.5 : 0.0;
        const auto [x, y] = placeOf(k);
        uint32_t mismatches = 0;
        for (const uint32_t left : {x, x + AreaWidth + 4}) {
            for (uint32_t py = 0; py < AreaHeight; py++) {
                for (uint32_t px = 0; px < AreaWidth; px++) {
                    const uint32_t got = picture[(y + py) * Width + left + px];
                    std::array<double, 4> want{};
                    expected(px, py, want);
                    bool close = true;
                    for (uint32_t ch = 0; ch < 4; ch++) {
                        close = close && std::abs(double((got >> (8 * ch)) & 0xFF) - want[ch]) <= tolerance;
                    }
                    if (!close && mismatches++ < 4) {
                        ADD_FAILURE() << (left == x ? "rectangle" : "triangles") << " pixel (" << px << ", " << py
                                      << ") got " << std::hex << got << " want " << want[0] << " " << want[1]
                                      << " " << want[2] << " " << want[3];
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

// The S2DEX2 scaled background: a 64x48 RGBA16 image drawn in strips through TMEM.
class ScaledBackgroundTest : public GeometryDeviceTest {
protected:
    static constexpr uint32_t RecordAddress = 0x30000;
    static constexpr uint32_t ImageWidth = 64, ImageHeight = 48;
    static constexpr uint32_t FrameX = 16, FrameY = 8;

    ScaledBackgroundTest() : GeometryDeviceTest(GBIId::S2DEX2) {}

    uint32_t imageTexel(uint32_t x, uint32_t y) const {
        const uint32_t a = ImageAddress + 2 * (y * ImageWidth + x);
        return fromRGBA16(uint32_t(rdram[a ^ 3]) << 8 | rdram[(a + 1) ^ 3]);
    }

    // Draws the image from texel (column, row) over a frame of its size times 1024 / scale,
    // point sampled, texel 0 passed through; flip mirrors it.
    std::vector<uint32_t> drawBackground(uint32_t scale, bool flip, uint32_t column, uint32_t row) {
        for (uint32_t i = 0; i < ImageWidth * ImageHeight * 2; i++) {
            rdram[(ImageAddress + i) ^ 3] = uint8_t(i * 73 + 41 + (i >> 3));
        }
        const uint32_t frameWidth = ImageWidth * 4 * 1024 / scale, frameHeight = ImageHeight * 4 * 1024 / scale;
        // Console words: image x | width, frame x | width, image y | height, frame y | height,
        // address, load mode | fmt | siz, palette | flip, scale x | scale y, y origin.
        writeWords(RecordAddress, {column * 32 << 16 | ImageWidth * 4, (FrameX * 4) << 16 | frameWidth,
                                   row * 32 << 16 | ImageHeight * 4,
                                   (FrameY * 4) << 16 | frameHeight, ImageAddress, 2u, flip ? 1u : 0u,
                                   scale << 16 | scale, 0u});
        ListWriter w = list();
        passTexel0(w);
        w.add(0x09000000u, RecordAddress).add(gbi::FullSync, 0).add(gbi::EndDL, 0);
        return drawList(*this, *device);
    }
};

TEST_F(ScaledBackgroundTest, DrawsTheImageScaledAndMirroredAsTheStripsLoadIt) {
    ASSERT_TRUE(device->ok);
    struct Case {
        const char *name;
        uint32_t scale; // 5.10 texels per pixel
        bool flip;
        uint32_t column, row; // the first texel
    };
    const Case cases[] = {
        {"unscaled", 1024, false, 0, 0},
        {"twice the size", 512, false, 0, 0},
        {"mirrored", 1024, true, 0, 0},
        {"scrolled: rows wrap past the right edge and the bottom", 1024, false, 8, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> picture = drawBackground(c.scale, c.flip, c.column, c.row);
        ASSERT_FALSE(picture.empty());
        // The frame the image covers ends a pixel short: ((size x 1024 / scale) - 1) & ~3.
        const uint32_t coveredW = ((ImageWidth * 4 * 1024 / c.scale - 1) & ~3u) / 4;
        const uint32_t coveredH = ((ImageHeight * 4 * 1024 / c.scale - 1) & ~3u) / 4;
        const uint32_t visibleTexels = coveredW * c.scale / 1024;
        // Mirrored, the image moves right by what the frame has beyond it.
        const uint32_t left = FrameX + (c.flip ? ImageWidth * 1024 / c.scale - coveredW : 0);
        uint32_t mismatches = 0;
        for (uint32_t y = 0; y < coveredH; y++) {
            for (uint32_t x = 0; x < coveredW; x++) {
                const uint32_t s = x * c.scale / 1024;
                // A row runs on into the next one in memory; the last into the first.
                uint32_t column = (c.flip ? visibleTexels - 1 - s : s) + c.column;
                uint32_t row = y * c.scale / 1024 + c.row + column / ImageWidth;
                column %= ImageWidth;
                row %= ImageHeight;
                const uint32_t want = imageTexel(column, row);
                const uint32_t got = picture[(FrameY + y) * Width + left + x];
                if (got != want && mismatches++ < 4) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") got " << std::hex << got << " want " << want;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

} // namespace
} // namespace Lumira::testing
