// Test helpers over SPIR-V words (the Khronos validator and disassembler) and for running a
// check on many threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Lumira::test {

// The validator's message for a module that is not valid for Vulkan 1.2, empty when it is.
std::string validationError(const std::vector<uint32_t> &words);

// Disassembly with numeric ids, one instruction a line.
std::string disassemble(const std::vector<uint32_t> &words);

// Number of lines of a disassembly that hold the opcode name as a whole word.
int countOpcode(const std::string &disassembly, const std::string &opcode);

// Runs check(thread, round) for `rounds` rounds on each of `threads` threads at once and
// returns how many calls returned false.
int failuresOnThreads(int threads, int rounds, const std::function<bool(int thread, int round)> &check);

} // namespace Lumira::test
