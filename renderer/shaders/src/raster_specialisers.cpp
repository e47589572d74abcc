/*
 * Produces pipelines whose programs already have the description's spec constants applied. parse
 * loads the optimised vertex and pixel SPIR-V once, and createPipeline specialises both per
 * description, makes shader modules from the result and builds the pipeline with them. When
 * specialising or module creation fails, including when parse did not succeed, it builds the same
 * description on the uber programs with spec constants instead.
 */
#include "lumira/shaders/raster_specialisers.h"

namespace Lumira {

namespace {

const uint32_t optimisedVertexSpirv[] =
#include "raster.vert.optimised.inc"
    ;
const uint32_t optimisedPixelSpirv[] =
#include "raster.frag.optimised.inc"
    ;

// Per compiler thread, reused so a build allocates only to grow.
thread_local std::vector<SpirvSpecConstant> constants;
thread_local std::vector<uint32_t> vertexOutput;
thread_local std::vector<uint32_t> pixelOutput;

} // namespace

bool RasterSpecialisers::parse() {
    const bool parsed = vertex.parse(optimisedVertexSpirv, sizeof(optimisedVertexSpirv)) &&
                        pixel.parse(optimisedPixelSpirv, sizeof(optimisedPixelSpirv));
    if (!parsed) {
        // Both are reset when either fails, so neither keeps a half-parsed module.
        vertex = {};
        pixel = {};
    }
    return parsed;
}

bool RasterSpecialisers::specialise(const RasterPipelineDesc &desc, std::vector<uint32_t> &vertexWords,
                                    std::vector<uint32_t> &pixelWords) const {
    if (!ready()) {
        return false;
    }
    // resize keeps the capacity, so the per-thread buffers stop allocating once they are large
    // enough; each constant carries one 32-bit value.
    constants.resize(desc.specConstants.size());
    for (size_t i = 0; i < desc.specConstants.size(); i++) {
        constants[i].specId = desc.specConstants[i].index;
        constants[i].values.assign(1, desc.specConstants[i].value);
    }
    const uint32_t count = uint32_t(constants.size());
    return SpirvSpecialiser::specialise(vertex, constants.data(), count, vertexWords, true) &&
           SpirvSpecialiser::specialise(pixel, constants.data(), count, pixelWords, true);
}

std::unique_ptr<velt::RenderPipeline> RasterSpecialisers::createPipeline(RasterPipelineDesc desc) const {
    // The thread-local outputs give each worker its own buffers, so concurrent builds do not share
    // them.
    if (!specialise(desc, vertexOutput, pixelOutput)) {
        return createRasterPipeline(desc);
    }
    velt::RenderDevice *device = desc.device;
    const std::unique_ptr<velt::RenderShader> vertexShader = device->createShader(
        vertexOutput.data(), vertexOutput.size() * 4, "main", velt::RenderShaderFormat::SPIRV);
    const std::unique_ptr<velt::RenderShader> pixelShader = device->createShader(
        pixelOutput.data(), pixelOutput.size() * 4, "main", velt::RenderShaderFormat::SPIRV);
    if (vertexShader == nullptr || pixelShader == nullptr) {
        return createRasterPipeline(desc);
    }
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    // Cleared because the specialised words already contain the values; desc is a copy, so the
    // caller's constants are untouched.
    desc.specConstants.clear();
    // The pipeline keeps what it needs of the modules.
    return createRasterPipeline(desc);
}

} // namespace Lumira
