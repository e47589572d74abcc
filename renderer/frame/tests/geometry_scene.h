// A lit, fogged, depth-tested F3DEX2 scene written into emulated memory, and a small
// double-precision model of what the console makes of it (transform, lights, fog, and a
// rasteriser with pixel-centre coverage), worked out from the scene's own numbers and
// independent of the renderer. Also a lavapipe device with the renderer's pipelines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "display_list_fixture.h"
#include "lumira/frame/framebuffer_renderer.h"
#include "velt/vulkan.h"

namespace Lumira::testing {

using Mat = std::array<std::array<double, 4>, 4>;
using Vec3 = std::array<double, 3>;
using Vec4 = std::array<double, 4>;

inline Mat product(const Mat &a, const Mat &b) {
    Mat r{};
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 4; k++) {
                r[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return r;
}

// Row vector times matrix.
inline Vec4 transform(const Vec4 &p, const Mat &m) {
    Vec4 r{};
    for (int j = 0; j < 4; j++) {
        for (int k = 0; k < 4; k++) {
            r[j] += p[k] * m[k][j];
        }
    }
    return r;
}

inline Vec3 normalized(const Vec3 &v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return length == 0 ? v : Vec3{v[0] / length, v[1] / length, v[2] / length};
}

struct SceneVertex {
    int16_t x, y, z;
    // Colour and alpha, or for lit vertices the normal's signed bytes and alpha.
    uint8_t r, g, b, a;
};

struct SceneLight {
    uint8_t r, g, b;
    int8_t dx, dy, dz;
};

// One batch of vertices loaded at slot 0 and the triangles drawn from them.
struct SceneBatch {
    std::vector<SceneVertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    bool lit = false;
    bool smooth = true;
    bool fog = false;
    // Screen positions the game writes into loaded vertices: (vertex, x and y in s13.2).
    std::vector<std::array<uint32_t, 2>> screenWrites;
};

// What the model gives for one vertex: screen x, y, depth, w, and the shade colour.
struct ModelVertex {
    Vec4 screen;
    Vec4 color;
};

class GeometryScene : public DisplayListTest {
public:
    static constexpr uint32_t Width = 320;
    static constexpr uint32_t Height = 240;
    static constexpr uint32_t ColorImage = 0x80000;
    static constexpr uint32_t MatrixAddress = 0x20000;
    static constexpr uint32_t ViewportAddress = 0x20400;
    static constexpr uint32_t LightAddress = 0x20500;
    static constexpr uint32_t VertexAddress = 0x21000;

    explicit GeometryScene(GBIId family = GBIId::F3DEX2) : DisplayListTest(family) {
        // A perspective projection (60 degree field of view, near 10, far 1000) and a
        // model-view turning the scene 30 degrees about y and moving it 300 units away.
        const double f = 1.0 / std::tan(M_PI / 6), n = 10, fa = 1000;
        projection = {{{f * 3 / 4, 0, 0, 0}, {0, f, 0, 0}, {0, 0, (n + fa) / (n - fa), -1}, {0, 0, 2 * n * fa / (n - fa), 0}}};
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        modelView = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, -300, 1}}};
    }

    static uint32_t half2(int32_t high, int32_t low) { return (uint32_t(high) << 16) | (uint32_t(low) & 0xFFFF); }

    void writeMatrix(uint32_t address, const Mat &m) {
        std::array<uint32_t, 16> words{};
        for (uint32_t i = 0; i < 16; i++) {
            const auto fixed = uint32_t(int32_t(std::lround(m[i / 4][i % 4] * 65536.0)));
            const uint32_t shift = (i & 1) ? 0 : 16;
            words[i / 2] |= (fixed >> 16) << shift;
            words[8 + i / 2] |= (fixed & 0xFFFF) << shift;
        }
        std::memcpy(&rdram[address], words.data(), sizeof(words));
    }

    // The console keeps matrices in 16.16; the model uses what it was given.
    static Mat quantized(const Mat &m) {
        Mat q = m;
        for (auto &row : q) {
            for (double &v : row) {
                v = double(std::lround(v * 65536.0)) / 65536.0;
            }
        }
        return q;
    }

    // Writes the list: images, modes, projection, lights, fog, then each batch.
    void build(const std::vector<SceneBatch> &batches) {
        writeMatrix(MatrixAddress, projection);
        writeMatrix(MatrixAddress + 64, modelView);
        writeWords(ViewportAddress, {half2(Width * 2, Height * 2), half2(511, 0), half2(Width * 2, Height * 2), half2(511, 0)});
        for (uint32_t k = 0; k < 3; k++) {
            const SceneLight &l = lights[k];
            const uint32_t color = (uint32_t(l.r) << 24) | (uint32_t(l.g) << 16) | (uint32_t(l.b) << 8);
            const uint32_t dir = (uint32_t(uint8_t(l.dx)) << 24) | (uint32_t(uint8_t(l.dy)) << 16) |
                                 (uint32_t(uint8_t(l.dz)) << 8);
            writeWords(LightAddress + 16 * k, {color, color, dir, 0});
        }
        ListWriter w = list();
        using namespace gbi;
        w.add(colorImage(2, Width), ColorImage);
        w.add(scissor(0, 0), scissorLow(Width * 4, Height * 4));
        w.add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), cycleTypeBits << 20);
        w.add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), renderMode);
        w.add(0xFC000000u | (combineHigh & 0xFFFFFF), combineLow);
        w.add(0xF8000000u, fogColor);
        w.add(0xDC080008u, ViewportAddress);
        w.add(0xDA380000u | ((0x4 | 0x2) ^ 1), MatrixAddress); // load projection
        w.add(0xDA380000u | (0x2 ^ 1), MatrixAddress + 64); // load model-view
        for (uint32_t k = 0; k < 3; k++) {
            w.add(0xDC08000Au | field((k + 2) * 3, 8, 8), LightAddress + 16 * k);
        }
        w.add(0xDB000000u | field(2, 16, 8), 2 * 24);
        w.add(0xDB000000u | field(8, 16, 8), half2(fogMul, fogOffset));
        uint32_t address = VertexAddress;
        for (const SceneBatch &batch : batches) {
            uint32_t mode = 0x1 | 0x4; // depth buffer, shade
            mode |= batch.lit ? 0x20000 : 0;
            mode |= batch.fog ? 0x10000 : 0;
            mode |= batch.smooth ? 0x200000 : 0;
            w.add(0xD9000000u, mode);
            const uint32_t count = uint32_t(batch.vertices.size());
            for (uint32_t i = 0; i < count; i++) {
                const SceneVertex &v = batch.vertices[i];
                writeWords(address + 16 * i, {half2(v.x, v.y), half2(v.z, 0), 0,
                                              (uint32_t(v.r) << 24) | (uint32_t(v.g) << 16) | (uint32_t(v.b) << 8) | v.a});
            }
            w.add(0x01000000u | field(count, 12, 8) | field(count, 1, 7), address);
            address += 16 * count;
            for (const auto &[vertex, xy] : batch.screenWrites) {
                w.add(0x02000000u | field(0x18, 16, 8) | field(vertex * 2, 0, 16), xy);
            }
            for (const auto &t : batch.triangles) {
                w.add(0x05000000u | field(t[0] * 2, 16, 8) | field(t[1] * 2, 8, 8) | field(t[2] * 2, 0, 8), 0);
            }
        }
        w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    }

    const Workload &run() {
        runTask(ListAddress);
        EXPECT_EQ(output.published.size(), 1u);
        return output.published.back();
    }

    // The console's work on one vertex, in double precision from the scene's numbers.
    ModelVertex model(const SceneBatch &batch, const SceneVertex &v) const {
        const Mat mv = quantized(modelView);
        const Vec4 clip = transform(transform({double(v.x), double(v.y), double(v.z), 1.0}, mv), quantized(projection));
        ModelVertex out;
        const double w = clip[3];
        out.screen = {clip[0] / w * Width / 2 + Width / 2, -clip[1] / w * Height / 2 + Height / 2,
                      clip[2] / w * 511 / 1024 + 511.0 / 1024, w};
        out.color = {v.r / 255.0, v.g / 255.0, v.b / 255.0, v.a / 255.0};
        if (batch.lit) {
            const Vec3 raw{double(int8_t(v.r)), double(int8_t(v.g)), double(int8_t(v.b))};
            Vec3 n{};
            for (int j = 0; j < 3; j++) {
                n[j] = raw[0] * mv[0][j] + raw[1] * mv[1][j] + raw[2] * mv[2][j];
            }
            n = normalized(n);
            Vec3 sum{lights[2].r / 255.0, lights[2].g / 255.0, lights[2].b / 255.0};
            for (int k = 0; k < 2; k++) {
                const Vec3 d = normalized({double(lights[k].dx), double(lights[k].dy), double(lights[k].dz)});
                const double cosine = std::max(0.0, n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
                sum[0] += lights[k].r / 255.0 * cosine;
                sum[1] += lights[k].g / 255.0 * cosine;
                sum[2] += lights[k].b / 255.0 * cosine;
            }
            for (int j = 0; j < 3; j++) {
                out.color[j] = std::min(sum[j], 1.0);
            }
        }
        if (batch.fog) {
            out.color[3] = std::clamp(clip[2] / w * fogMul + fogOffset, 0.0, 255.0) / 255.0;
        }
        return out;
    }

    // Two directional lights and the ambient light.
    std::array<SceneLight, 3> lights{{{255, 200, 120, 90, 40, 70}, {40, 90, 220, -100, 20, 50}, {40, 40, 50, 0, 0, 0}}};
    // Fog over the depth range the scene covers.
    int16_t fogMul = 6000;
    int16_t fogOffset = -5700;
    uint32_t fogColor = 0x60A0E0FFu;
    Mat projection;
    Mat modelView;
    // One cycle, combiner passing the shade colour, depth compared and updated.
    uint32_t cycleTypeBits = 0;
    uint32_t combineHigh = 0xFC000000u | (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
    uint32_t combineLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (4u << 15) | (7u << 12) | (4u << 9) |
                          (4u << 6) | (7u << 3) | 4u;
    uint32_t renderMode = 0x10 | 0x20 | (1u << 22) | (1u << 20);
};

// The expected picture: each pixel's centre against each triangle in draw order, the depth
// linear in screen space and the colours perspective-correct. Pixels whose centre lies
// within `margin` pixels of a covering triangle's edge are marked unknown.
struct ModelPicture {
    uint32_t width, height;
    std::vector<Vec4> color;
    std::vector<double> depth;
    std::vector<bool> known;

    ModelPicture(uint32_t width, uint32_t height)
        : width(width), height(height), color(size_t(width) * height, Vec4{0, 0, 0, 1}),
          depth(size_t(width) * height, 1.0), known(size_t(width) * height, true) {}

    // shade(colour) gives the pixel's colour from the interpolated shade colour.
    template <typename Shade>
    void draw(const ModelVertex &a, const ModelVertex &b, const ModelVertex &c, bool smooth, Shade shade,
              double margin = 0.75) {
        const auto edge = [](const Vec4 &p, const Vec4 &q, double x, double y) {
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
        };
        const double area = edge(a.screen, b.screen, c.screen[0], c.screen[1]);
        if (area == 0) {
            return;
        }
        const std::array<const Vec4 *, 3> corners{&a.screen, &b.screen, &c.screen};
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                const double px = x + 0.5, py = y + 0.5;
                const double w0 = edge(b.screen, c.screen, px, py) / area;
                const double w1 = edge(c.screen, a.screen, px, py) / area;
                const double w2 = edge(a.screen, b.screen, px, py) / area;
                double nearest = 1e9;
                for (int e = 0; e < 3; e++) {
                    const Vec4 &p = *corners[e];
                    const Vec4 &q = *corners[(e + 1) % 3];
                    const double length = std::hypot(q[0] - p[0], q[1] - p[1]);
                    nearest = std::min(nearest, std::fabs(edge(p, q, px, py)) / length);
                }
                const bool inside = w0 >= 0 && w1 >= 0 && w2 >= 0;
                const size_t i = size_t(y) * width + x;
                if (nearest < margin) {
                    known[i] = false;
                }
                if (!inside) {
                    continue;
                }
                const double z = w0 * a.screen[2] + w1 * b.screen[2] + w2 * c.screen[2];
                if (z >= depth[i]) {
                    continue;
                }
                depth[i] = z;
                Vec4 shadeColor = a.color;
                if (smooth) {
                    const double p0 = w0 / a.screen[3], p1 = w1 / b.screen[3], p2 = w2 / c.screen[3];
                    const double sum = p0 + p1 + p2;
                    for (int k = 0; k < 4; k++) {
                        shadeColor[k] = (p0 * a.color[k] + p1 * b.color[k] + p2 * c.color[k]) / sum;
                    }
                }
                color[i] = shade(shadeColor);
            }
        }
    }
};

