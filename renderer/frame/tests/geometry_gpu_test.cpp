// Triangles of a hand-built F3DEX2 list in emulated memory, processed and drawn on lavapipe:
// the vertex pass's output and the drawn pictures against a double-precision model of the
// console's work, flat and Gouraud, lit, fogged and depth-tested, and resolved from 4x MSAA.
#include <gtest/gtest.h>


#include "geometry_scene.h"
#include "lumira/shaders/spirv_bindings.h"

namespace Lumira::testing {
namespace {

uint8_t channel(uint32_t texel, int k) {
    return uint8_t(texel >> (8 * k));
}

// Two lit and fogged faces far away, a flat triangle in front of them and a Gouraud one
// that cuts through them.
std::vector<SceneBatch> litScene() {
    SceneBatch wall;
    wall.lit = wall.fog = true;
    wall.vertices = {{-120, -90, -80, 30, 20, 110, 255},
                     {120, -90, -80, 0, 0, 127, 255},
                     {120, 90, -80, 90, 60, 70, 255},
                     {-120, 90, -80, uint8_t(-60), uint8_t(-40), 100, 255},
                     {-100, -70, 40, 127, 0, 0, 255},
                     {-100, 70, 40, 90, 90, 0, 255}};
    wall.triangles = {{0, 1, 2}, {0, 2, 3}, {3, 0, 4}, {3, 4, 5}};
    SceneBatch flat;
    flat.smooth = false;
    flat.vertices = {{-40, -40, 60, 250, 40, 30, 0}, {50, -30, 60, 0, 255, 0, 0}, {0, 50, 60, 0, 0, 255, 0}};
    flat.triangles = {{0, 1, 2}};
    SceneBatch gouraud;
    gouraud.vertices = {{-110, 60, -200, 255, 255, 0, 0}, {-20, 80, 100, 0, 255, 255, 0}, {-70, -80, -20, 255, 0, 255, 0}};
    gouraud.triangles = {{0, 1, 2}};
    return {wall, flat, gouraud};
}

TEST(GeometryGPUTest, VertexPassTransformsLightsAndFogsAsTheModel) {
    GeometryScene scene;
    std::vector<SceneBatch> batches = litScene();
    // The game places the Gouraud triangle's second vertex at (100.25, 20.5) itself.
    batches[2].screenWrites = {{1, GeometryScene::half2(401, 82)}};
    scene.build(batches);
    const Workload &workload = scene.run();
    GeometryDevice gpu;
    ASSERT_TRUE(gpu.ok);
    ASSERT_TRUE(gpu.draw(workload));

    OutputBuffers &outputs = gpu.renderer->vertexOutputs();
    const uint32_t count = workload.drawData.vertexCount();
    ASSERT_EQ(count, 12u);
    const std::vector<uint8_t> positions = gpu.readBuffer(outputs[OutputBuffer::ScreenPos].buffer.get(), count * 16);
    const std::vector<uint8_t> colors = gpu.readBuffer(outputs[OutputBuffer::Colors].buffer.get(), count * 16);
    uint32_t index = 0;
    for (const SceneBatch &batch : batches) {
        for (const SceneVertex &v : batch.vertices) {
            SCOPED_TRACE(index);
            const ModelVertex expected = scene.model(batch, v);
            float position[4], color[4];
            std::memcpy(position, &positions[index * 16], 16);
            std::memcpy(color, &colors[index * 16], 16);
            const bool written = index == 10;
            EXPECT_NEAR(position[0], written ? 100.25 : expected.screen[0], 2e-3);
            EXPECT_NEAR(position[1], written ? 20.5 : expected.screen[1], 2e-3);
            EXPECT_NEAR(position[2], expected.screen[2], 1e-5);
            EXPECT_NEAR(position[3], expected.screen[3], 1e-3);
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(color[k], expected.color[k], 1e-4) << "channel " << k;
            }
            index++;
        }
    }
    // World-space streams: positions by the world matrix, normals by its inverse transpose.
    RSPWorldProcessor world(gpu.device.get(), gpu.library);
    DrawDataBuffers buffers;
    std::string failure;
    ASSERT_TRUE(buffers.upload(gpu.device.get(), workload.drawData, false, failure)) << failure;
    {
        RenderWorkerExecution execution(gpu.worker.get());
        world.bind(workload.drawData, buffers, outputs, 0.0f, 1.0f);
        EXPECT_EQ(world.world.vertexCount, count);
        world.record(*gpu.worker->commandList, gpu.library, outputs);
    }
    const std::vector<uint8_t> worldPositions = gpu.readBuffer(outputs[OutputBuffer::WorldPos].buffer.get(), count * 16);
    const std::vector<uint8_t> worldNormals = gpu.readBuffer(outputs[OutputBuffer::WorldNorm].buffer.get(), count * 16);
    const Mat modelView = GeometryScene::quantized(scene.modelView);
    const SceneVertex &v = batches[0].vertices[1];
    const Vec4 expectedWorld = transform({double(v.x), double(v.y), double(v.z), 1.0}, modelView);
    float worldPosition[4], worldNormal[4];
    std::memcpy(worldPosition, &worldPositions[16], 16);
    std::memcpy(worldNormal, &worldNormals[16], 16);
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(worldPosition[k], expectedWorld[k], 1e-3) << k;
    }
    // The normal (0, 0, 127) turned by the rotation about y, which its inverse transpose keeps.
    EXPECT_NEAR(worldNormal[0], modelView[2][0], 1e-4);
    EXPECT_NEAR(worldNormal[1], 0.0, 1e-4);
    EXPECT_NEAR(worldNormal[2], modelView[2][2], 1e-4);
    // A second bind with no new vertices dispatches nothing.
    world.bind(workload.drawData, buffers, outputs, 0.0f, 1.0f);
    EXPECT_EQ(world.world.vertexCount, 0u);

