#include "spirv_module.h"

#include <sstream>

#include <spirv-tools/libspirv.hpp>

namespace Lumira::test {

std::string validationError(const std::vector<uint32_t> &words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_2);
    std::string message;
    tools.SetMessageConsumer([&](spv_message_level_t, const char *, const spv_position_t &, const char *text) {
        message += text;
        message += '\n';
    });
    if (tools.Validate(words)) {
        return {};
    }
    return message.empty() ? "invalid" : message;
}

std::string disassemble(const std::vector<uint32_t> &words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_2);
    std::string text;
    tools.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_NONE);
    return text;
}

int countOpcode(const std::string &disassembly, const std::string &opcode) {
    std::istringstream lines(disassembly);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream tokens(line);
        std::string token;
        while (tokens >> token) {
            if (token == opcode) {
                count++;
                break;
            }
        }
    }
    return count;
}

} // namespace Lumira::test
