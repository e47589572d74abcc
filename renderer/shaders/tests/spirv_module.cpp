/*
 * Wraps the SPIRV-Tools validator and disassembler for Vulkan 1.2 modules, counts the lines of a
 * disassembly that name an opcode, and runs a check on several threads while summing its failures.
 */
#include "spirv_module.h"

#include <atomic>
#include <sstream>
#include <thread>

#include <spirv-tools/libspirv.hpp>

namespace Lumira::test {

std::string validationError(const std::vector<uint32_t> &words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_2);
    std::string message;
    // Collects every validator message, one per line; a failure that reports no message returns
    // "invalid", so a failed module never yields an empty string.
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
            // The token must equal the opcode exactly, so OpSpecConstant does not match
            // OpSpecConstantOp, and the break counts each line once.
            if (token == opcode) {
                count++;
                break;
            }
        }
    }
    return count;
}

int failuresOnThreads(int threads, int rounds, const std::function<bool(int thread, int round)> &check) {
    // Atomic because every thread adds to it; all threads are joined before the total is read.
    std::atomic<int> failures = 0;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++) {
        running.emplace_back([&, t] {
            for (int round = 0; round < rounds; round++) {
                failures += check(t, round) ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : running) {
        thread.join();
    }
    return failures;
}

} // namespace Lumira::test
