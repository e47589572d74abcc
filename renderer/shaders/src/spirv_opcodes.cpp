/*
 * Answers the specialiser's per-opcode questions: whether an instruction has a result and a result
 * type, what the opcode is called, whether it is in the accepted set, whether it ends a block, and
 * which of its words are id operands. The accepted list is turned into a boolean table at compile
 * time, so isAccepted is one bounds check and one index. operandLayout reads only the first word,
 * plus the fourth for OpSpecConstantOp. For opcodes it does not describe it returns a default
 * layout with first == 0, which forEachIdOperand treats as having no id operands.
 */
#include "spirv_opcodes.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace Lumira::spirv {
namespace {

// One row of the name table; opcodeName scans these rows linearly.
struct OpcodeName {
    uint32_t opcode;
    const char *name;
};

// {opcode, "OpName"} rows in the headers' order, generated from spirv.h at configure time.
constexpr OpcodeName OpcodeNames[] = {
#include "spirv_opcode_names.inc"
};

// The opcodes the specialiser can follow. Besides what the raster programs use, glslc's
// output needs boolean specialisation constants, OpSpecConstantOp (expressions of
// specialisation constants), OpSourceExtension and the dynamic vector and width conversions.
constexpr SpvOp AcceptedOpcodes[] = {
    SpvOpUndef, SpvOpSourceExtension, SpvOpSource, SpvOpName, SpvOpMemberName, SpvOpExtension,
    SpvOpExtInstImport, SpvOpExtInst, SpvOpMemoryModel, SpvOpEntryPoint, SpvOpExecutionMode, SpvOpCapability,
    SpvOpTypeVoid, SpvOpTypeBool, SpvOpTypeInt, SpvOpTypeFloat, SpvOpTypeVector, SpvOpTypeMatrix, SpvOpTypeImage,
    SpvOpTypeSampler, SpvOpTypeSampledImage, SpvOpTypeArray, SpvOpTypeRuntimeArray, SpvOpTypeStruct,
    SpvOpTypePointer, SpvOpTypeFunction, SpvOpConstantTrue, SpvOpConstantFalse, SpvOpConstant,
    SpvOpConstantComposite, SpvOpConstantNull, SpvOpSpecConstantTrue, SpvOpSpecConstantFalse, SpvOpSpecConstant,
    SpvOpSpecConstantOp, SpvOpFunction,
    SpvOpFunctionParameter, SpvOpFunctionEnd, SpvOpFunctionCall, SpvOpVariable, SpvOpLoad, SpvOpStore,
    SpvOpAccessChain, SpvOpDecorate, SpvOpMemberDecorate, SpvOpVectorExtractDynamic, SpvOpVectorInsertDynamic,
    SpvOpVectorShuffle, SpvOpCompositeConstruct, SpvOpCompositeExtract, SpvOpCompositeInsert, SpvOpCopyObject,
    SpvOpTranspose, SpvOpSampledImage, SpvOpImageSampleImplicitLod, SpvOpImageSampleExplicitLod,
    SpvOpImageSampleDrefImplicitLod, SpvOpImageSampleDrefExplicitLod, SpvOpImageSampleProjImplicitLod,
    SpvOpImageSampleProjExplicitLod, SpvOpImageSampleProjDrefImplicitLod, SpvOpImageSampleProjDrefExplicitLod,
    SpvOpImageFetch, SpvOpImageGather, SpvOpImageDrefGather, SpvOpImageRead, SpvOpImageWrite, SpvOpImage,
    SpvOpImageQuerySizeLod, SpvOpImageQuerySize, SpvOpImageQueryLevels, SpvOpConvertFToU, SpvOpConvertFToS,
    SpvOpConvertSToF, SpvOpConvertUToF, SpvOpUConvert, SpvOpSConvert, SpvOpFConvert, SpvOpBitcast, SpvOpSNegate,
    SpvOpFNegate, SpvOpIAdd, SpvOpFAdd, SpvOpISub, SpvOpFSub, SpvOpIMul, SpvOpFMul, SpvOpUDiv, SpvOpSDiv,
    SpvOpFDiv, SpvOpUMod, SpvOpSRem, SpvOpSMod, SpvOpFRem, SpvOpFMod, SpvOpVectorTimesScalar,
    SpvOpMatrixTimesScalar, SpvOpVectorTimesMatrix, SpvOpMatrixTimesVector, SpvOpMatrixTimesMatrix,
    SpvOpOuterProduct, SpvOpDot, SpvOpIAddCarry, SpvOpISubBorrow, SpvOpUMulExtended, SpvOpSMulExtended,
    SpvOpAny, SpvOpAll, SpvOpIsNan, SpvOpIsInf, SpvOpLogicalEqual, SpvOpLogicalNotEqual, SpvOpLogicalOr,
    SpvOpLogicalAnd, SpvOpLogicalNot, SpvOpSelect, SpvOpIEqual, SpvOpINotEqual, SpvOpUGreaterThan,
    SpvOpSGreaterThan, SpvOpUGreaterThanEqual, SpvOpSGreaterThanEqual, SpvOpULessThan, SpvOpSLessThan,
    SpvOpULessThanEqual, SpvOpSLessThanEqual, SpvOpFOrdEqual, SpvOpFUnordEqual, SpvOpFOrdNotEqual,
    SpvOpFUnordNotEqual, SpvOpFOrdLessThan, SpvOpFUnordLessThan, SpvOpFOrdGreaterThan, SpvOpFUnordGreaterThan,
    SpvOpFOrdLessThanEqual, SpvOpFUnordLessThanEqual, SpvOpFOrdGreaterThanEqual, SpvOpFUnordGreaterThanEqual,
    SpvOpShiftRightLogical, SpvOpShiftRightArithmetic, SpvOpShiftLeftLogical, SpvOpBitwiseOr, SpvOpBitwiseXor,
    SpvOpBitwiseAnd, SpvOpNot, SpvOpBitFieldInsert, SpvOpBitFieldSExtract, SpvOpBitFieldUExtract,
    SpvOpBitReverse, SpvOpBitCount, SpvOpDPdx, SpvOpDPdy, SpvOpFwidth, SpvOpPhi, SpvOpLoopMerge,
    SpvOpSelectionMerge, SpvOpLabel, SpvOpBranch, SpvOpBranchConditional, SpvOpSwitch, SpvOpKill, SpvOpReturn,
    SpvOpReturnValue, SpvOpUnreachable, SpvOpCopyLogical,
};

// Every opcode in AcceptedOpcodes must be below this bound, because acceptedTable indexes the
// table with the opcode value without checking it.
constexpr uint32_t AcceptedLimit = 512;

// The table starts all false, so any opcode not listed, and any gap in the numbering, stays
// rejected.
constexpr std::array<bool, AcceptedLimit> acceptedTable() {
    std::array<bool, AcceptedLimit> table = {};
    for (SpvOp opcode : AcceptedOpcodes) {
        table[opcode] = true;
    }
    return table;
}
constexpr std::array<bool, AcceptedLimit> Accepted = acceptedTable();

// Both ends are inclusive, so a range is only valid where the opcodes between first and last are
// numbered contiguously.
bool inRange(uint32_t opcode, SpvOp first, SpvOp last) { return opcode >= uint32_t(first) && opcode <= uint32_t(last); }

// Defaults give consecutive operands with no literal among them, which suits most instructions.
OperandLayout layout(uint8_t first, uint8_t count, uint8_t stride = 1, int8_t literal = OperandLayout::NoLiteral,
                     bool literalString = false) {
    return {first, count, stride, literal, literalString};
}

// Id operands of an opcode taken as the inner operation of OpSpecConstantOp, whose operands
// start at word 4; the literal indices of extracts, inserts and shuffles are not ids.
OperandLayout specConstantOpLayout(uint32_t inner) {
    // For OpCompositeExtract only the composite at word 4 is an id and the indices after it are
    // literals. For insert and shuffle, words 4 and 5 are ids and the rest are literal indices or
    // components. Every other inner opcode has its operands from word 4 to the end treated as ids.
    switch (inner) {
    case SpvOpCompositeExtract:
        return layout(4, 1);
    case SpvOpCompositeInsert:
    case SpvOpVectorShuffle:
        return layout(4, 2);
    default:
        return layout(4, OperandLayout::All);
    }
}

} // namespace

