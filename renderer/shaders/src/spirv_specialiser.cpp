/*
 * Parses a SPIR-V module into a dependency graph of its instructions and a depth-ordered list of
 * them. parse resets all state and keeps only the caller's word pointer, so those words must
 * outlive any use of the graph. read checks the header and records each instruction's word offset,
 * which instruction defines each result id, and the decoration and phi instructions. buildGraph
 * then links each type, operand and phi parent to the instruction using it, and each branch to its
 * target labels; it also records SpecId decorations and picks an integer constant to stand in for
 * switches. sort checks the graph has no cycle and orders instructions by depth; any failure
 * prints to stderr and clears everything.
 */
#include "lumira/shaders/spirv_specialiser.h"

#include <algorithm>
#include <cstdio>

#include "spirv_opcodes.h"

namespace Lumira {

using namespace spirv;

namespace {

constexpr uint32_t MagicNumber = 0x07230203u;
// Highest header version word accepted; read rejects any module whose version word is larger.
constexpr uint32_t MaxVersion = 0x10600u;
// The universal limit on result ids; a larger bound would only size tables for ids no module
// can use.
constexpr uint32_t MaxBound = 0x400000u;
// SpecIds index a table, so a hostile one must not make it huge.
constexpr uint32_t MaxSpecId = 0xFFFFu;

} // namespace

// The result of parse is dropped here; on failure the object is left cleared.
SpirvSpecialiser::SpirvSpecialiser(const uint32_t *moduleWords, size_t byteSize) { parse(moduleWords, byteSize); }

// Called before parsing and again after any failed step, so a rejected module never leaves partial
// tables behind.
void SpirvSpecialiser::clear() {
    words = nullptr;
    wordCount = 0;
    instructions.clear();
    dependencyCounts.clear();
    dependentCounts.clear();
    order.clear();
    resultInstructions.clear();
    specConstants.clear();
    decorations.clear();
    phis.clear();
    dependentNodes.clear();
    switchConstantId = None;
}

bool SpirvSpecialiser::parse(const uint32_t *moduleWords, size_t byteSize) {
    clear();
    words = moduleWords;
    // Trailing bytes that do not fill a word are dropped, e.g. 23 bytes give 5 words. The && chain
    // matters: buildGraph needs read's id table and sort needs buildGraph's edges.
    wordCount = byteSize / 4;
    if (read() && buildGraph() && sort()) {
        return true;
    }
    clear();
    return false;
}

// Prepends to the singly linked list of `from`'s dependents, which is stored in the shared
// dependentNodes vector and ended by None. A walk therefore visits dependents newest first. `from`
// must be a valid instruction index.
void SpirvSpecialiser::addEdge(uint32_t from, uint32_t to) {
    dependentNodes.push_back({to, instructions[from].firstDependent});
    instructions[from].firstDependent = uint32_t(dependentNodes.size() - 1);
}

bool SpirvSpecialiser::read() {
    // The header must be checked before words[1] and words[3] are read below.
    if (wordCount < HeaderWords || words == nullptr) {
        fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != MagicNumber) {
        fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] > MaxVersion) {
        fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                MaxVersion);
        return false;
    }
    // Word offsets are stored as uint32_t, so this keeps every offset below the None sentinel.
    if (wordCount >= None) {
        fprintf(stderr, "SPIR-V Parsing error. The module holds too many words.\n");
        return false;
    }
    // Header word 3 is the result id bound; every result id must be smaller.
    const uint32_t bound = words[3];
    if (bound > MaxBound) {
        fprintf(stderr, "SPIR-V Parsing error. Result ID bound %u is too large.\n", bound);
        return false;
    }
    // Maps each result id to the index of its defining instruction, with None marking undefined
    // ids. If an id is defined twice, the later definition replaces the earlier one.
    resultInstructions.assign(bound, None);
    // The offset is 64-bit so that offset + count below cannot wrap.
    for (uint64_t offset = HeaderWords; offset < wordCount;) {
        const uint32_t count = wordCountOf(words[offset]);
        const uint32_t opcode = opcodeOf(words[offset]);
        // A zero count would never advance the offset, so the loop would not end.
        if (count == 0) {
            fprintf(stderr, "SPIR-V Parsing error. Instruction at word %llu has a word count of 0.\n",
                    static_cast<unsigned long long>(offset));
            return false;
        }
        if (offset + count > wordCount) {
            fprintf(stderr, "SPIR-V Parsing error. Instruction at word %llu is truncated.\n",
                    static_cast<unsigned long long>(offset));
            return false;
        }
        const uint32_t index = uint32_t(instructions.size());
        instructions.push_back({uint32_t(offset), None});
        const ResultInfo info = resultInfo(opcode);
        if (info.hasResult) {
            // The result id follows the result type when there is one: word 2 with a type, word 1
            // without.
            const uint32_t idWord = info.hasType ? 2 : 1;
            if (idWord >= count) {
                fprintf(stderr, "SPIR-V Parsing error. Instruction at word %llu is truncated.\n",
                        static_cast<unsigned long long>(offset));
                return false;
            }
            const uint32_t id = words[offset + idWord];
            if (id >= bound) {
                fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            resultInstructions[id] = index;
        }
        if (opcode == OpDecorate || opcode == OpMemberDecorate) {
            decorations.push_back(index);
        } else if (opcode == OpPhi) {
            phis.push_back(index);
        }
        offset += count;
    }
    return true;
}