    // The model's lights and fog reach into the picture: lit colours vary, fog is partial.
    const ModelVertex lit = scene.model(batches[0], batches[0].vertices[0]);
    EXPECT_GT(lit.color[0], 0.3);
    EXPECT_GT(lit.color[3], 0.05);
    EXPECT_LT(lit.color[3], 0.95);
}

// A drawn frame between two game frames: every vertex moved by its velocity since the
// previous game frame and the world matrices the interpolation blended for this drawn frame
// and the one before it. The world pass places each vertex at this frame's weight and takes
// its velocity against the frame before.
TEST(GeometryGPUTest, WorldPassPlacesVerticesAtBothDrawnFramesWeights) {
    GeometryScene scene;
    scene.build(litScene());
    Workload workload = scene.run();
    DrawData &d = workload.drawData;
    const float3 velocity = {8.0f, -4.0f, 2.0f};
    d.velVector.assign(d.velVector.size(), velocity);
    const auto moved = [](float4x4 m, float dx) {
        m[3][0] += dx;
        return m;
    };
    d.interpolatedWorldTransforms.clear();
    d.prevWorldTransforms.clear();
    for (const float4x4 &m : d.worldTransforms) {
        d.interpolatedWorldTransforms.push_back(moved(m, 10.0f));
        d.prevWorldTransforms.push_back(moved(m, -30.0f));
    }
    const float previousWeight = 0.25f, currentWeight = 0.75f;

    GeometryDevice gpu;
    ASSERT_TRUE(gpu.ok);
    DrawDataBuffers buffers;
    OutputBuffers outputs;
    std::string failure;
    ASSERT_TRUE(buffers.upload(gpu.device.get(), d, true, failure)) << failure;
    ASSERT_TRUE(outputs.reserve(gpu.device.get(), d.vertexCount(), failure)) << failure;
    RSPWorldProcessor world(gpu.device.get(), gpu.library);
    {
        RenderWorkerExecution execution(gpu.worker.get());
        world.bind(d, buffers, outputs, previousWeight, currentWeight);
        world.record(*gpu.worker->commandList, gpu.library, outputs);
    }
    const uint32_t count = d.vertexCount();
    const std::vector<uint8_t> positions = gpu.readBuffer(outputs[OutputBuffer::WorldPos].buffer.get(), count * 16);
    const std::vector<uint8_t> velocities = gpu.readBuffer(outputs[OutputBuffer::WorldVel].buffer.get(), count * 16);
    for (uint32_t i = 0; i < count; i++) {
        SCOPED_TRACE(i);
        const uint32_t m = d.worldIndices[i];
        const auto at = [&](const float4x4 &matrix, float weight) {
            float4 p{};
            for (int k = 0; k < 3; k++) {
                p[k] = d.posVector[i][k] - velocity[k] * (1.0f - weight);
            }
            p[3] = 1.0f;
            return p * matrix;
        };
        const float4 current = at(d.interpolatedWorldTransforms[m], currentWeight);
        const float4 previous = at(d.prevWorldTransforms[m], previousWeight);
        float position[4], vel[4];
        std::memcpy(position, &positions[i * 16], 16);
        std::memcpy(vel, &velocities[i * 16], 16);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(position[k], current[k], 1e-2) << k;
            EXPECT_NEAR(vel[k], current[k] - previous[k], 1e-2) << k;
        }
    }
}

