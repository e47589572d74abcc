// Compiles GLSL that the renderer generates at run time into SPIR-V for Vulkan 1.2, with
// libshaderc. The raster shader cache owns one and calls it from its "Lumira Shader" threads:
// compile() may run on any number of threads at once (each call has its own options and
// result; the shared compiler object is only read).
//
// #include resolves only against the files handed to the constructor (the shader sources
// embedded in the program), never against the file system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumira {

enum class ShaderStage { Vertex, Pixel, Compute };

struct ShaderSourceFile {
    std::string name;
    std::string text;
};

class ShaderCompiler {
public:
    explicit ShaderCompiler(std::vector<ShaderSourceFile> includes = {});
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler &) = delete;
    ShaderCompiler &operator=(const ShaderCompiler &) = delete;

    // False when the compiler library could not be set up (its message was printed).
    bool valid() const { return compiler != nullptr; }

    // SPIR-V words with entry point "main", optimised for performance and without debug
    // information. Throws std::runtime_error whose message is "Shader compilation error: "
    // followed by the compiler's full diagnostics (each naming `sourceName` and the line).
    std::vector<uint32_t> compile(std::string_view text, ShaderStage stage,
                                  const std::string &sourceName = "generated") const;

    const ShaderSourceFile *findInclude(std::string_view name) const;

private:
    struct Library;
    std::unique_ptr<Library> compiler;
    std::vector<ShaderSourceFile> includes;
};

} // namespace Lumira
