// Rewrites a SPIR-V module for fixed values of its specialisation constants: the constants
// become plain constants, the integer and boolean arithmetic on them folds, branches and
// switches on folded conditions resolve, code that can no longer run or be used goes, and
// debug names are dropped. The driver then gets a smaller module with the values built in.
//
// A module is parsed once into a dependency graph; the parse is read-only afterwards, so any
// number of threads may specialise it at once, each with its own thread-local scratch. The
// parse keeps a pointer to the module's words, which must outlive it.
// Failures print one line on standard error and return false; nothing throws. Malformed
// input (zero or overlong word counts, ids out of range, truncated operands) is refused at
// parse, and no step reads past the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumira {

struct SpirvSpecConstant {
    uint32_t specId = 0;
    std::vector<uint32_t> values;
};

class SpirvSpecialiser {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    SpirvSpecialiser() = default;
    // Parses at once; check empty() or call parse() again to learn the result.
    SpirvSpecialiser(const uint32_t *words, size_t byteSize);

    // Replaces the previous parse. False (with its message printed) leaves the specialiser
    // empty.
    bool parse(const uint32_t *words, size_t byteSize);
    bool empty() const { return instructions.empty(); }

    // Writes the module with the given constants applied into output. With optimise off
    // only the constants are patched, phis cleaned and removed words compacted.
    static bool specialise(const SpirvSpecialiser &source, const SpirvSpecConstant *constants,
                           uint32_t constantCount, std::vector<uint32_t> &output, bool optimise);

private:
    struct Instruction {
        uint32_t wordOffset = 0;
        uint32_t firstDependent = None;
    };
    struct SpecConstantSlot {
        uint32_t constantInstruction = None;
        uint32_t decorationInstruction = None;
    };
    struct DependentNode {
        uint32_t instruction = 0;
        uint32_t next = None;
    };

    friend class Specialisation;

    bool read();
    bool buildGraph();
    bool sort();
    void clear();
    void addEdge(uint32_t from, uint32_t to);

    const uint32_t *words = nullptr;
    uint64_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> dependencyCounts;
    std::vector<uint32_t> dependentCounts;
    std::vector<uint32_t> order;
    std::vector<uint32_t> resultInstructions;
    std::vector<SpecConstantSlot> specConstants;
    std::vector<uint32_t> decorations;
    std::vector<uint32_t> phis;
    std::vector<DependentNode> dependentNodes;
    uint32_t switchConstantId = None;
};

} // namespace Lumira
