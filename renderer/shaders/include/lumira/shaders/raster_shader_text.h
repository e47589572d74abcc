// Text of the raster programs with a key's five words built in: the embedded GLSL of the
// raster vertex and pixel programs behind a function that returns the words as constants.
// The run-time compiler (ShaderCompiler, with rasterShaderSources() as its includes) turns
// it into modules in which the words are constants; the inspector saves it for a draw.
// Reads only the key.
#pragma once

#include <string>
#include <vector>

#include "lumira/shaders/raster_shader_cache.h"
#include "lumira/shaders/shader_compiler.h"

namespace Lumira {

// The statements that fill the words: "RenderParams rp;rp.omL = 1U;..." in the order omL,
// omH, ccL, ccH, flags, each an unsigned decimal number.
std::string shaderDescriptionText(const ShaderDescription &description);

struct RasterShaderText {
    std::string vertex;
    std::string pixel;
};
RasterShaderText generateRasterShaderText(const ShaderDescription &description);

// The raster programs and the shared files they include, by the names they include them by.
const std::vector<ShaderSourceFile> &rasterShaderSources();

} // namespace Lumira
