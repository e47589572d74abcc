// What the specialiser knows of each SPIR-V opcode: whether it accepts it, which words are
// id operands and which are block labels. Grammar facts (result and result type) come from
// the Khronos headers.
#pragma once

#include <cstdint>

namespace Lumira::spirv {

constexpr uint32_t Removed = 0xFFFFFFFFu;

// Opcodes the specialiser reads or writes.
enum Opcode : uint32_t {
    OpTypeInt = 21,
    OpTypeBool = 20,
    OpConstantTrue = 41,
    OpConstantFalse = 42,
    OpConstant = 43,
    OpSpecConstantTrue = 48,
    OpSpecConstantFalse = 49,
    OpSpecConstant = 50,
    OpSpecConstantOp = 52,
    OpFunctionCall = 57,
    OpDecorate = 71,
    OpMemberDecorate = 72,
    OpSource = 3,
    OpName = 5,
    OpMemberName = 6,
    OpBitcast = 124,
    OpIAdd = 128,
    OpISub = 130,
    OpIMul = 132,
    OpUDiv = 134,
    OpSDiv = 135,
    OpLogicalEqual = 164,
    OpLogicalNotEqual = 165,
    OpLogicalOr = 166,
    OpLogicalAnd = 167,
    OpLogicalNot = 168,
    OpSelect = 169,
    OpIEqual = 170,
    OpINotEqual = 171,
    OpUGreaterThan = 172,
    OpSGreaterThan = 173,
    OpUGreaterThanEqual = 174,
    OpSGreaterThanEqual = 175,
    OpULessThan = 176,
    OpSLessThan = 177,
    OpULessThanEqual = 178,
    OpSLessThanEqual = 179,
    OpShiftRightLogical = 194,
    OpShiftRightArithmetic = 195,
    OpShiftLeftLogical = 196,
    OpBitwiseOr = 197,
    OpBitwiseXor = 198,
    OpBitwiseAnd = 199,
    OpNot = 200,
    OpPhi = 245,
    OpSelectionMerge = 247,
    OpLabel = 248,
    OpBranch = 249,
    OpBranchConditional = 250,
    OpSwitch = 251,
};

constexpr uint32_t DecorationSpecId = 1;
constexpr uint32_t HeaderWords = 5;

inline uint32_t opcodeOf(uint32_t word) { return word & 0xFFFFu; }
inline uint32_t wordCountOf(uint32_t word) { return word >> 16; }

struct ResultInfo {
    bool hasResult = false;
    bool hasType = false;
};
ResultInfo resultInfo(uint32_t opcode);

// The opcode's name as the SPIR-V headers spell it, "Unknown" for numbers they lack.
const char *opcodeName(uint32_t opcode);

bool isAccepted(uint32_t opcode);
bool isTerminator(uint32_t opcode);

// Which words of an instruction are id operands: from `first`, `count` of them (All = to
// the end), `stride` words apart; the operand at position `literal` (counted among the
// operands) is a literal, a string when `literalString`.
struct OperandLayout {
    static constexpr uint8_t All = 0xFF;
    static constexpr int8_t NoLiteral = -1;
    uint8_t first = 0;
    uint8_t count = 0;
    uint8_t stride = 1;
    int8_t literal = NoLiteral;
    bool literalString = false;
};
// instruction points at the instruction's first word; wordCount bounds every read.
OperandLayout operandLayout(const uint32_t *instruction, uint32_t wordCount);

// Calls f(id) for each id operand inside the instruction's words.
template <typename F> void forEachIdOperand(const uint32_t *instruction, uint32_t wordCount, F &&f) {
    const OperandLayout layout = operandLayout(instruction, wordCount);
    if (layout.first == 0) {
        return;
    }
    uint32_t index = layout.first;
    for (uint32_t n = 0; index < wordCount && (layout.count == OperandLayout::All || n < layout.count); n++) {
        if (int32_t(n) == layout.literal) {
            if (layout.literalString) {
                // A string ends in the word that holds its terminating zero byte.
                while (index < wordCount && (instruction[index] & 0xFF000000u) != 0 &&
                       (instruction[index] & 0x00FF0000u) != 0 && (instruction[index] & 0x0000FF00u) != 0 &&
                       (instruction[index] & 0x000000FFu) != 0) {
                    index++;
                }
            }
            index++;
            continue;
        }
        f(instruction[index]);
        index += layout.stride;
    }
}

// Calls f(label) for each block label the instruction names.
template <typename F> void forEachLabelOperand(const uint32_t *instruction, uint32_t wordCount, F &&f) {
    auto at = [&](uint32_t index) {
        if (index < wordCount) {
            f(instruction[index]);
        }
    };
    switch (opcodeOf(instruction[0])) {
    case 246: // OpLoopMerge
        at(1);
        at(2);
        break;
    case 247: // OpSelectionMerge
    case 249: // OpBranch
        at(1);
        break;
    case 250: // OpBranchConditional
        at(2);
        at(3);
        break;
    case 251: // OpSwitch
        at(2);
        for (uint32_t index = 4; index < wordCount; index += 2) {
            at(index);
        }
        break;
    default:
        break;
    }
}

} // namespace Lumira::spirv