// A lavapipe device with the renderer's pipelines at a sample count, drawing workloads
// into render targets and reading them back.
class GeometryDevice {
public:
    explicit GeometryDevice(uint32_t sampleCount = 1)
        : library(false, false), targets(velt::RenderFormat::R8G8B8A8_UNORM, sampleCount), cache(1, 2) {
        renderInterface = velt::createVulkanInterface();
        device = renderInterface->createDevice("");
        worker = std::make_unique<RenderWorker>(device.get(), "Test", velt::RenderCommandListType::DIRECT);
        library.multisampling = buildMultisampling(sampleCount, false);
        ok = library.setupCommonShaders(renderInterface.get(), device.get());
        cache.setupUberShader(device.get(), library.multisampling, false);
        cache.getUberShader()->waitForPipelineCreation();
        ok = ok && cache.getUberShader()->isComplete();
        // The raster texture array's last slot stays white for missing textures.
        textures = std::make_unique<TextureCache>(device.get(), cache.getUberShader()->textureArraySize - 1);
    }
    ~GeometryDevice() {
        renderer.reset();
        textures.reset();
        targets.destroyAll();
    }

    bool draw(const Workload &workload) {
        RenderWorkerExecution execution(worker.get());
        const bool drawn = renderer->recordWorkload(worker.get(), workload, targets, library, &cache, textures.get());
        EXPECT_TRUE(drawn) << renderer->failure();
        return drawn;
    }

