#include "lumira/shaders/shader_library.h"

#include <cstdint>

namespace Lumira {

namespace {

const uint32_t idleComputeSpirv[] =
#include "idle.comp.inc"
    ;

} // namespace

bool ShaderLibrary::setupCommonShaders(velt::RenderInterface *renderInterface, velt::RenderDevice *device) {
    if (renderInterface->getCapabilities().shaderFormat != velt::RenderShaderFormat::SPIRV) {
        return false;
    }
    idleLayout = device->createPipelineLayout(velt::RenderPipelineLayoutDesc{});
    auto shader = device->createShader(idleComputeSpirv, sizeof(idleComputeSpirv), "main",
                                       velt::RenderShaderFormat::SPIRV);
    if (idleLayout == nullptr || shader == nullptr) {
        return false;
    }
    idlePipeline = device->createComputePipeline({idleLayout.get(), shader.get(), nullptr, 0});
    return idlePipeline != nullptr;
}

} // namespace Lumira
