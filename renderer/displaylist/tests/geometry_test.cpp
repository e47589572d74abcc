/*
 * Checks how each F3D-style family turns vertex, matrix, light, fog and mode commands into the
 * published draw data. Family holds the encoders for each command set, and Scene writes a
 * viewport, three matrices and four vertices into emulated memory. Tests then build a list with
 * begin() or beginLit(), add family-encoded commands, and run() publishes one frame. The expected
 * positions come from ScreenModel, a double-precision model of the same transform and viewport.
 * Tests that call RSP methods directly first reset the RSP and, where matrices are loaded, give it
 * the GBI found for the fixture's microcode addresses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "display_list_fixture.h"

namespace Lumira::testing {
namespace {

using namespace gbi;

// Matrices are 64 bytes each, and up to five sit from 0x20000, below the viewport at 0x20400.
// Lights take 16-byte records from 0x20500. Vertices take 16-byte records from 0x21000.
constexpr uint32_t MatrixAddress = 0x20000;
constexpr uint32_t ViewportAddress = 0x20400;
constexpr uint32_t LightAddress = 0x20500;
constexpr uint32_t VertexAddress = 0x21000;
constexpr uint32_t ColorImageAddress = 0x100000;

using Matrix = std::array<std::array<double, 4>, 4>;

// The console's fixed-point form of a matrix: each element as 16.16, the integer halves
// first, two elements per word.
std::array<uint32_t, 16> fixedWords(const Matrix &m) {
    // Worked example: 1.5 is 0x00018000. Its integer half 0x0001 goes into words[i / 2] and its
    // fraction 0x8000 into words[8 + i / 2], in the high half for even i and the low half for odd
    // i.
    std::array<uint32_t, 16> words{};
    for (uint32_t i = 0; i < 16; i++) {
        // floor keeps negative values in two's complement. For example, -0.25 becomes 0xFFFFC000,
        // with integer half 0xFFFF and fraction 0xC000.
        const auto fixed = uint32_t(int32_t(std::floor(m[i / 4][i % 4] * 65536.0)));
        const uint32_t shift = (i & 1) ? 0 : 16;
        words[i / 2] |= (fixed >> 16) << shift;
        words[8 + i / 2] |= (fixed & 0xFFFF) << shift;
    }
    return words;
}

// Row-vector order: a point p is transformed as p * a * b. So product(local, world) applies local
// first.
Matrix product(const Matrix &a, const Matrix &b) {
    Matrix r{};
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 4; k++) {
                r[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return r;
}

// The offset sits in the bottom row, as the row-vector order needs.
Matrix translation(double x, double y, double z) {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

Matrix scaling(double s) {
    return {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}};
}

// w = -z: a perspective with depth mapped to [-1, 1] between 2 and infinity.
const Matrix Perspective{{{1.5, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1, -1}, {0, 0, -4, 0}}};

struct ModelVertex {
    int16_t x, y, z;
    int16_t s, t;
    // Red sits in the top byte, as the colour check in the first test unpacks it.
    uint32_t color;
};

// What the console computes for a vertex: clip position from the product of the
// modelview and projection, and the screen position through the viewport record.
struct ScreenModel {
    Matrix modelViewProj;
    // Scene uses 640 and 480, which is 160 and 120 pixels. z is 1022/1024.
    std::array<int16_t, 3> scale;     // quarter pixels, z in 1/1024
    std::array<int16_t, 3> translate; // the same

    // Multiplies the row vector (x, y, z, 1) by modelViewProj.
    std::array<double, 4> clip(const ModelVertex &v) const {
        std::array<double, 4> c{};
        const double p[4] = {double(v.x), double(v.y), double(v.z), 1.0};
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 4; k++) {
                c[j] += p[k] * modelViewProj[k][j];
            }
        }
        return c;
    }
    std::array<double, 3> screen(const ModelVertex &v) const {
        const std::array<double, 4> c = clip(v);
        // Divides by w, scales and shifts x and y in pixels, and flips y. For example, clip x of 0
        // lands on 640 / 4 = 160.
        return {c[0] / c[3] * scale[0] / 4.0 + translate[0] / 4.0, -c[1] / c[3] * scale[1] / 4.0 + translate[1] / 4.0,
                c[2] / c[3] * scale[2] / 1024.0 + translate[2] / 1024.0};
    }
};

// The command words of one family for the commands these tests use.
struct Family {
    // matrixBits are {projection, load, push} and cullBits are {back, front}, in each family's own
    // flag values.
    Family(const char *name, GBIId id, std::array<uint32_t, 3> matrixBits, std::array<uint32_t, 2> cullBits)
        : name(name), id(id), projectionBit(matrixBits[0]), loadBit(matrixBits[1]), pushBit(matrixBits[2]),
          cullBackBit(cullBits[0]), cullFrontBit(cullBits[1]) {}

    const char *name;
    GBIId id;
    uint32_t projectionBit, loadBit, pushBit; // as the commands carry them
    uint32_t cullBackBit, cullFrontBit;
    // The same lighting and fog bits are used for every family built here.
    uint32_t lightingBit = 0x20000, fogBit = 0x10000;
    uint32_t endList = 0xB8000000u;
    // Each encoder returns one command as {w0, w1}, and Scene::add appends it.
    std::function<std::array<uint32_t, 2>(uint32_t params, uint32_t address)> matrix;
    std::function<std::array<uint32_t, 2>(uint32_t address)> viewport;
    std::function<std::array<uint32_t, 2>(uint32_t light, uint32_t address)> light;
    std::function<std::array<uint32_t, 2>(uint32_t count)> lightCount;
    std::function<std::array<uint32_t, 2>(uint32_t index, uint32_t value)> moveWord;
    std::function<std::array<uint32_t, 2>(uint32_t count, uint32_t first, uint32_t address)> vertex;
    std::function<std::array<uint32_t, 2>(uint32_t a, uint32_t b, uint32_t c)> triangle;
    std::function<std::array<uint32_t, 2>(uint32_t set)> setGeometry;
    std::function<std::array<uint32_t, 2>(uint32_t clear)> clearGeometry;
};

std::array<uint32_t, 2> f3dMoveWord(uint32_t index, uint32_t offset, uint32_t value) {
    // The offset goes in bits 8-23 and the index in bits 0-7.
    return {0xBC000000u | field(offset, 8, 16) | field(index, 0, 8), value};
}

std::array<uint32_t, 2> f3dexMoveWord(uint32_t index, uint32_t offset, uint32_t value) {
    // The index goes in bits 16-23 and the offset in bits 0-15.
    return {0xDB000000u | field(index, 16, 8) | field(offset, 0, 16), value};
}

// scale is the factor triangle indices are stored at: 10 for F3D, 5 for variant C and 2 for F3DEX.
// For example, vertex 4 in F3D is stored as byte 40.
Family f3dStyle(const char *name, GBIId id, uint32_t scale) {
    Family f(name, id, {0x1, 0x2, 0x4}, {0x2000, 0x1000});
    f.matrix = [](uint32_t p, uint32_t a) { return std::array<uint32_t, 2>{0x01000040u | field(p, 16, 8), a}; };
    f.viewport = [](uint32_t a) { return std::array<uint32_t, 2>{0x03800010u, a}; };
    // Light n is written at index 0x86 + 2n.
    f.light = [](uint32_t n, uint32_t a) { return std::array<uint32_t, 2>{0x03000010u | field(0x86 + 2 * n, 16, 8), a}; };
    // n directional lights plus the ambient, 32 bytes each. For example, n = 2 gives 0x80000060.
    f.lightCount = [](uint32_t n) { return f3dMoveWord(2, 0, 0x80000000u + (n + 1) * 32); };
    f.moveWord = [](uint32_t index, uint32_t value) { return f3dMoveWord(index, 0, value); };
    if (id == GBIId::F3DVariantC) {
        f.vertex = [](uint32_t n, uint32_t first, uint32_t a) {
            return std::array<uint32_t, 2>{0x04000000u | field(first * 5, 16, 8) | field(n, 9, 7), a};
        };
    } else {
        f.vertex = [](uint32_t n, uint32_t first, uint32_t a) {
            // Count - 1 goes in bits 20-23, the first slot in 16-19, and the byte length in the
            // low bits. For example, 4 vertices at slot 2 gives 0x04320040.
            return std::array<uint32_t, 2>{0x04000000u | field(n - 1, 20, 4) | field(first, 16, 4) | (n * 16), a};
        };
    }
    f.triangle = [scale](uint32_t a, uint32_t b, uint32_t c) {
        return std::array<uint32_t, 2>{0xBF000000u, field(a * scale, 16, 8) | field(b * scale, 8, 8) | field(c * scale, 0, 8)};
    };
    f.setGeometry = [](uint32_t bits) { return std::array<uint32_t, 2>{0xB7000000u, bits}; };
    f.clearGeometry = [](uint32_t bits) { return std::array<uint32_t, 2>{0xB6000000u, bits}; };
    return f;
}

Family f3dex() {
    Family f = f3dStyle("F3DEX", GBIId::F3DEX, 2);
    f.vertex = [](uint32_t n, uint32_t first, uint32_t a) {
        // The first slot is doubled in bits 16-23, the count goes in bits 10-15, and the byte
        // length minus one fills the low bits.
        return std::array<uint32_t, 2>{0x04000000u | field(first * 2, 16, 8) | field(n, 10, 6) | (n * 16 - 1), a};
    };
    return f;
}

Family f3dex2() {
    Family f("F3DEX2", GBIId::F3DEX2, {0x4, 0x2, 0x0}, {0x400, 0x200});
    f.endList = EndDL;
    // The push bit of this family says "do not push".
    f.matrix = [](uint32_t p, uint32_t a) { return std::array<uint32_t, 2>{0xDA380000u | (p ^ 1), a}; };
    f.viewport = [](uint32_t a) { return std::array<uint32_t, 2>{0xDC080008u, a}; };
    f.light = [](uint32_t n, uint32_t a) { return std::array<uint32_t, 2>{0xDC08000Au | field((n + 2) * 3, 8, 8), a}; };
    f.lightCount = [](uint32_t n) { return f3dexMoveWord(2, 0, n * 24); };
    f.moveWord = [](uint32_t index, uint32_t value) { return f3dexMoveWord(index, 0, value); };
    f.vertex = [](uint32_t n, uint32_t first, uint32_t a) {
        // The count goes in bits 12-19 and the end slot, first + n, in bits 1-7. So loads must end
        // below slot 128.
        return std::array<uint32_t, 2>{0x01000000u | field(n, 12, 8) | field(first + n, 1, 7), a};
    };
    f.triangle = [](uint32_t a, uint32_t b, uint32_t c) {
        return std::array<uint32_t, 2>{0x05000000u | field(a * 2, 16, 8) | field(b * 2, 8, 8) | field(c * 2, 0, 8), 0};
    };
    // The and-mask 0xFFFFFF keeps every mode bit and w1 ORs new ones in. Clearing works the other
    // way: the mask drops the bits and nothing is ORed in.
    f.setGeometry = [](uint32_t bits) { return std::array<uint32_t, 2>{0xD9FFFFFFu, bits}; };
    f.clearGeometry = [](uint32_t bits) { return std::array<uint32_t, 2>{0xD9000000u | (~bits & 0xFFFFFF), 0}; };
    return f;
}

const std::vector<Family> &families() {
    // The order is F3D, F3D variant C, F3DEX, F3DEX2. Tests index it as families()[0] for F3D and
    // [3] or back() for F3DEX2.
    static const std::vector<Family> all{f3dStyle("F3D", GBIId::F3D, 10), f3dStyle("F3D variant C", GBIId::F3DVariantC, 5),
                                         f3dex(), f3dex2()};
    return all;
}

// A scene in emulated memory: viewport, perspective, a pushed modelview product and four
// vertices, written the way each family encodes it.
class Scene : public DisplayListTest {
public:
    explicit Scene(const Family &family) : DisplayListTest(family.id), family(family) {
        // 640 and 480 quarter pixels give a 160x120-pixel half-extent centred at (160, 120),
        // filling a 320x240 image.
        model.scale = {640, 480, 511 * 2};
        model.translate = {640, 480, 511 * 2};
        writeWords(ViewportAddress, {word(model.scale[0], model.scale[1]), word(model.scale[2], 0),
                                     word(model.translate[0], model.translate[1]), word(model.translate[2], 0)});
        const Matrix world = translation(10, -20, -200);
        const Matrix local = scaling(0.5);
        writeMatrix(MatrixAddress, Perspective);
        writeMatrix(MatrixAddress + 64, world);
        writeMatrix(MatrixAddress + 128, local);
        // The same order the list builds: local is multiplied onto world, which sits under the
        // perspective.
        model.modelViewProj = product(product(local, world), Perspective);
        for (uint32_t i = 0; i < vertices.size(); i++) {
            const ModelVertex &v = vertices[i];
            // Each vertex is 16 bytes: x, y; z and padding; s, t; colour.
            writeWords(VertexAddress + i * 16, {word(v.x, v.y), word(v.z, 0), word(v.s, v.t), v.color});
        }
    }

    // The low half is masked so a negative value does not spill into the high half. For example,
    // word(0x1F40, -0x1E00) is 0x1F40E200.
    static uint32_t word(int32_t high, int32_t low) { return (uint32_t(high) << 16) | (uint32_t(low) & 0xFFFF); }

    void writeMatrix(uint32_t address, const Matrix &m) {
        const std::array<uint32_t, 16> words = fixedWords(m);
        std::memcpy(&rdram[address], words.data(), sizeof(words));
    }

    ListWriter &add(ListWriter &w, const std::array<uint32_t, 2> &command) { return w.add(command[0], command[1]); }

    // The set-up every scene starts with; returns the writer for the commands that follow.
    ListWriter begin() {
        ListWriter w = list();
        // A 320-pixel colour image and full scissor, then the viewport. After that: the projection
        // loaded, world loaded, and local multiplied on with the family's push bit.
        w.add(colorImage(2, 320), ColorImageAddress).add(scissor(0, 0), scissorLow(320 * 4, 240 * 4));
        add(w, family.viewport(ViewportAddress));
        add(w, family.matrix(family.projectionBit | family.loadBit, MatrixAddress));
        add(w, family.matrix(family.loadBit, MatrixAddress + 64));
        add(w, family.matrix(family.pushBit, MatrixAddress + 128));
        return w;
    }

    // The set-up with two lights (red-orange along x, green along -y) and the ambient light.
    ListWriter beginLit() {
        // Each light is two colour words and then direction bytes. Light 0 has colour FF8040 with
        // direction (127, 0, 0). Light 1 is green with direction bytes 0x00, 0x81, 0xF0, which is
        // (0, -127, -16). The third record is the 0x20 grey ambient.
        writeWords(LightAddress, {0xFF804000u, 0xFF804000u, 0x7F000000u, 0});
        writeWords(LightAddress + 16, {0x00FF0000u, 0x00FF0000u, 0x0081F000u, 0});
        writeWords(LightAddress + 32, {0x20202000u, 0x20202000u, 0, 0});
        ListWriter w = begin();
        add(w, family.light(0, LightAddress));
        add(w, family.light(1, LightAddress + 16));
        add(w, family.light(2, LightAddress + 32));
        // Two directional lights, so with the ambient the vertices count three.
        add(w, family.lightCount(2));
        return w;
    }

    const Workload &run(ListWriter &w) {
        // The full sync publishes the frame and the end command stops the list. The run should
        // publish exactly one frame with no failure text.
        w.add(FullSync, 0).add(family.endList, 0);
        runTask(ListAddress);
        EXPECT_EQ(output.published.size(), 1u);
        EXPECT_TRUE(output.published.back().failure.empty()) << output.published.back().failure;
        return output.published.back();
    }

    Family family;
    ScreenModel model{};
    // A 40-unit quad around the origin, tilted by the z values of its last two corners, coloured
    // red, green, blue and grey.
    std::array<ModelVertex, 4> vertices{{{-40, -40, 0, 64, 0, 0xFF0000FFu},
                                         {40, -40, 0, 0, 32, 0x00FF00FFu},
                                         {40, 40, 20, 96, -32, 0x0000FFFFu},
                                         {-40, 40, -20, 0, 0, 0x808080FFu}}};
};

TEST(GeometryTest, EveryFamilyTransformsVerticesAsTheConsoleDoes) {
    for (const Family &family : families()) {
        SCOPED_TRACE(family.name);
        Scene scene(family);
        ListWriter w = scene.begin();
        // Loaded into slots 2-5 and drawn from those slots. The draw data renumbers them 0-3, as
        // faceIndices shows.
        scene.add(w, scene.family.vertex(4, 2, VertexAddress));
        scene.add(w, scene.family.triangle(2, 3, 4));
        scene.add(w, scene.family.triangle(2, 4, 5));
        const Workload &workload = scene.run(w);
        const DrawData &data = workload.drawData;

        ASSERT_EQ(data.vertexCount(), 4u);
        for (uint32_t i = 0; i < 4; i++) {
            const ModelVertex &v = scene.vertices[i];
            const std::array<double, 4> clip = scene.model.clip(v);
            const std::array<double, 3> screen = scene.model.screen(v);
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(data.posTransformed[i][k], clip[k], 1e-3 * (1 + std::fabs(clip[k]))) << i << "," << k;
            }
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(data.posScreen[i][k], screen[k], 1e-3 * (1 + std::fabs(screen[k]))) << i << "," << k;
            }
            const uint32_t color = v.color;
            EXPECT_EQ(data.normColVector[i], (std::array<uint8_t, 4>{uint8_t(color >> 24), uint8_t(color >> 16),
                                                                     uint8_t(color >> 8), uint8_t(color)}));
        }
        EXPECT_EQ(data.faceIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        // One world record after the default, one projection record set with the viewport.
        ASSERT_EQ(data.worldTransforms.size(), 2u);
        ASSERT_EQ(data.viewProjTransforms.size(), 2u);
        // 640 / 4, 480 / 4 and 1022 / 1024.
        EXPECT_EQ(data.rspViewportVector[1].scale, (float3{160.0f, 120.0f, 1022 / 1024.0f}));
        EXPECT_EQ(data.worldIndices, (std::vector<uint16_t>(4, 1)));
        EXPECT_EQ(data.viewProjIndices, (std::vector<uint16_t>(4, 1)));

        const FramebufferPair &pair = workload.fbPairs[0];
        ASSERT_EQ(pair.projectionCount, 1u);
        EXPECT_EQ(pair.projections[0].type, ProjectionType::Perspective);
        ASSERT_EQ(pair.projections[0].drawCalls.size(), 1u);
        EXPECT_EQ(pair.projections[0].drawCalls[0].faceCount, 2u);
        // The covered area is the bounds of the screen positions, in quarter pixels.
        double left = 1e9, right = -1e9;
        for (const ModelVertex &v : scene.vertices) {
            left = std::min(left, scene.model.screen(v)[0]);
            right = std::max(right, scene.model.screen(v)[0]);
        }
        // ulx truncates 4 * left, while lrx rounds the right edge up to a whole pixel first.
        EXPECT_EQ(pair.drawColorRect.ulx, int32_t(4 * left));
        EXPECT_EQ(pair.drawColorRect.lrx, int32_t(4 * std::ceil(right)));
    }
}

TEST(GeometryTest, LightsFogAndTextureScalesBecomeRecordsTheVerticesReferTo) {
    for (const Family &family : families()) {
        SCOPED_TRACE(family.name);
        Scene scene(family);
        ListWriter w = scene.beginLit();
        // Index 8 is the fog word. Its halves 0x1F40 and -0x1E00 come out as multiplier 8000 and
        // offset -7680.
        scene.add(w, family.moveWord(8, Scene::word(0x1F40, -0x1E00)));
        scene.add(w, family.setGeometry(family.lightingBit | family.fogBit));
        scene.add(w, family.vertex(2, 0, VertexAddress));
        // Fog alone: the lights stay recorded but the vertex is unlit.
        scene.add(w, family.clearGeometry(family.lightingBit));
        scene.add(w, family.vertex(1, 2, VertexAddress + 32));
        const Workload &workload = scene.run(w);
        const DrawData &data = workload.drawData;

        ASSERT_EQ(data.rspLightVector.size(), 3u);
        const RSPLight &first = data.rspLightVector[0];
        // 0xFF, 0x80 and 0x40 scaled to 0..1. colc holds the same values.
        EXPECT_EQ(first.col, (float3{1.0f, 128 / 255.0f, 64 / 255.0f}));
        EXPECT_EQ(first.colc, first.col);
        EXPECT_EQ(first.posDir, (float3{127.0f, 0.0f, 0.0f}));
        EXPECT_EQ(data.rspLightVector[1].posDir, (float3{0.0f, -127.0f, -16.0f}));
        EXPECT_EQ(data.rspLightVector[2].col, (float3{32 / 255.0f, 32 / 255.0f, 32 / 255.0f}));
        ASSERT_EQ(data.rspFogVector.size(), 1u);
        EXPECT_EQ(data.rspFogVector[0].mul, 8000.0f);
        EXPECT_EQ(data.rspFogVector[0].offset, -7680.0f);
        // The first two vertices were lit by three lights. The third was loaded after lighting was
        // cleared, so it counts zero. Fog stayed on throughout, so every vertex points at fog
        // record 1.
        EXPECT_EQ(data.lightCounts, (std::vector<uint8_t>{3, 3, 0}));
        EXPECT_EQ(data.lightIndices, (std::vector<uint16_t>{0, 0, 0}));
        EXPECT_EQ(data.fogIndices, (std::vector<uint16_t>{1, 1, 1}));
    }
}

TEST(GeometryTest, LightEstimationGathersTheLightsOfEachDraw) {
    const Family &family = families().back();
    Scene scene(family);
    ListWriter w = scene.beginLit();
    scene.add(w, family.setGeometry(family.lightingBit));
    scene.add(w, family.vertex(4, 0, VertexAddress));
    scene.add(w, family.triangle(0, 1, 2));
    scene.add(w, family.triangle(0, 2, 3));
    // The set only ORs fog in, so lighting stays on but the mode change starts a second draw call.
    scene.add(w, family.setGeometry(family.fogBit)); // a second draw call, the same lights
    scene.add(w, family.triangle(0, 1, 3));
    const Workload &workload = scene.run(w);
    const LightAccumulator &lights = workload.fbPairs[0].projections[0].lightAccumulator;
    // One entry per direction, colours weighted by their intensities, summed over both draws.
    ASSERT_EQ(lights.directions.size(), 2u);
    // A light's weight is its colour's squared length: 1 + (128/255)^2 + (64/255)^2 for light 0.
    // colorSum adds colour times weight. Both draws count, hence the factor of 2. Green's weight
    // is 1 per draw.
    const float red = 1.0f + (128 / 255.0f) * (128 / 255.0f) + (64 / 255.0f) * (64 / 255.0f);
    EXPECT_EQ(lights.directions[0].direction, (float4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(lights.directions[0].weight, 2 * red);
    EXPECT_FLOAT_EQ(lights.directions[0].colorSum[2], 2 * 64 / 255.0f * red);
    EXPECT_FLOAT_EQ(lights.directions[1].weight, 2.0f);
    EXPECT_EQ(lights.ambientCount, 2u);
    EXPECT_FLOAT_EQ(lights.ambientSum[0], 2 * 32 / 255.0f);
}

TEST(GeometryTest, TextureCoordinatesAreScaledOrGenerated) {
    Scene scene(families()[3]);
    ListWriter w = scene.begin();
    // Scale 0x8000 in both directions: s = 64 (2.0 in 10.5) becomes 1.0.
    w.add(0xD7000002u, 0x80008000u);
    scene.add(w, scene.family.vertex(4, 0, VertexAddress));
    // Sets lighting and the bit the test name treats as generation. The fifth vertex then carries
    // the raw scales and points at lookAt record 1.
    scene.add(w, scene.family.setGeometry(0x20000 | 0x40000));
    scene.add(w, scene.family.vertex(1, 0, VertexAddress));
    const DrawData &data = scene.run(w).drawData;
    ASSERT_EQ(data.tcVector.size(), 5u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(data.tcVector[i][0], float(scene.vertices[i].s * 0x8000 / double(1 << 21)));
        EXPECT_EQ(data.tcVector[i][1], float(scene.vertices[i].t * 0x8000 / double(1 << 21)));
    }
    EXPECT_EQ(data.tcVector[0][0], 1.0f);
    // Generation hands the scales to the shader.
    EXPECT_EQ(data.tcVector[4], (std::array<float, 2>{32768.0f, 32768.0f}));
    EXPECT_EQ(data.lookAtIndices[4], 1u);
}

TEST(GeometryTest, CullingKeepsFacesOutOrReversesThem) {
    struct Case {
        const char *name;
        bool front, back;
        std::vector<uint32_t> faces;
        bool covers;
    };
    const std::vector<Case> cases{
        {"both", true, true, {}, false},
        {"front", true, false, {2, 1, 0}, false},
        {"back", false, true, {0, 1, 2}, true},
    };
    for (const Family &family : families()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(family.name) + " " + c.name);
            Scene scene(family);
            ListWriter w = scene.begin();
            scene.add(w, family.setGeometry((c.front ? family.cullFrontBit : 0) | (c.back ? family.cullBackBit : 0)));
            scene.add(w, family.vertex(4, 0, VertexAddress));
            scene.add(w, family.triangle(0, 1, 2));
            const Workload &workload = scene.run(w);
            EXPECT_EQ(workload.drawData.faceIndices, c.faces);
            // The triangle faces the viewer: front-face culling keeps it out of the covered
            // area, back-face culling does not.
            EXPECT_EQ(!workload.fbPairs[0].drawColorRect.isNull(), c.covers);
        }
    }
}

TEST(GeometryTest, VertexLoadsOutsideTheTableAreDropped) {
    struct Case {
        uint32_t count, first;
        uint32_t loaded;
    };
    // F3DEX2 encodes the end slot in 7 bits, so its loads stay below 128.
    for (const Case c : {Case{16, 100, 16}, Case{9, 0, 9}}) {
        Scene scene(families()[3]);
        ListWriter w = scene.begin();
        scene.add(w, scene.family.vertex(c.count, c.first, VertexAddress));
        EXPECT_EQ(scene.run(w).drawData.vertexCount(), c.loaded);
    }
    // A count larger than the end slot wraps the first slot and is refused.
    Scene scene(families()[3]);
    ListWriter w = scene.begin();
    // The end slot is 8 and the count 9, so the first slot would be 8 - 9 and the load loads
    // nothing.
    w.add(0x01000000u | field(9, 12, 8) | field(8, 1, 7), VertexAddress);
    EXPECT_EQ(scene.run(w).drawData.vertexCount(), 0u);

    Scene direct(families()[0]);
    direct.state.rsp.reset();
    // 240 + 32 runs past the vertex table and is dropped. 240 + 16 still fits and loads 16.
    direct.state.rsp.setVertex(VertexAddress, 32, 240);
    EXPECT_EQ(direct.output.current.drawData.vertexCount(), 0u);
    direct.state.rsp.setVertex(VertexAddress, 16, 240);
    EXPECT_EQ(direct.output.current.drawData.vertexCount(), 16u);
    // Records past the end of emulated memory are never read.
    direct.state.rsp.setVertex(DisplayListTest::RDRAMSize - 16, 2, 0);
    EXPECT_EQ(direct.output.current.drawData.vertexCount(), 16u);
}

TEST(GeometryTest, IndicesFromCommandsStayInsideTheTables) {
    Scene scene(families()[3]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    scene.writeWords(LightAddress, {0x11223300u, 0x11223300u, 0x01020300u, 0});
    const std::array<RSP::Light, 8> before = rsp.lights;
    // Move memory light 8 (offset 10 x 24) and light colours past the table.
    ListWriter w = scene.list();
    // Light index 10 * 3 is light 8, one past the eight-entry table. The moves at 8 * 24 and
    // 0xFFFF also point past it. None of them changes any light.
    w.add(0xDC08000Au | field(10 * 3, 8, 8), LightAddress)
        .add(f3dexMoveWord(10, 8 * 24, 0xFFFFFFFFu)[0], 0xFFFFFFFFu)
        .add(f3dexMoveWord(10, 0xFFFF, 0xFFFFFFFFu)[0], 0xFFFFFFFFu)
        // Clip ratio offsets beyond the four ratios.
        .add(f3dexMoveWord(4, 0x0024, 0)[0], 7)
        .add(f3dexMoveWord(4, 0x0000, 0)[0], 7)
        // A light count beyond the table.
        .add(f3dexMoveWord(2, 0, 0)[0], 200 * 24)
        .add(EndDL, 0);
    scene.runTask(DisplayListTest::ListAddress);
    EXPECT_EQ(rsp.lights, before);
    EXPECT_EQ(rsp.clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2}));
    EXPECT_EQ(rsp.numLights, RSP::LightCount - 1);

    // An F3D light count word below 32 asks for 255 lights.
    rsp.setLightCount(((16u >> 5) - 1) & 0xFF);
    EXPECT_EQ(rsp.numLights, RSP::LightCount - 1);

    // Branch on depth with a vertex number past the table does not branch.
    DisplayList command{0, 0};
    DisplayList *cursor = &command;
    scene.state.options.forceBranch = true;
    // With the branch forced, vertex 300 is past the table and the cursor stays put. Vertex 3
    // branches: the cursor is left one record before ListAddress, so the next step reads the
    // target.
    rsp.branchZ(DisplayListTest::ListAddress, 300, 0, &cursor);
    EXPECT_EQ(cursor, &command);
    rsp.branchZ(DisplayListTest::ListAddress, 3, 0, &cursor);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(cursor + 1), &scene.rdram[DisplayListTest::ListAddress]);
}

TEST(GeometryTest, MatrixStacksStayWithinTheirBounds) {
    Scene scene(families()[0]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    scene.state.rsp.setGBI(scene.interpreter->gbiManager.getGBIForRDRAM(
        scene.rdram.data(), DisplayListTest::RDRAMSize, DisplayListTest::TextAddress, DisplayListTest::DataAddress));
    // F3D bits: 0x2 loads the modelview, 0x4 multiplies with a push.
    rsp.matrix(MatrixAddress + 64, 0x2);
    for (int i = 0; i < 40; i++) {
        rsp.matrix(MatrixAddress + 64, 0x4);
    }
    EXPECT_EQ(rsp.modelViewStackSize, RSP::ModelViewStackCapacity);
    // Each entry holds one more product; pushes at the top multiply into the top entry.
    EXPECT_EQ(rsp.modelViewStack[1][3][2], -400.0f);
    EXPECT_EQ(rsp.modelView()[3][2], -200.0f * 41);
    // Popping 100 stops at one entry. A pop at one entry does not mark the combined matrix as
    // changed.
    rsp.popMatrix(100);
    EXPECT_EQ(rsp.modelViewStackSize, 1);
    rsp.modelViewProjChanged = false;
    rsp.popMatrix(1);
    EXPECT_FALSE(rsp.modelViewProjChanged);
    for (int i = 0; i < 20; i++) {
        // Setting the mode does not push it, so the stack stays at one entry.
        rsp.setGeometryMode(1);
    }
    EXPECT_EQ(rsp.geometryModeStackSize, 1);
}

TEST(GeometryTest, ChangingAUsedVertexCopiesItSoEarlierTrianglesKeepTheirValues) {
    Scene scene(families()[3]);
    ListWriter w = scene.begin();
    scene.add(w, scene.family.vertex(4, 0, VertexAddress));
    scene.add(w, scene.family.triangle(0, 1, 2));
    // Colour of vertex 2, twice: the first copies it, the second changes the copy.
    w.add(0x02100004u, 0x11223344u).add(0x02100004u, 0x55667788u);
    // Screen position of vertex 3, not yet used: changed in place.
    w.add(0x02180006u, Scene::word(400, -8));
    scene.add(w, scene.family.triangle(0, 2, 3));
    const DrawData &data = scene.run(w).drawData;
    ASSERT_EQ(data.vertexCount(), 5u);
    EXPECT_EQ(data.normColVector[2], (std::array<uint8_t, 4>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(data.normColVector[4], (std::array<uint8_t, 4>{0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(data.lightCounts[4], 0u);
    EXPECT_EQ(data.faceIndices, (std::vector<uint32_t>{0, 1, 2, 0, 4, 3}));
    EXPECT_EQ(data.posScreen[3][0], 100.0f);
    EXPECT_EQ(data.posScreen[3][1], -2.0f);
    EXPECT_EQ(data.modifyPosUints, (std::vector<std::array<uint32_t, 2>>{{6, Scene::word(400, -8)}}));
}

TEST(GeometryTest, OlderFormsScaleIndicesAndPackTriangles) {
    // Four triangles from the bytes of w1 and the nibbles of w0; a zero byte below the
    // highest still draws (0, 0, nibble).
    Scene variantA(f3dStyle("F3D variant A", GBIId::F3DVariantA, 10));
    ListWriter w = variantA.begin();
    variantA.add(w, variantA.family.vertex(8, 0, VertexAddress));
    // The low 16 bits of w0 give nibbles 4, 5, 6, 7. Each byte of w1, lowest first, gives (low
    // nibble, high nibble) plus the next w0 nibble. For example, 0x10 gives (0, 1, 4) and 0x32
    // gives (2, 3, 7).
    w.add(0xB1000000u | 0x7654u, 0x32000110u);
    EXPECT_EQ(variantA.run(w).drawData.faceIndices, (std::vector<uint32_t>{0, 1, 4, 1, 0, 5, 0, 0, 6, 2, 3, 7}));

    // F3D: the remainder of the division by ten is dropped.
    Scene f3d(families()[0]);
    ListWriter f3dList = f3d.begin();
    f3d.add(f3dList, f3d.family.vertex(4, 0, VertexAddress));
    // 35 / 10 = 3, 10 / 10 = 1, 0 / 10 = 0.
    f3dList.add(0xBF000000u, field(35, 16, 8) | field(10, 8, 8) | field(0, 0, 8));
    EXPECT_EQ(f3d.run(f3dList).drawData.faceIndices, (std::vector<uint32_t>{3, 1, 0}));
}

TEST(GeometryTest, ForcedAndInsertedMatricesReplaceTheCombinedTransform) {
    Scene scene(families()[0]);
    scene.writeMatrix(MatrixAddress + 192, scaling(2));
    ListWriter w = scene.begin();
    // The forced matrix spans this record and the three after it, which are skipped.
    w.add(0x039E0040u, MatrixAddress + 192).add(0xB7000000u, 0x20000).add(0xB7000000u, 0x20000).add(0xB7000000u, 0x20000);
    scene.add(w, scene.family.vertex(1, 0, VertexAddress));
    const Workload &workload = scene.run(w);
    EXPECT_EQ(workload.drawData.lightCounts, (std::vector<uint8_t>{0}));
    // The forced scaling(2) replaces the combined transform, so (-40, -40, 0) becomes (-80, -80,
    // 0, 1).
    EXPECT_EQ(workload.drawData.posTransformed[0], (float4{-80.0f, -80.0f, 0.0f, 1.0f}));
    // The world matrix is what is left after taking the projection out of it.
    const float4x4 expected = decodeFixedMatrix(fixedWords(product(scaling(2), [] {
                                                      // This is the inverse of Perspective.
                                                      Matrix inverse{{{1 / 1.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 0, -0.25}, {0, 0, -1, 0.25}}};
                                                      return inverse;
                                                  }())).data());
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(workload.drawData.worldTransforms[1][r][c], expected[r][c], 1e-4) << r << "," << c;
        }
    }

    // Inserted halves: offset 0x20 writes fractions of elements (0,0) and (0,1) of the
    // combined matrix, 0xFFC0 integer halves of the projection, 64 nothing.
    RSP &rsp = scene.state.rsp;
    rsp.modelViewProj = float4x4::identity();
    // 0x00018000 adds fraction 1/65536 to (0,0)'s integer 1 and makes (0,1) 0 + 0.5. Every
    // insertion sets modelViewProjForced.
    rsp.insertMatrix(0x20, 0x00018000u);
    EXPECT_EQ(rsp.modelViewProj[0][0], 1.0f + 1.0f / 65536);
    EXPECT_EQ(rsp.modelViewProj[0][1], 0.5f);
    EXPECT_TRUE(rsp.modelViewProjForced);
    // This gives integer halves 3 and -2. (0,0) keeps 0.5 from 1.5, so it becomes 3.5. (0,1) had
    // no fraction, so it becomes -2.
    rsp.insertMatrix(0xFFC0, 0x0003FFFEu);
    // The fraction half of 1.5 stays.
    EXPECT_EQ(rsp.viewProjection()[0][0], 3.5f);
    EXPECT_EQ(rsp.viewProjection()[0][1], -2.0f);
    const float4x4 before = rsp.modelViewProj;
    rsp.insertMatrix(64, 0xFFFFFFFFu);
    EXPECT_EQ(rsp.modelViewProj, before);
}

TEST(GeometryTest, LinesBecomeScreenAlignedQuadsThatAreNeverCulled) {
    Scene scene(f3dStyle("L3D", GBIId::L3D, 10));
    ListWriter w = scene.begin();
    // Sets both F3D cull bits. The line's quad is still drawn.
    w.add(0xB7000000u, 0x3000);
    scene.add(w, scene.family.vertex(4, 0, VertexAddress));
    // From vertex 0 to vertex 1, width 10: half-width (5 + 1.5) / 2 pixels.
    w.add(0xB5000000u, field(0, 16, 8) | field(10, 8, 8) | 10);
    const Workload &workload = scene.run(w);
    const DrawData &data = workload.drawData;
    ASSERT_EQ(data.vertexCount(), 8u);
    EXPECT_EQ(data.faceIndices, (std::vector<uint32_t>{4, 6, 5, 5, 6, 7}));
    const double h = (10 * 0.5 + 1.5) * 0.5;
    const std::array<double, 3> a = scene.model.screen(scene.vertices[0]);
    const std::array<double, 3> b = scene.model.screen(scene.vertices[1]);
    // The line runs along x, so the quad's corners sit h below and above each end.
    const std::array<std::array<double, 2>, 4> corners{{{b[0], b[1] + h}, {b[0], b[1] - h}, {a[0], a[1] + h}, {a[0], a[1] - h}}};
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_NEAR(data.posScreen[4 + k][0], corners[k][0], 1e-2) << k;
        EXPECT_NEAR(data.posScreen[4 + k][1], corners[k][1], 1e-2) << k;
    }
    // Drawing the line leaves the geometry mode's cull bits set.
    EXPECT_EQ(scene.state.rsp.geometryMode() & 0x3000, 0x3000u);
}

TEST(GeometryTest, ProjectionsKeepAViewAndAProjectionEstimate) {
    Scene scene(families()[0]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    rsp.setGBI(scene.interpreter->gbiManager.getGBIForRDRAM(scene.rdram.data(), DisplayListTest::RDRAMSize,
                                                            DisplayListTest::TextAddress, DisplayListTest::DataAddress));
    const auto near = [](const float4x4 &a, const Matrix &b) {
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                if (std::fabs(a[r][c] - b[r][c]) > 1e-3) {
                    return false;
                }
            }
        }
        return true;
    };
    // A perspective alone: the view stays the identity.
    rsp.matrix(MatrixAddress, 0x3);
    EXPECT_TRUE(near(rsp.viewEstimate(), translation(0, 0, 0)));
    EXPECT_TRUE(near(rsp.projectionEstimate(), Perspective));
    EXPECT_EQ(rsp.projectionKind(), ProjectionType::Perspective);
    // An affine matrix multiplied on moves the view; the merged entry always changes.
    rsp.matrix(MatrixAddress + 64, 0x1);
    EXPECT_TRUE(near(rsp.viewEstimate(), translation(10, -20, -200)));
    EXPECT_TRUE(near(rsp.projectionEstimate(), Perspective));
    EXPECT_TRUE(near(rsp.viewProjection(), product(translation(10, -20, -200), Perspective)));
    // A loaded merged matrix with element (3,3) = 0.5 is split into a camera and a
    // perspective that multiply back to it.
    const Matrix camera{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0.5, 1}}};
    const Matrix merged = product(camera, Perspective);
    scene.writeMatrix(MatrixAddress + 256, merged);
    rsp.matrix(MatrixAddress + 256, 0x3);
    const float4x4 recombined = rsp.viewEstimate() * rsp.projectionEstimate();
    EXPECT_TRUE(near(recombined, merged));
    EXPECT_FALSE(near(rsp.viewEstimate(), translation(0, 0, 0)));
    // Pushes and pops of the projection stay within its sixteen entries.
    for (int i = 0; i < 20; i++) {
        rsp.pushProjectionMatrix();
    }
    // Twenty pushes stop at the capacity, and twenty pops stop at one entry.
    EXPECT_EQ(rsp.projectionStackSize, RSP::ProjectionStackCapacity);
    for (int i = 0; i < 20; i++) {
        rsp.popProjectionMatrix();
    }
    EXPECT_EQ(rsp.projectionStackSize, 1);
}

TEST(GeometryTest, CommitsAppendRecordsOnlyWhenTheTransformChanged) {
    Scene scene(families()[3]);
    ListWriter w = scene.begin();
    scene.add(w, scene.family.vertex(2, 0, VertexAddress));
    scene.add(w, scene.family.vertex(2, 2, VertexAddress + 32));
    // A viewport change alone appends a projection record set and a projection slot.
    scene.add(w, scene.family.viewport(ViewportAddress));
    scene.add(w, scene.family.vertex(1, 0, VertexAddress));
    scene.add(w, scene.family.triangle(0, 1, 2));
    const Workload &workload = scene.run(w);
    const DrawData &data = workload.drawData;
    EXPECT_EQ(data.worldTransforms.size(), 2u);
    EXPECT_EQ(data.viewTransforms.size(), 3u);
    EXPECT_EQ(data.viewProjIndices, (std::vector<uint16_t>{1, 1, 1, 1, 2}));
    // Both loads used the same transform, so one world record serves all five vertices.
    EXPECT_EQ(data.worldIndices, (std::vector<uint16_t>(5, 1)));
    EXPECT_EQ(data.viewportClipRatios[2], (std::array<int16_t, 4>{2, 2, -2, -2}));
    // The top modelview came from the last matrix command, the projection from the first.
    EXPECT_EQ(data.transformsByAddress.count(MatrixAddress + 128), 1u);
    EXPECT_EQ(data.transformsByAddress.count(MatrixAddress), 2u);
}

TEST(GeometryTest, MatrixGroupsStackAndAreEditedByAddress) {
    Scene scene(families()[3]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    MatrixGroup settings;
    settings.pos = 1;
    settings.edit = 1;
    // Pushes group 7 onto the model-view groups (the projection flag is false). The world matrix
    // committed by the vertex load then refers to group record 1.
    rsp.matrixGroup(7, true, false, settings, 0, 0);
    scene.state.rdp.setColorImage(0, 2, 320, ColorImageAddress);
    rsp.setGBI(scene.interpreter->gbiManager.getGBIForRDRAM(scene.rdram.data(), DisplayListTest::RDRAMSize,
                                                            DisplayListTest::TextAddress, DisplayListTest::DataAddress));
    rsp.matrix(MatrixAddress + 64, 0x2);
    rsp.setVertex(VertexAddress, 1, 0);
    DrawData &data = scene.output.current.drawData;
    ASSERT_EQ(data.matrixGroups.size(), 2u);
    EXPECT_EQ(data.matrixGroups[1].id, 7u);
    EXPECT_EQ(data.worldGroupIndices.back(), 1u);
    // Edits reach the group of the matrix committed from this address, keeping its id.
    MatrixGroup edited;
    edited.rot = 0;
    // The edit goes to the group of the matrix committed from this address. The group keeps its id
    // 7 and takes the edited settings, including edit = 0.
    rsp.matrixGroup(MatrixAddress + 64, false, false, edited, 1, 1);
    EXPECT_EQ(data.matrixGroups[1].rot, 0u);
    EXPECT_EQ(data.matrixGroups[1].edit, 0u);
    EXPECT_EQ(data.matrixGroups[1].id, 7u);
    // That group no longer allows edits; an unknown address changes nothing.
    rsp.matrixGroup(MatrixAddress + 64, false, false, settings, 1, 1);
    rsp.matrixGroup(MatrixAddress + 512, false, false, settings, 1, 1);
    // Edits are now refused, and the unknown address matches no group. So pos keeps the value the
    // first edit gave it, not settings' 1.
    EXPECT_EQ(data.matrixGroups[1].pos, 2u);
    // 300 pushes leave 256 entries.
    for (int i = 0; i < 300; i++) {
        rsp.matrixGroup(uint32_t(i), true, true, settings, 0, 0);
    }
    // The stack keeps the newest 256, so the top is id 299.
    EXPECT_EQ(rsp.projectionGroups.size, RSP::MatrixGroupStackCapacity);
    EXPECT_EQ(rsp.projectionGroups.groups[255].id, 299u);
    rsp.popMatrixGroup(0x1FF, true);
    EXPECT_EQ(rsp.projectionGroups.size, 1);
}

TEST(GeometryTest, ModesViewportsAndDepthTestDelimiters) {
    Scene scene(families()[3]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    // The modes after reset.
    EXPECT_EQ(rsp.otherMode().high, 0x80CFFu);
    EXPECT_EQ(rsp.geometryMode(), 0x800000u);
    // Fields are cleared and the value ORed in unmasked; a length of 32 is the whole word.
    rsp.setOtherModeL(2, 20, 0x100000);
    // Shift 20, length 2: bits 20-21 are cleared and 0x200001 is ORed in whole. Bit 0 therefore
    // survives. The RDP's other mode follows.
    rsp.setOtherModeL(2, 20, 0x200001);
    EXPECT_EQ(rsp.otherMode().low, 0x200001u);
    EXPECT_EQ(scene.state.rdp.otherMode.low, 0x200001u);
    rsp.setOtherModeH(32, 0, 0x12345678);
    EXPECT_EQ(rsp.otherMode().high, 0x12345678u);
    for (int i = 0; i < 17; i++) {
        rsp.pushGeometryMode();
        rsp.pushOtherMode();
    }
    // Seventeen pushes stop at sixteen entries.
    EXPECT_EQ(rsp.geometryModeStackSize, 16);
    EXPECT_EQ(rsp.otherModeStackSize, 16);
    // F3DEX2 geometry mode: the and-mask of 24 bits clears bits 24-31.
    rsp.setGeometryMode(0xFF000001u);
    DisplayList command{0xD9FFFFFFu, 0};
    DisplayList *cursor = &command;
    scene.interpreter->loadUCodeGBI(DisplayListTest::TextAddress, DisplayListTest::DataAddress, true);
    scene.interpreter->currentGBI->handlers[0xD9](&scene.state, &cursor);
    // The and-mask 0xFFFFFF is only 24 bits wide, so bits 24-31 of 0xFF000001 are cleared and the
    // lower bits kept.
    EXPECT_EQ(rsp.geometryMode(), 0x00800001u);

    // A viewport with origin 1024 on a 320-pixel image moves by 320 pixels.
    scene.state.rdp.setColorImage(0, 2, 320, ColorImageAddress);
    scene.writeWords(ViewportAddress, {Scene::word(640, 480), 0, Scene::word(640, 480), 0});
    rsp.setViewportOrigin(ViewportAddress, 1024, 0, 0);
    // The scale and translate are 160 pixels. Origin 1024 adds 320 pixels.
    EXPECT_EQ(rsp.viewport().translate[0], 160.0f + 320.0f);
    rsp.setViewportOrigin(ViewportAddress, RSP::NoViewportOrigin, 8, 0);
    // Without an origin, the 8 quarter pixels move the translate by 2, giving 162.
    EXPECT_EQ(rsp.viewport().translate[0], 162.0f);
    rsp.viewportChanged = false;
    rsp.pushViewport();
    rsp.popViewport();
    EXPECT_TRUE(rsp.viewportChanged);
    EXPECT_EQ(rsp.viewport().translate[0], 162.0f);

    // The depth test wraps its triangles in two degenerate ones on the tested vertex.
    rsp.matrix(MatrixAddress, 0x2);
    rsp.setVertex(VertexAddress, 4, 0);
    rsp.vertexTestZ(2);
    rsp.drawTri(0, 1, 3);
    rsp.endVertexTestZ();
    scene.state.flushAttributes();
    // The tested vertex 2 wraps the triangle as (2, 2, 2) before and after. The draw calls carry
    // the test modes 1, 0 and 2.
    EXPECT_EQ(scene.output.current.drawData.faceIndices, (std::vector<uint32_t>{2, 2, 2, 0, 1, 3, 2, 2, 2}));
    std::vector<uint8_t> modes;
    for (const DrawCall &call : scene.output.current.fbPairs[0].projections[0].drawCalls) {
        modes.push_back(call.vertexTestZMode);
    }
    EXPECT_EQ(modes, (std::vector<uint8_t>{1, 0, 2}));
}

TEST(GeometryTest, OtherVertexLayoutsAndOverrides) {
    // 12-byte records take their colour from the table at the colour base plus byte 7.
    Scene variantB(f3dStyle("F3D variant B", GBIId::F3DVariantB, 10));
    variantB.writeWords(LightAddress, {0x01020304u, 0x05060708u, 0x0A0B0C0Du});
    variantB.writeWords(VertexAddress + 0x100, {Scene::word(3, -4), Scene::word(5, 8), Scene::word(64, 32)});
    ListWriter w = variantB.begin();
    // Sets the colour table base to LightAddress.
    w.add(0x07000000u, LightAddress);
    // Count 1, first slot 0. Byte 7 of the record is 8, so the colour is the word at base + 8,
    // 0x0A0B0C0D.
    w.add(0x04000000u | field(0, 20, 4) | field(1, 16, 4), VertexAddress + 0x100);
    const DrawData &colored = variantB.run(w).drawData;
    ASSERT_EQ(colored.vertexCount(), 1u);
    EXPECT_EQ(colored.posVector[0], (float3{3, -4, 5}));
    EXPECT_EQ(colored.normColVector[0], (std::array<uint8_t, 4>{0x0A, 0x0B, 0x0C, 0x0D}));

    Scene scene(families()[3]);
    RSP &rsp = scene.state.rsp;
    rsp.reset();
    scene.state.rdp.setColorImage(0, 2, 320, ColorImageAddress);
    // 24-byte records: the position delta is current minus previous.
    scene.writeWords(VertexAddress + 0x200, {Scene::word(10, 20), Scene::word(30, 0), 0, 0, Scene::word(7, 25),
                                             Scene::word(-30, 0)});
    // The record is 24 bytes: current position (10, 20, 30) and previous (7, 25, -30). Current
    // minus previous is (3, -5, 60).
    rsp.setVertexPrevPos(VertexAddress + 0x200, 1, 5);
    DrawData &data = scene.output.current.drawData;
    ASSERT_EQ(data.vertexCount(), 1u);
    EXPECT_EQ(data.velVector[0], (float3{3, -5, 60}));
    // An override of positions for the buffer at VertexAddress: the second record's floats.
    const float floats[6] = {1.5f, 2.5f, 3.5f, -1.0f, -2.0f, -3.0f};
    std::memcpy(&scene.rdram[LightAddress + 0x40], floats, sizeof(floats));
    // Slot 0 overrides positions for buffer VertexAddress with floats from LightAddress + 0x40.
    // The slot-7 call above the eight slots is expected to change nothing the test checks.
    rsp.setVertexOverride(true, 0, LightAddress + 0x40, VertexAddress);
    rsp.setVertexOverride(true, 7, 0, 0);
    // VertexAddress + 16 is record 1, so the override's second float triple is read.
    rsp.setVertex(VertexAddress + 16, 1, 0);
    EXPECT_EQ(data.posVector[1], (float3{-1.0f, -2.0f, -3.0f}));
    rsp.setVertexOverride(false, 0, 0, 0);
    rsp.setVertex(VertexAddress + 16, 1, 0);
    // With the override off, record 1 is read from memory again: (40, -40, 0).
    EXPECT_EQ(data.posVector[2], (float3{40, -40, 0}));
}

TEST(GeometryTest, PopsAndMoveWordsFollowEachFamilysEncoding) {
    struct Case {
        const char *name;
        GBIId id;
        DisplayList command;
        int32_t modelViewSize; // after three pushes
        float fogMultiplier;   // after the fog word
    };
    const std::vector<Case> cases{
        {"F3D pop of the projection", GBIId::F3D, {0xBD000000u, 1}, 4, 256},
        {"F3D pop", GBIId::F3D, {0xBD000000u, 0}, 3, 256},
        {"F3DEX2 pop of 128 bytes", GBIId::F3DEX2, {0xD8380002u, 128}, 2, 0},
        // The two-dimensional families ignore the fog word.
        {"S2DEX fog word", GBIId::S2DEX, {0xBC000008u, 0x00020000u}, 4, 0},
        {"S2DEX2 fog word", GBIId::S2DEX2, {0xDB080000u, 0x00020000u}, 4, 0},
        {"F3D fog word", GBIId::F3D, {0xBC000008u, 0x00020000u}, 4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DisplayListTest test(c.id);
        test.writeWords(MatrixAddress, {0x00010000u, 0, 0x00010000u, 0, 0, 0x00010000u, 0, 0x00010000u});
        test.list().add(c.command.w0, c.command.w1).add(c.id == GBIId::F3DEX2 || c.id == GBIId::S2DEX2 ? EndDL : 0xB8000000u, 0);
        test.state.rsp.reset();
        test.interpreter->loadUCodeGBI(DisplayListTest::TextAddress, DisplayListTest::DataAddress, true);
        RSP &rsp = test.state.rsp;
        for (int i = 0; i < 3; i++) {
            // pushMask is the family's push flag, so each call pushes the model-view.
            rsp.matrix(MatrixAddress, uint8_t(rsp.pushMask));
        }
        test.interpreter->processDisplayLists(DisplayListTest::ListAddress);
        EXPECT_EQ(rsp.modelViewStackSize, c.modelViewSize);
        EXPECT_EQ(rsp.fog.mul, c.fogMultiplier);
    }
}

} // namespace
} // namespace Lumira::testing