// Compares the read-back picture with the model where the model knows the pixel; returns
// the pixels compared.
uint32_t expectPicture(const std::vector<uint32_t> &texels, const ModelPicture &picture, int tolerance) {
    uint32_t compared = 0, wrong = 0;
    for (size_t i = 0; i < texels.size(); i++) {
        if (!picture.known[i]) {
            continue;
        }
        compared++;
        for (int k = 0; k < 3; k++) {
            const int expected = int(std::lround(picture.color[i][k] * 255));
            if (std::abs(int(channel(texels[i], k)) - expected) > tolerance && wrong++ < 5) {
                ADD_FAILURE() << "pixel (" << i % picture.width << ", " << i / picture.width << ") channel " << k
                              << ": " << int(channel(texels[i], k)) << " against " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    return compared;
}

TEST(GeometryGPUTest, ShadedDepthTestedFoggedSceneMatchesTheModel) {
    GeometryScene scene;
    // Two cycles: fog by the shade alpha over the shade colour, then the pixel as it is.
    scene.cycleTypeBits = 1;
    scene.combineHigh = 0xFC000000u | (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
    scene.combineLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (4u << 15) | (7u << 12) | (4u << 9) |
                       (0u << 6) | (7u << 3) | 0u;
    scene.renderMode = 0x10 | 0x20 | (3u << 30) | (2u << 26) | (1u << 20);
    const std::vector<SceneBatch> batches = litScene();
    scene.build(batches);
    const Workload &workload = scene.run();
    GeometryDevice gpu;
    ASSERT_TRUE(gpu.ok);
    ASSERT_TRUE(gpu.draw(workload));

    const Vec4 fog{0x60 / 255.0, 0xA0 / 255.0, 0xE0 / 255.0, 1};
    ModelPicture picture(GeometryScene::Width, GeometryScene::Height);
    for (const SceneBatch &batch : batches) {
        for (const auto &t : batch.triangles) {
            picture.draw(scene.model(batch, batch.vertices[t[0]]), scene.model(batch, batch.vertices[t[1]]),
                         scene.model(batch, batch.vertices[t[2]]), batch.smooth, [&](const Vec4 &shade) {
                             Vec4 out = shade;
                             for (int k = 0; k < 3; k++) {
                                 out[k] = fog[k] * shade[3] + shade[k] * (1 - shade[3]);
                             }
                             return out;
                         });
        }
    }
    const std::vector<uint32_t> texels = gpu.read(GeometryScene::ColorImage, GeometryScene::Width, GeometryScene::Height);
    ASSERT_EQ(texels.size(), picture.color.size());
    // Colours within 2 of 255 per channel; pixels within 0.75 pixels of an edge are skipped.
    EXPECT_GT(expectPicture(texels, picture, 2), 20000u);
    // The specialised pipelines of the scene's state draw the same picture.
    gpu.cache.waitForBuilds();
    EXPECT_EQ(gpu.cache.specializedShaderCount(), 2u); // smooth and flat shading
    ASSERT_TRUE(gpu.draw(workload));
    EXPECT_EQ(gpu.read(GeometryScene::ColorImage, GeometryScene::Width, GeometryScene::Height), texels);
    // Keys are asked for once until the cache forgets them.
    gpu.cache.waitForBuilds();
    EXPECT_EQ(gpu.cache.specializedShaderCount(), 2u);
    gpu.cache.destroyAll();
    EXPECT_EQ(gpu.cache.specializedShaderCount(), 0u);
    ASSERT_TRUE(gpu.draw(workload));
    gpu.cache.waitForBuilds();
    EXPECT_EQ(gpu.cache.specializedShaderCount(), 2u);

    // The flat triangle shows its first vertex's colour at its centre, in front of the wall.
    const SceneBatch &flat = batches[1];
    double x = 0, y = 0;
    for (const SceneVertex &v : flat.vertices) {
        x += scene.model(flat, v).screen[0] / 3;
        y += scene.model(flat, v).screen[1] / 3;
    }
    const uint32_t centre = texels[size_t(y) * GeometryScene::Width + size_t(x)];
    EXPECT_EQ(channel(centre, 0), 250);
    EXPECT_EQ(channel(centre, 1), 40);
    EXPECT_EQ(channel(centre, 2), 30);
}

std::vector<uint32_t> spirvModule(const std::string &name) {
    return readSpirvFile(std::string(LUMIRA_SPIRV_DIR) + "/" + name + ".spv");
}

TEST(GeometryGPUTest, RasterProgramBindingsAreInTheUberLayout) {
    GeometryDevice gpu;
    ASSERT_TRUE(gpu.ok);
    const RasterShaderUber &uber = *gpu.cache.getUberShader();
    velt::DescriptorSetLayoutBuilder frameSet = uber.frameSetBuilder();
    uint32_t arraySize = 0;
    velt::DescriptorSetLayoutBuilder textureSet = uber.textureSetBuilder(&arraySize);
    std::vector<SpirvBinding> layout = layoutBindings(frameSet.end(), 0);
    const std::vector<SpirvBinding> textures = layoutBindings(textureSet.end(), 1);
    layout.insert(layout.end(), textures.begin(), textures.end());
    // Lavapipe has no descriptor indexing: the fixed array.
    EXPECT_EQ(arraySize, RasterShaderUber::FixedTextureCount);
    for (const char *shader : {"raster.vert", "raster.frag"}) {
        SCOPED_TRACE(shader);
        const std::vector<uint32_t> words = spirvModule(shader);
        const auto bindings = readSpirvBindings(words.data(), words.size());
        ASSERT_TRUE(bindings.has_value());
        EXPECT_EQ(*bindings, layout);
    }
}

TEST(GeometryGPUTest, MultisampledTrianglesResolveByCoverage) {
    GeometryScene scene;
    SceneBatch batch;
    batch.smooth = false;
    batch.vertices = {{-130, -100, 0, 255, 128, 0, 255}, {140, -40, 0, 0, 0, 0, 255}, {-20, 110, 0, 0, 0, 0, 255}};
    batch.triangles = {{0, 1, 2}};
    scene.build({batch});
    const Workload &workload = scene.run();
    GeometryDevice gpu(4);
    ASSERT_TRUE(gpu.ok);
    ASSERT_TRUE(gpu.draw(workload));
    const std::vector<uint32_t> texels = gpu.read(GeometryScene::ColorImage, GeometryScene::Width, GeometryScene::Height);
    ASSERT_EQ(texels.size(), size_t(GeometryScene::Width) * GeometryScene::Height);

    // The standard four sample positions; a pixel is the colour by the share of covered
    // samples over the black it was cleared to.
    const ModelVertex a = scene.model(batch, batch.vertices[0]);
    const ModelVertex b = scene.model(batch, batch.vertices[1]);
    const ModelVertex c = scene.model(batch, batch.vertices[2]);
    const double samples[4][2] = {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}};
    const std::array<const Vec4 *, 3> corners{&a.screen, &b.screen, &c.screen};
    const double winding =
        (b.screen[0] - a.screen[0]) * (c.screen[1] - a.screen[1]) - (b.screen[1] - a.screen[1]) * (c.screen[0] - a.screen[0]);
    uint32_t partial = 0, wrong = 0;
    for (uint32_t y = 0; y < GeometryScene::Height; y++) {
        for (uint32_t x = 0; x < GeometryScene::Width; x++) {
            int covered = 0;
            bool ambiguous = false;
            for (const auto &s : samples) {
                const double px = x + s[0], py = y + s[1];
                bool inside = true;
                for (int e = 0; e < 3; e++) {
                    const Vec4 &p = *corners[e];
                    const Vec4 &q = *corners[(e + 1) % 3];
                    const double side = (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0]);
                    ambiguous |= std::fabs(side) / std::hypot(q[0] - p[0], q[1] - p[1]) < 0.02;
                    inside &= side * winding >= 0;
                }
                covered += inside ? 1 : 0;
            }
            if (ambiguous) {
                continue;
            }
            partial += covered > 0 && covered < 4 ? 1 : 0;
            const uint32_t texel = texels[size_t(y) * GeometryScene::Width + x];
            const double share = covered / 4.0;
            const int expected[3] = {int(std::lround(255 * share)), int(std::lround(128 / 255.0 * share * 255)), 0};
            for (int k = 0; k < 3; k++) {
                if (std::abs(int(channel(texel, k)) - expected[k]) > 2 && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": " << int(channel(texel, k))
                                  << " against " << expected[k];
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(partial, 100u);
}

} // namespace
} // namespace Lumira::testing
