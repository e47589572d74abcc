/*
 * Assembles the full GLSL text of the raster vertex and fragment programs for one shader
 * description. The embedded source's body follows a preamble that defines getRenderParams() with
 * the description's five words as constants, and RASTER_RENDER_PARAMS expands to that call.
 */
#include "lumira/shaders/raster_shader_text.h"

#include <string_view>

namespace Lumira {

namespace {

// {name, text} of raster.vert, raster.frag and common/*.glsl, embedded at configure time.
const std::vector<ShaderSourceFile> Sources = {
#include "raster_sources.inc"
};

const std::string &sourceText(std::string_view name) {
    for (const ShaderSourceFile &file : Sources) {
        if (file.name == name) {
            return file.text;
        }
    }
    // An unknown name yields an empty text, so programText then emits only the preamble.
    static const std::string none;
    return none;
}

// The program's text after its #version line, which the generated text states first.
std::string_view body(std::string_view text) {
    if (text.starts_with("#version")) {
        const size_t end = text.find('\n');
        // A #version line with no newline leaves an empty body.
        return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return text;
}

std::string programText(const ShaderDescription &description, std::string_view program) {
    std::string text = "#version 450\n#include \"common/render_params.glsl\"\nRenderParams getRenderParams() {";
    text += shaderDescriptionText(description);
    text += "; return rp; }\n#define RASTER_RENDER_PARAMS getRenderParams()\n";
    text += body(sourceText(program));
    return text;
}

void appendStatement(std::string &text, const char *field, uint32_t value) {
    text += "rp.";
    text += field;
    text += " = ";
    text += std::to_string(value);
    text += "U;";
}

} // namespace

std::string shaderDescriptionText(const ShaderDescription &description) {
    // e.g. omL = 5 with the other fields 0 gives "RenderParams rp;rp.omL = 5U;rp.omH = 0U;rp.ccL =
    // 0U;rp.ccH = 0U;rp.flags = 0U;".
    std::string text = "RenderParams rp;";
    appendStatement(text, "omL", description.omL);
    appendStatement(text, "omH", description.omH);
    appendStatement(text, "ccL", description.ccL);
    appendStatement(text, "ccH", description.ccH);
    appendStatement(text, "flags", description.flags);
    return text;
}

RasterShaderText generateRasterShaderText(const ShaderDescription &description) {
    return {programText(description, "raster.vert"), programText(description, "raster.frag")};
}

const std::vector<ShaderSourceFile> &rasterShaderSources() { return Sources; }

} // namespace Lumira
