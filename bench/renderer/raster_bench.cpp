// Triangles per second on lavapipe at 320x240: a workload of small shaded triangles drawn
// by the framebuffer renderer (vertex pass, uber pipeline, resolve), next to the same
// triangles through a plain pipeline that only writes a constant colour, at 1x and 4x MSAA.
#include <benchmark/benchmark.h>

#include "geometry_scene.h"

namespace Lumira::testing {
namespace {

// SPIR-V words for the constant-colour vertex stage, taken from the included list; sizeof gives
// the byte count that createShader receives.
const uint32_t plainVertexSpirv[] =
#include "plain.vert.inc"
    ;
// The matching pixel stage, passed to createShader the same way.
const uint32_t plainPixelSpirv[] =
#include "plain.frag.inc"
    ;

// 50 batches of a 6 x 5 grid of vertices, 40 triangles each: 2,000 triangles of about
// 6 x 6 pixels over the whole screen.
std::vector<SceneBatch> gridScene() {
    std::vector<SceneBatch> batches;
    for (int b = 0; b < 50; b++) {
        SceneBatch batch;
        // Batches form a grid of 10 columns by 5 rows, 30 apart in x and 44 apart in y. For
        // example, b = 23 is column 3, row 2, so left = -150 + 90 = -60 and top = -110 + 88 = -22.
        // Each batch spans 25 by 28 units.
        const int left = -150 + (b % 10) * 30, top = -110 + (b / 10) * 44;
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 6; x++) {
                // Positions step 5 in x and 7 in y. The byte fields ramp with the grid position: x
                // * 40 reaches 200 at x = 5 and y * 50 reaches 200 at y = 4, so neither wraps a
                // uint8_t.
                batch.vertices.push_back({int16_t(left + x * 5), int16_t(top + y * 7), 0, uint8_t(x * 40),
                                          uint8_t(y * 50), 200, 255});
            }
        }
        // There are 5 by 4 quads, each split into two triangles. The row stride is 6 because each
        // row holds 6 vertices, so i + 1 is to the right, i + 6 is below and i + 7 is below-right.
        // At x = 0, y = 0 this gives {0, 1, 7} and {0, 7, 6}. The last quad, i = 22, reaches
        // vertex 29, the final one.
        for (uint32_t y = 0; y < 4; y++) {
            for (uint32_t x = 0; x < 5; x++) {
                const uint32_t i = y * 6 + x;
                batch.triangles.push_back({i, i + 1, i + 7});
                batch.triangles.push_back({i, i + 7, i + 6});
            }
        }
        batches.push_back(batch);
    }
    return batches;
}

struct Bench {
    explicit Bench(uint32_t samples) : gpu(samples) {
        // An identity matrix with -200 on z in its fourth row.
        scene.modelView = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -200, 1}}};
        scene.build(gridScene());
        // The workload is built once, before timing starts, so the timed loops measure only
        // drawing.
        workload = scene.run();
        // Taken from the built draw data rather than a fixed 2,000, so the rate counts the faces
        // actually drawn.
        triangles = workload.drawData.faceCount();
    }
    GeometryScene scene;
    GeometryDevice gpu;
    Workload workload;
    uint32_t triangles = 0;
};

void BM_UberTriangles(benchmark::State &state) {
    // The argument is the MSAA sample count, 1 or 4.
    Bench bench(uint32_t(state.range(0)));
    for (auto _ : state) {
        bench.gpu.draw(bench.workload);
    }
    // Items are triangles, so the reported rate is triangles per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.triangles);
}
// Real time is used because time spent waiting on the device does not show up as CPU time.
BENCHMARK(BM_UberTriangles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTriangles(benchmark::State &state) {
    const uint32_t samples = uint32_t(state.range(0));
    Bench bench(samples);
    GeometryDevice &gpu = bench.gpu;
    // One renderer draw before the loop fills the vertex outputs and the target that the plain
    // path looks up and reuses below; the timed loop never writes them.
    gpu.draw(bench.workload);
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, true);
    auto layout = gpu.device->createPipelineLayout(layoutBuilder.end());
    auto vertexShader = gpu.device->createShader(plainVertexSpirv, sizeof(plainVertexSpirv), "main",
                                                 velt::RenderShaderFormat::SPIRV);
    auto pixelShader = gpu.device->createShader(plainPixelSpirv, sizeof(plainPixelSpirv), "main",
                                                velt::RenderShaderFormat::SPIRV);
    velt::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    // The format, depth format and sample count follow the renderer's target, so this pipeline can
    // draw into that same target.
    desc.renderTargetFormat[0] = velt::RenderFormat::R8G8B8A8_UNORM;
    desc.renderTargetCount = 1;
    desc.depthTargetFormat = RasterDepthFormat;
    desc.multisampling.sampleCount = samples;
    // One slot and one element: the only input this pipeline reads is the screen-position output.
    desc.inputSlots = RasterInputLayout::slots;
    desc.inputSlotsCount = 1;
    desc.inputElements = RasterInputLayout::elements;
    desc.inputElementsCount = 1;
    auto pipeline = gpu.device->createGraphicsPipeline(desc);
    RenderTarget *target = gpu.targets.find({GeometryScene::ColorImage, GeometryScene::Width, 2});
    OutputBuffers &outputs = gpu.renderer->vertexOutputs();
    // The faces as the renderer uploaded them, in an index buffer of this benchmark.
    GrowableBuffer faces;
    const std::vector<uint32_t> &indices = bench.workload.drawData.faceIndices;
    // The byte size is the count times 4 because the indices are 32-bit, matching R32_UINT below.
    faces.upload(gpu.device.get(), indices.data(), indices.size() * 4, velt::RenderBufferFlag::INDEX);
    for (auto _ : state) {
        // Each iteration records its frame into the worker's command list within this object's
        // lifetime.
        RenderWorkerExecution execution(gpu.worker.get());
        velt::RenderCommandList &list = *gpu.worker->commandList;
        target->beginDrawing(list);
        const velt::RenderViewport viewport = {0, 0, float(GeometryScene::Width), float(GeometryScene::Height), 0, 1};
        list.setViewports(&viewport, 1);
        const velt::RenderRect scissor = {0, 0, int32_t(GeometryScene::Width), int32_t(GeometryScene::Height)};
        list.setScissors(&scissor, 1);
        list.setPipeline(pipeline.get());
        list.setGraphicsPipelineLayout(layout.get());
        // The view covers the buffer's whole capacity, not just the part this workload wrote.
        const velt::RenderVertexBufferView view = {outputs[OutputBuffer::ScreenPos].buffer->at(0),
                                                   uint32_t(outputs[OutputBuffer::ScreenPos].capacity)};
        list.setVertexBuffers(0, &view, 1, RasterInputLayout::slots);
        const velt::RenderIndexBufferView indexView = {faces.buffer->at(0), uint32_t(faces.capacity),
                                                       velt::RenderFormat::R32_UINT};
        list.setIndexBuffer(&indexView);
        // The index count is three per triangle, drawn as one instance.
        list.drawIndexedInstanced(uint32_t(indices.size()), 1, 0, 0, 0);
        // The resolve is included so that the 4x case pays the same resolve step as the uber path.
        target->resolve(list);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.triangles);
}
BENCHMARK(BM_PlainTriangles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Lumira::testing
