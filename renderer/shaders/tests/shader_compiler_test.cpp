/*
 * Tests ShaderCompiler with an in-memory include table. Every stage must compile to SPIR-V that
 * passes validation and carries no OpName. A failure must throw runtime_error with a fixed prefix
 * and the given source name and line. An include missing from the table must fail even when it is
 * an absolute path. Compiling on several threads at once must give exactly the words a
 * single-threaded compile gives.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lumira/shaders/shader_compiler.h"
#include "spirv_module.h"

namespace Lumira {
namespace {

// scaled() uses SCALE, so computeText must define it before the include line.
const std::vector<ShaderSourceFile> Includes = {
    {"common/scale.glsl", "uint scaled(uint value) { return value * SCALE; }\n"},
};

// The scale changes the output, so each value yields a different module for the threading test to
// compare.
std::string computeText(uint32_t scale) {
    return "#version 450\n#define SCALE " + std::to_string(scale) +
           "u\n#include \"common/scale.glsl\"\n"
           "layout(local_size_x = 1) in;\n"
           "layout(set = 0, binding = 0) buffer Output { uint values[]; } outputBuffer;\n"
           "void main() { outputBuffer.values[0] = scaled(outputBuffer.values[1]); }\n";
}

// Returns the message of a runtime_error, or "no error" if nothing was thrown. Any other exception
// type propagates to the test.
std::string what(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "no error";
}

TEST(ShaderCompiler, CompilesEveryStageIntoValidSpirv) {
    const ShaderCompiler compiler(Includes);
    ASSERT_TRUE(compiler.valid());
    const struct {
        ShaderStage stage;
        std::string text;
    } cases[] = {
        {ShaderStage::Vertex, "#version 450\nlayout(location = 0) in vec4 position;\n"
                              "void main() { gl_Position = position; }\n"},
        {ShaderStage::Pixel, "#version 450\nlayout(location = 0) out vec4 color;\n"
                             "void main() { color = vec4(1.0, 0.5, 0.0, 1.0); }\n"},
        {ShaderStage::Compute, computeText(3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<uint32_t> words = compiler.compile(c.text, c.stage);
        // More than 5 words means the five-word header plus at least one instruction.
        ASSERT_GT(words.size(), 5u);
        EXPECT_EQ(words[0], 0x07230203u);
        EXPECT_EQ(test::validationError(words), "");
        EXPECT_EQ(test::countOpcode(test::disassemble(words), "OpName"), 0) << "no debug information";
    }
}

TEST(ShaderCompiler, ThrowsTheCompilersFullDiagnostics) {
    const ShaderCompiler compiler(Includes);
    const std::string syntax = what([&] {
        compiler.compile("#version 450\nvoid main() {\n    uint x = undefinedName;\n}\n", ShaderStage::Compute,
                         "key 1234");
    });
    EXPECT_EQ(syntax.rfind("Shader compilation error: ", 0), 0u) << syntax;
    EXPECT_NE(syntax.find("key 1234:3:"), std::string::npos) << syntax;
    EXPECT_NE(syntax.find("undefinedName"), std::string::npos) << syntax;

    // Includes come from the table alone, never from the file system.
    for (const char *name : {"missing.glsl", "/etc/hostname"}) {
        // The missing relative name and the absolute path must both give the same "no shader
        // source named" message.
        const std::string missing = what([&] {
            compiler.compile(std::string("#version 450\n#include \"") + name + "\"\nvoid main() {}\n",
                             ShaderStage::Compute);
        });
        EXPECT_EQ(missing.rfind("Shader compilation error: ", 0), 0u) << missing;
        EXPECT_NE(missing.find(std::string("no shader source named \"") + name + "\""), std::string::npos) << missing;
    }
}

TEST(ShaderCompiler, CompilesOnManyThreadsAtOnceAsItDoesOnOne) {
    const ShaderCompiler compiler(Includes);
    std::vector<std::vector<uint32_t>> expected;
    for (uint32_t scale = 1; scale <= 4; scale++) {
        expected.push_back(compiler.compile(computeText(scale), ShaderStage::Compute));
    }
    // Four threads run two rounds each, and scale (thread + round) % 4 + 1 varies across them. For
    // example, thread 3 in round 1 gets scale 1 and must match expected[0].
    const int failures = test::failuresOnThreads(4, 2, [&](int thread, int round) {
        const uint32_t scale = uint32_t(thread + round) % 4 + 1;
        return compiler.compile(computeText(scale), ShaderStage::Compute) == expected[scale - 1];
    });
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace Lumira