bool SpirvSpecialiser::buildGraph() {
    const uint32_t bound = uint32_t(resultInstructions.size());
    bool hasSwitch = false;
    bool failed = false;
    // Checks that an id is in range and defined; returns its instruction or None.
    auto definition = [&](uint32_t id, const char *rangeMessage, const char *undefinedMessage) {
        if (id >= bound) {
            fprintf(stderr, rangeMessage, id);
            failed = true;
            return None;
        }
        if (resultInstructions[id] == None) {
            fprintf(stderr, undefinedMessage, id);
            failed = true;
        }
        return resultInstructions[id];
    };
    constexpr const char *InvalidOperand = "SPIR-V Parsing error. Invalid Operand ID: %u.\n";
    constexpr const char *InvalidResult = "SPIR-V Parsing error. Result %u is not valid.\n";
    // The loop stops at the first failure that the lambda reports.
    for (uint32_t i = 0; i < instructions.size() && !failed; i++) {
        const uint32_t *instruction = words + instructions[i].wordOffset;
        const uint32_t count = wordCountOf(instruction[0]);
        const uint32_t opcode = opcodeOf(instruction[0]);
        if (!isAccepted(opcode)) {
            fprintf(stderr, "%s is not supported yet.\n", opcodeName(opcode));
            return false;
        }
        if (resultInfo(opcode).hasType) {
            const uint32_t type =
                definition(instruction[1], "SPIR-V Parsing error. Invalid Type ID: %u.\n", InvalidResult);
            if (failed) {
                return false;
            }
            // The type's definition must sort before every instruction that uses it.
            addEdge(type, i);
            // The first OpConstant of integer type is remembered by its result id, instruction[2],
            // for switch replacement.
            if (opcode == OpConstant && switchConstantId == None &&
                opcodeOf(words[instructions[type].wordOffset]) == OpTypeInt) {
                switchConstantId = instruction[2];
            }
        }
        forEachIdOperand(instruction, count, [&](uint32_t id) {
            const uint32_t from = definition(id, InvalidOperand, InvalidResult);
            if (!failed) {
                addEdge(from, i);
            }
        });
        // Label edges run the other way, from the branching instruction to the label, so a block's
        // label sorts after the branches into it.
        forEachLabelOperand(instruction, count, [&](uint32_t label) {
            const uint32_t to = definition(label, InvalidOperand, InvalidOperand);
            if (!failed) {
                addEdge(i, to);
            }
        });
        if (failed) {
            return false;
        }
        // Operand layout: word 1 is the target, word 2 the decoration and word 3 the SpecId
        // literal.
        if (opcode == OpDecorate && count >= 4 && instruction[2] == DecorationSpecId) {
            const uint32_t target = definition(instruction[1], InvalidOperand, InvalidOperand);
            const uint32_t specId = instruction[3];
            if (failed) {
                return false;
            }
            // Caps specConstants at 65536 entries, since the table is indexed by SpecId.
            if (specId > MaxSpecId) {
                fprintf(stderr, "SPIR-V Parsing error. Invalid SpecId: %u.\n", specId);
                return false;
            }
            // Resizing fills any skipped SpecIds with default entries. A repeated SpecId keeps
            // only its last decoration.
            if (specConstants.size() <= specId) {
                specConstants.resize(specId + 1);
            }
            specConstants[specId] = {target, i};
        }
        if (opcode == OpSwitch) {
            hasSwitch = true;
        }
        if (opcode == OpPhi) {
            // Phi operands come in pairs after the result id: a value at odd words and a parent
            // block label at even words from 4. The value edges were already added above; this
            // adds an edge from each parent label.
            for (uint32_t word = 4; word < count && !failed; word += 2) {
                const uint32_t parent = definition(instruction[word], "SPIR-V Parsing error. Invalid Parent ID: %u.\n",
                                                   "SPIR-V Parsing error. Invalid Parent ID: %u.\n");
                if (!failed) {
                    addEdge(parent, i);
                }
            }
        }
    }
    if (failed) {
        return false;
    }
    // A switch is only supported when some integer constant exists to replace its selector.
    if (hasSwitch && switchConstantId == None) {
        fprintf(stderr, "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
                        "automatically is not supported yet.\n");
        return false;
    }
    return true;
}