    // RGBA8 texels of a colour image's target.
    std::vector<uint32_t> read(uint32_t address, uint32_t width, uint32_t height, uint32_t siz = 2) {
        RenderTarget *target = targets.find({address, width, siz});
        EXPECT_NE(target, nullptr);
        if (target == nullptr) {
            return {};
        }
        auto readback = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(uint64_t(width) * height * 4));
        {
            RenderWorkerExecution execution(worker.get());
            velt::RenderCommandList &list = *worker->commandList;
            const velt::RenderTextureBarrier barrier = {target->texture.get(), velt::RenderTextureLayout::COPY_SOURCE};
            list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            list.copyTextureRegion(velt::RenderTextureCopyLocation::PlacedFootprint(
                                       readback.get(), velt::RenderFormat::R8G8B8A8_UNORM, width, height, 1, width),
                                   velt::RenderTextureCopyLocation::Subresource(target->texture.get()));
        }
        std::vector<uint32_t> texels(size_t(width) * height);
        std::memcpy(texels.data(), readback->map(), texels.size() * 4);
        readback->unmap();
        return texels;
    }

    // A GPU buffer's first bytes.
    std::vector<uint8_t> readBuffer(velt::RenderBuffer *buffer, uint64_t size) {
        auto readback = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(size));
        {
            RenderWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion(readback->at(0), buffer->at(0), size);
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    std::unique_ptr<velt::RenderInterface> renderInterface;
    std::unique_ptr<velt::RenderDevice> device;
    std::unique_ptr<RenderWorker> worker;
    ShaderLibrary library;
    RenderTargetManager targets;
    RasterShaderCache cache;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<FramebufferRenderer> renderer = std::make_unique<FramebufferRenderer>();
    bool ok = false;
};

// Tests on a scene sharing one lavapipe device per suite, with the console-order byte
// accessors of emulated memory.
class GeometryDeviceTest : public GeometryScene, public ::testing::Test {
protected:
    explicit GeometryDeviceTest(GBIId family = GBIId::F3DEX2) : GeometryScene(family) {}
    static void SetUpTestSuite() { device = new GeometryDevice(); }
    static void TearDownTestSuite() {
        delete device;
        device = nullptr;
    }

    uint8_t consoleByte(uint32_t address) const { return rdram[address ^ 3]; }
    void putConsoleByte(uint32_t address, uint8_t value) { rdram[address ^ 3] = value; }

    static inline GeometryDevice *device = nullptr;
};

} // namespace Lumira::testing
