// Test helpers over SPIR-V words: the Khronos validator and disassembler, and the modules
// compiled for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumira::test {

// The validator's message for a module that is not valid for Vulkan 1.2, empty when it is.
std::string validationError(const std::vector<uint32_t> &words);

// Disassembly with numeric ids, one instruction a line.
std::string disassemble(const std::vector<uint32_t> &words);

// Number of lines of a disassembly that hold the opcode name as a whole word.
int countOpcode(const std::string &disassembly, const std::string &opcode);

} // namespace Lumira::test