bool SpirvSpecialiser::sort() {
    const uint32_t count = uint32_t(instructions.size());
    dependencyCounts.assign(count, 0);
    dependentCounts.assign(count, 0);
    // Duplicate edges are counted once each, e.g. an add using the same id twice has two incoming
    // edges. The decrements below match this.
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t node = instructions[i].firstDependent; node != None; node = dependentNodes[node].next) {
            dependencyCounts[dependentNodes[node].instruction]++;
            dependentCounts[i]++;
        }
    }

    std::vector<uint32_t> remaining = dependencyCounts;
    std::vector<uint32_t> stack;
    std::vector<uint32_t> topological;
    topological.reserve(count);
    // Kahn's algorithm with a stack. Seeding from the highest index down makes the lowest index
    // pop first.
    for (uint32_t i = count; i > 0; i--) {
        if (remaining[i - 1] == 0) {
            stack.push_back(i - 1);
        }
    }
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        topological.push_back(i);
        for (uint32_t node = instructions[i].firstDependent; node != None; node = dependentNodes[node].next) {
            if (--remaining[dependentNodes[node].instruction] == 0) {
                stack.push_back(dependentNodes[node].instruction);
            }
        }
    }
    // Instructions never reached have an incoming edge left unresolved, which only a cycle such as
    // a loop back-edge leaves.
    if (topological.size() < count) {
        fprintf(stderr, "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly "
                        "from loop operations).\n");
        return false;
    }

    // The depth of a node is its longest path from any root. The nodes are visited in topological
    // order, so each depth is final before it is passed on. Example: a type at depth 0 feeds a
    // constant at depth 1; an add using both gets max(0+1, 1+1) = 2.
    std::vector<uint32_t> depth(count, 0);
    for (uint32_t i : topological) {
        for (uint32_t node = instructions[i].firstDependent; node != None; node = dependentNodes[node].next) {
            uint32_t &dependentDepth = depth[dependentNodes[node].instruction];
            dependentDepth = std::max(dependentDepth, depth[i] + 1);
        }
    }
    order.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        order[i] = i;
    }
    // A stable sort keeps module order among instructions of equal depth.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
    return true;
}

} // namespace Lumira
