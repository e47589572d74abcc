/*
 * Wraps the shaderc C API to compile GLSL text to SPIR-V for the Vulkan 1.2 target, answering
 * #include directives from a fixed table of named sources given at construction. compile creates
 * options per call, registers resolveInclude and releaseInclude with this object as user data,
 * compiles, and throws std::runtime_error on any failure. Each include result lives in a heap
 * IncludeResult that shaderc hands back for release, and the compiler handle is released when the
 * Library is destroyed.
 */
#include "lumira/shaders/shader_compiler.h"

#include <cstdio>
#include <stdexcept>

#include <shaderc/shaderc.h>

namespace Lumira {

struct ShaderCompiler::Library {
    shaderc_compiler_t handle = nullptr;
    // Owns the compiler handle; a Library exists only when initialization succeeded.
    ~Library() { shaderc_compiler_release(handle); }
};

namespace {

// Let unique_ptr release shaderc's options and results on every path, including the throws in
// compile.
struct OptionsDeleter {
    void operator()(shaderc_compile_options_t options) const { shaderc_compile_options_release(options); }
};
struct ResultDeleter {
    void operator()(shaderc_compilation_result_t result) const { shaderc_result_release(result); }
};

shaderc_shader_kind kindOf(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Vertex:
        return shaderc_vertex_shader;
    case ShaderStage::Pixel:
        return shaderc_fragment_shader;
    case ShaderStage::Compute:
        break;
    }
    return shaderc_compute_shader;
}

// An include answered from the compiler's table; a name it lacks gets an empty source name
// and the reason as its content, which the compiler reports as the error.
struct IncludeResult {
    shaderc_include_result result = {};
    std::string message;
};

// A relative include names a file beside the including one first, then from the root.
const ShaderSourceFile *findInclude(const ShaderCompiler &compiler, const char *requested, int type,
                                    const char *requesting) {
    const std::string_view from(requesting);
    const size_t slash = from.rfind('/');
    if (type == shaderc_include_type_relative && slash != std::string_view::npos) {
        // e.g. "common/a.glsl" including "b.glsl" tries "common/b.glsl" first, then "b.glsl"; a
        // requester without a slash goes straight to the root lookup.
        const std::string beside = std::string(from.substr(0, slash + 1)) + requested;
        if (const ShaderSourceFile *file = compiler.findInclude(beside)) {
            return file;
        }
    }
    return compiler.findInclude(requested);
}

shaderc_include_result *resolveInclude(void *userData, const char *requested, int type, const char *requesting,
                                       size_t) {
    const auto *compiler = static_cast<const ShaderCompiler *>(userData);
    auto *include = new IncludeResult;
    if (const ShaderSourceFile *file = findInclude(*compiler, requested, type, requesting)) {
        // Points into the table's strings, which live as long as the compiler object, so nothing
        // is copied.
        include->result.source_name = file->name.data();
        include->result.source_name_length = file->name.size();
        include->result.content = file->text.data();
        include->result.content_length = file->text.size();
    } else {
        // The message is kept inside the IncludeResult so the content pointer stays valid until
        // release.
        include->message = std::string("no shader source named \"") + requested + "\"";
        include->result.source_name = "";
        include->result.content = include->message.data();
        include->result.content_length = include->message.size();
    }
    // Pointing user_data at the owning object lets releaseInclude free the whole allocation from
    // the result pointer alone.
    include->result.user_data = include;
    return &include->result;
}

void releaseInclude(void *, shaderc_include_result *result) { delete static_cast<IncludeResult *>(result->user_data); }

} // namespace

ShaderCompiler::ShaderCompiler(std::vector<ShaderSourceFile> includeFiles) : includes(std::move(includeFiles)) {
    shaderc_compiler_t handle = shaderc_compiler_initialize();
    // On failure compiler stays null, and each compile call throws instead of using a null handle.
    if (handle == nullptr) {
        fprintf(stderr, "shaderc_compiler_initialize failed.\n");
        return;
    }
    compiler = std::make_unique<Library>();
    compiler->handle = handle;
}

ShaderCompiler::~ShaderCompiler() = default;

const ShaderSourceFile *ShaderCompiler::findInclude(std::string_view name) const {
    // Exact whole-name match; the first matching entry wins.
    for (const ShaderSourceFile &file : includes) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

std::vector<uint32_t> ShaderCompiler::compile(std::string_view text, ShaderStage stage,
                                              const std::string &sourceName) const {
    if (compiler == nullptr) {
        throw std::runtime_error("Shader compilation error: the shader compiler is not available");
    }
    std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(shaderc_compile_options_initialize());
    if (options == nullptr) {
        throw std::runtime_error("Shader compilation error: shaderc_compile_options_initialize failed");
    }
    shaderc_compile_options_set_source_language(options.get(), shaderc_source_language_glsl);
    shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
    shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
    // The callback takes a non-const pointer; resolveInclude only reads through it.
    shaderc_compile_options_set_include_callbacks(options.get(), resolveInclude, releaseInclude,
                                                  const_cast<ShaderCompiler *>(this));
    std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(shaderc_compile_into_spv(
        compiler->handle, text.data(), text.size(), kindOf(stage), sourceName.c_str(), "main", options.get()));
    if (result == nullptr) {
        throw std::runtime_error("Shader compilation error: the compiler returned no result");
    }
    if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
        throw std::runtime_error(std::string("Shader compilation error: ") +
                                 shaderc_result_get_error_message(result.get()));
    }
    const size_t bytes = shaderc_result_get_length(result.get());
    const auto *words = reinterpret_cast<const uint32_t *>(shaderc_result_get_bytes(result.get()));
    // The result length is in bytes; dividing by 4 gives the SPIR-V word count, and the words are
    // copied out before the result is released.
    return std::vector<uint32_t>(words, words + bytes / 4);
}

} // namespace Lumira