ResultInfo resultInfo(uint32_t opcode) {
    // Both flags start false, so the result stays false for opcodes the header function does not
    // set.
    ResultInfo info;
    SpvHasResultAndType(SpvOp(opcode), &info.hasResult, &info.hasType);
    return info;
}

const char *opcodeName(uint32_t opcode) {
    // The first matching row wins; a number without a row falls through to "Unknown".
    const auto found = std::find_if(std::begin(OpcodeNames), std::end(OpcodeNames),
                                    [&](const OpcodeName &row) { return row.opcode == opcode; });
    return found == std::end(OpcodeNames) ? "Unknown" : found->name;
}

// The bound check comes first, so any 32-bit value is a valid argument.
bool isAccepted(uint32_t opcode) { return opcode < AcceptedLimit && Accepted[opcode]; }

// This relies on the block terminators being numbered contiguously, from OpBranch through
// OpUnreachable.
bool isTerminator(uint32_t opcode) { return opcode >= SpvOpBranch && opcode <= SpvOpUnreachable; }

// No layout reports the result type id at word 1, so type references of typed instructions are
// never listed as id operands.
OperandLayout operandLayout(const uint32_t *instruction, uint32_t wordCount) {
    const uint32_t opcode = opcodeOf(instruction[0]);
    // These binary operations are laid out as [opcode, type, result, a, b], so their two operand
    // ids are words 3 and 4.
    if (inRange(opcode, SpvOpIAdd, SpvOpSMulExtended) || inRange(opcode, SpvOpLogicalEqual, SpvOpLogicalAnd) ||
        inRange(opcode, SpvOpIEqual, SpvOpFUnordGreaterThanEqual) ||
        inRange(opcode, SpvOpShiftRightLogical, SpvOpBitwiseAnd)) {
        return layout(3, 2);
    }
    switch (opcode) {
    // [opcode, type, result, set, instruction, operands...]: the set id at word 3 is reported, the
    // instruction number at operand position 1 is skipped, and the remaining words are ids.
    case SpvOpExtInst:
        return layout(3, OperandLayout::All, 1, 1);
    // The function id at word 2 is reported, the name string at operand position 1 is skipped up
    // to its terminating word, and the interface ids after it are reported.
    case SpvOpEntryPoint:
        return layout(2, OperandLayout::All, 1, 1, true);
    // Only word 1 is an id here: the decoration target, the entry point, the branch condition, the
    // switch selector or the returned value. Branch and switch labels are reported by
    // forEachLabelOperand instead.
    case SpvOpExecutionMode:
    case SpvOpDecorate:
    case SpvOpMemberDecorate:
    case SpvOpBranchConditional:
    case SpvOpSwitch:
    case SpvOpReturnValue:
        return layout(1, 1);
    // Type declarations with their result at word 1 and a single referenced type at word 2.
    case SpvOpTypeVector:
    case SpvOpTypeMatrix:
    case SpvOpTypeImage:
    case SpvOpTypeSampledImage:
    case SpvOpTypeRuntimeArray:
        return layout(2, 1);
    case SpvOpTypeArray:
        // The element type at word 2 and the length constant id at word 3.
        return layout(2, 2);
    case SpvOpTypeStruct:
    case SpvOpTypeFunction:
        return layout(2, OperandLayout::All);
    // One id at word 3: the pointee type for OpTypePointer, the pointer for OpLoad, the composite
    // for OpCompositeExtract (its indices are literals), and the single operand of each unary
    // operation.
    case SpvOpTypePointer:
    case SpvOpLoad:
    case SpvOpCompositeExtract:
    case SpvOpCopyObject:
    case SpvOpTranspose:
    case SpvOpImage:
    case SpvOpImageQueryLevels:
    case SpvOpImageQuerySize:
    case SpvOpConvertFToU:
    case SpvOpConvertFToS:
    case SpvOpConvertSToF:
    case SpvOpConvertUToF:
    case SpvOpUConvert:
    case SpvOpSConvert:
    case SpvOpFConvert:
    case SpvOpBitcast:
    case SpvOpSNegate:
    case SpvOpFNegate:
    case SpvOpAny:
    case SpvOpAll:
    case SpvOpIsNan:
    case SpvOpIsInf:
    case SpvOpLogicalNot:
    case SpvOpNot:
    case SpvOpBitReverse:
    case SpvOpBitCount:
    case SpvOpDPdx:
    case SpvOpDPdy:
    case SpvOpFwidth:
    case SpvOpCopyLogical:
        return layout(3, 1);
    case SpvOpConstantComposite:
    case SpvOpFunctionCall:
    case SpvOpAccessChain:
    case SpvOpCompositeConstruct:
        return layout(3, OperandLayout::All);
    // Word 4 is the function type for OpFunction and the optional initializer for OpVariable;
    // without an initializer, the word count stops the walk before word 4.
    case SpvOpFunction:
    case SpvOpVariable:
        return layout(4, 1);
    // OpStore has no result, so its pointer and object are words 1 and 2.
    case SpvOpStore:
        return layout(1, 2);
    case SpvOpVectorShuffle:
    case SpvOpCompositeInsert:
    case SpvOpSampledImage:
    case SpvOpImageQuerySizeLod:
    case SpvOpVectorExtractDynamic:
        return layout(3, 2);
    case SpvOpVectorInsertDynamic:
    case SpvOpSelect:
    case SpvOpBitFieldSExtract:
    case SpvOpBitFieldUExtract:
        return layout(3, 3);
    case SpvOpBitFieldInsert:
        return layout(3, 4);
    // The sampled image and coordinate are reported, the image-operands mask at operand position 2
    // is skipped, and any words after it are reported as ids.
    case SpvOpImageSampleImplicitLod:
    case SpvOpImageSampleExplicitLod:
    case SpvOpImageSampleProjImplicitLod:
    case SpvOpImageSampleProjExplicitLod:
    case SpvOpImageFetch:
    case SpvOpImageRead:
        return layout(3, OperandLayout::All, 1, 2);
    // In these opcodes a third id (the depth reference or gather component) comes before the mask,
    // so the literal is at position 3.
    case SpvOpImageSampleDrefImplicitLod:
    case SpvOpImageSampleDrefExplicitLod:
    case SpvOpImageSampleProjDrefImplicitLod:
    case SpvOpImageSampleProjDrefExplicitLod:
    case SpvOpImageGather:
    case SpvOpImageDrefGather:
        return layout(3, OperandLayout::All, 1, 3);
    case SpvOpImageWrite:
        return layout(1, OperandLayout::All, 1, 3);
    // A stride of 2 over [value, parent] pairs reports only the values; e.g. a 7-word phi yields
    // words 3 and 5.
    case SpvOpPhi:
        return layout(3, OperandLayout::All, 2);
    case SpvOpSpecConstantOp:
        // Word 3 is the inner opcode; when it is missing, the default layout reports nothing.
        return wordCount > 3 ? specConstantOpLayout(instruction[3]) : OperandLayout{};
    default:
        return {};
    }
}

} // namespace Lumira::spirv
