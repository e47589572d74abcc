/*
 * Creates the three compute passes whose SPIR-V is compiled into the binary. Each pass has a
 * pipeline layout with one compute push-constant range and one descriptor set of structured
 * buffers. storageSetBuilder decides which bindings are read-only and which are read-write. Both
 * pipeline creation and ComputePass::createSet use it, so the sets they make match their layouts.
 */
#include "lumira/shaders/vertex_pipelines.h"

#include "lumira/shaders/shader_library.h"

namespace Lumira {

namespace {

const uint32_t rspProcessSpirv[] =
#include "rsp_process.comp.inc"
    ;
const uint32_t rspModifySpirv[] =
#include "rsp_modify.comp.inc"
    ;
const uint32_t rspWorldSpirv[] =
#include "rsp_world.comp.inc"
    ;

// sizeof(words) is the array's size in bytes, N * 4. If either the layout or the shader fails to
// be created, the pass's pipeline is left unset.
template <size_t N>
ComputePass createComputePass(velt::RenderDevice *device, const uint32_t (&words)[N], uint32_t bindingCount,
                              uint32_t writable, uint32_t pushConstantSize) {
    ComputePass pass;
    pass.bindingCount = bindingCount;
    pass.writable = writable;
    velt::DescriptorSetLayoutBuilder set = storageSetBuilder(bindingCount, writable);
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addPushConstant(0, 0, pushConstantSize, velt::RenderShaderStageFlag::COMPUTE);
    layoutBuilder.addDescriptorSet(set.end());
    pass.layout = device->createPipelineLayout(layoutBuilder.end());
    auto shader = device->createShader(words, sizeof(words), "main", velt::RenderShaderFormat::SPIRV);
    if (pass.layout != nullptr && shader != nullptr) {
        pass.pipeline = device->createComputePipeline({pass.layout.get(), shader.get(), nullptr, 0});
    }
    return pass;
}

} // namespace

velt::DescriptorSetLayoutBuilder storageSetBuilder(uint32_t count, uint32_t writable) {
    velt::DescriptorSetLayoutBuilder builder;
    builder.begin();
    // Bindings are numbered from 1, and the last `writable` of them are read-write. Example: count
    // 5 and writable 3 make bindings 1 and 2 read-only and bindings 3 to 5 read-write, since
    // binding + 3 > 5 only from binding 3 on.
    for (uint32_t binding = 1; binding <= count; binding++) {
        if (binding + writable > count) {
            builder.addReadWriteStructuredBuffer(binding);
        } else {
            builder.addStructuredBuffer(binding);
        }
    }
    return builder;
}

std::unique_ptr<velt::RenderDescriptorSet> ComputePass::createSet(velt::RenderDevice *device) const {
    velt::DescriptorSetLayoutBuilder builder = storageSetBuilder(bindingCount, writable);
    return device->createDescriptorSet(builder.end());
}

bool ShaderLibrary::setupVertexPipelines(velt::RenderDevice *device) {
    rspProcess = createComputePass(device, rspProcessSpirv, RSPProcessBindingCount, 3, sizeof(RSPProcessCB));
    rspModify = createComputePass(device, rspModifySpirv, RSPModifyBindingCount, 1, sizeof(RSPModifyCB));
    rspWorld = createComputePass(device, rspWorldSpirv, RSPWorldBindingCount, 3, sizeof(RSPWorldCB));
    // Setup succeeds only if all three pipelines were created.
    return rspProcess.pipeline != nullptr && rspModify.pipeline != nullptr && rspWorld.pipeline != nullptr;
}

} // namespace Lumira
