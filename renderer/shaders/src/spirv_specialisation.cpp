/*
 * Produces a specialised copy of a parsed SPIR-V module. The source words are copied into the
 * output, the requested specialisation constants are patched into plain constants and, when
 * optimising, the instructions are walked in source.order: values are folded, branches and
 * switches on constants are collapsed, and blocks and definitions that lose every reference are
 * removed. Removal overwrites words with Removed in place, so the parse's word offsets stay valid
 * until compact packs the survivors. Two worklists drive the removal: labelWork lowers the
 * reference count of a block, and releaseWork lowers the use count of a definition, which is
 * removed at zero and then releases its own operands.
 */
#include <algorithm>
#include <cstdio>

#include "lumira/shaders/spirv_specialiser.h"
#include "spirv_opcodes.h"

namespace Lumira {

using namespace spirv;

namespace {

// Unsolved until the instruction is evaluated; Constant when the 32-bit value is known; Variable
// when it cannot be known while specialising.
enum class State : uint32_t { Unsolved = 0, Constant = 1, Variable = 2 };

// The value word is meaningful only when the state is Constant; booleans are held as 0 or 1.
struct Value {
    State state = State::Unsolved;
    uint32_t value = 0;
};

constexpr Value variable() { return {State::Variable, 0}; }
constexpr Value constant(uint32_t value) { return {State::Constant, value}; }

// Folds one opcode over the values of its first id operands; Variable for anything that is
// not integer or boolean arithmetic on 32 bits, or whose result is not defined (division by
// zero, the smallest integer divided by -1).
Value fold(uint32_t opcode, const Value *operands, uint32_t operandCount) {
    auto needs = [&](uint32_t count) { return operandCount >= count; };
    // Missing operands read as 0, but every case below checks the operand count before it uses
    // them.
    const uint32_t a = operandCount > 0 ? operands[0].value : 0;
    const uint32_t b = operandCount > 1 ? operands[1].value : 0;
    const int32_t sa = int32_t(a);
    const int32_t sb = int32_t(b);
    switch (opcode) {
    case OpBitcast:
        return needs(1) ? constant(a) : variable();
    case OpNot:
        return needs(1) ? constant(~a) : variable();
    case OpLogicalNot:
        return needs(1) ? constant(a == 0) : variable();
    // The chosen operand's Value is passed through whole, state included.
    case OpSelect:
        if (!needs(3)) {
            return variable();
        }
        return a != 0 ? operands[1] : operands[2];
    default:
        break;
    }
    // Every remaining case takes two operands.
    if (!needs(2)) {
        return variable();
    }
    switch (opcode) {
    // Unsigned arithmetic wraps modulo 2^32, e.g. 0xFFFFFFFF + 1 folds to 0, and the same bits
    // serve the signed reading.
    case OpIAdd:
        return constant(a + b);
    case OpISub:
        return constant(a - b);
    case OpIMul:
        return constant(a * b);
    case OpUDiv:
        return b == 0 ? variable() : constant(a / b);
    case OpSDiv:
        // INT32_MIN / -1 overflows int32; where the division is defined, C++ truncates toward
        // zero, e.g. -7 / 2 gives -3.
        if (b == 0 || (sa == INT32_MIN && sb == -1)) {
            return variable();
        }
        return constant(uint32_t(sa / sb));
    case OpLogicalEqual:
        return constant((a != 0) == (b != 0));
    case OpLogicalNotEqual:
        return constant((a != 0) != (b != 0));
    case OpLogicalOr:
        return constant((a | b) != 0);
    case OpLogicalAnd:
        return constant(a != 0 && b != 0);
    case OpIEqual:
        return constant(a == b);
    case OpINotEqual:
        return constant(a != b);
    case OpUGreaterThan:
        return constant(a > b);
    case OpSGreaterThan:
        return constant(sa > sb);
    case OpUGreaterThanEqual:
        return constant(a >= b);
    case OpSGreaterThanEqual:
        return constant(sa >= sb);
    case OpULessThan:
        return constant(a < b);
    case OpSLessThan:
        return constant(sa < sb);
    case OpULessThanEqual:
        return constant(a <= b);
    case OpSLessThanEqual:
        return constant(sa <= sb);
    // The shift amount is masked to five bits, so a shift by 33 acts as a shift by 1, and C++
    // never sees a shift of 32 or more.
    case OpShiftRightLogical:
        return constant(a >> (b & 31));
    case OpShiftRightArithmetic:
        return constant(uint32_t(sa >> (b & 31)));
    case OpShiftLeftLogical:
        return constant(a << (b & 31));
    case OpBitwiseOr:
        return constant(a | b);
    case OpBitwiseXor:
        return constant(a ^ b);
    case OpBitwiseAnd:
        return constant(a & b);
    default:
        return variable();
    }
}

// Per-thread scratch, reused between calls so a specialisation allocates only to grow.
struct Scratch {
    // Per instruction, how many references still reach the block it begins, copied from the parse
    // at the start of each run.
    std::vector<uint32_t> dependencyCounts;
    // Per instruction, how many uses its result still has; a definition is removed when this
    // reaches zero.
    std::vector<uint32_t> dependentCounts;
    // Indexed by result id, up to the module's id bound.
    std::vector<Value> values;
    // Labels that have each lost one reference and wait for dropBlocks.
    std::vector<uint32_t> labelWork;
    // Ids that have each lost one use and wait for release.
    std::vector<uint32_t> releaseWork;
    std::vector<uint32_t> ids;
};
// Each thread has its own copy, so two Specialisation objects alive at once on one thread would
// share these vectors.
thread_local Scratch scratch;

} // namespace

// One specialisation: the output words, the parse it reads and the thread's scratch.
class Specialisation {
public:
    // The constructor only binds references; run fills the output.
    Specialisation(const SpirvSpecialiser &source, std::vector<uint32_t> &output)
        : source(source), out(output), instructions(source.instructions) {}

    bool run(const SpirvSpecConstant *constants, uint32_t constantCount, bool optimise);

private:
    // Instruction offsets are the same in the source and the output, because nothing moves until
    // compact.
    uint32_t offsetOf(uint32_t i) const { return instructions[i].wordOffset; }
    uint32_t *at(uint32_t i) { return out.data() + offsetOf(i); }
    uint32_t originalCount(uint32_t i) const { return wordCountOf(source.words[offsetOf(i)]); }
    // The minimum matters for a removed instruction, whose first word Removed would otherwise read
    // as a count of 0xFFFF; for one shrunk in place it gives the new, smaller count.
    uint32_t currentCount(uint32_t i) const { return std::min(wordCountOf(out[offsetOf(i)]), originalCount(i)); }
    uint32_t opcode(uint32_t i) const { return opcodeOf(out[offsetOf(i)]); }
    bool removed(uint32_t i) const { return out[offsetOf(i)] == Removed; }
    // Ids beyond the bound map to None, just like ids with no definition.
    uint32_t definition(uint32_t id) const {
        return id < source.resultInstructions.size() ? source.resultInstructions[id] : SpirvSpecialiser::None;
    }
    // The whole original span is filled, so tail words left over from an instruction shrunk
    // earlier are covered too.
    void remove(uint32_t i) { std::fill_n(at(i), originalCount(i), Removed); }
    // The result id sits in word 2 when a result type precedes it, otherwise in word 1.
    uint32_t resultId(uint32_t i) const {
        const uint32_t *instruction = out.data() + offsetOf(i);
        return resultInfo(opcodeOf(instruction[0])).hasType ? instruction[2] : instruction[1];
    }

    bool patch(const SpirvSpecConstant &constant);
    bool evaluate(uint32_t i);
    bool foldSpecConstantOp(uint32_t i);
    void foldBranch(uint32_t i);
    void foldSwitch(uint32_t i);
    bool resolvePhi(uint32_t i);
    void release();
    void dropBlocks();
    void compact(bool optimise);

    const SpirvSpecialiser &source;
    std::vector<uint32_t> &out;
    const std::vector<SpirvSpecialiser::Instruction> &instructions;
    Scratch &s = scratch;
};

// Unknown spec ids and spec ids with no constant instruction are ignored rather than rejected.
bool Specialisation::patch(const SpirvSpecConstant &constant) {
    if (constant.specId >= source.specConstants.size()) {
        return true;
    }
    const auto &slot = source.specConstants[constant.specId];
    if (slot.constantInstruction == SpirvSpecialiser::None) {
        return true;
    }
    uint32_t *instruction = at(slot.constantInstruction);
    const uint32_t count = wordCountOf(instruction[0]);
    const uint32_t op = opcodeOf(instruction[0]);
    if (op == OpSpecConstantTrue || op == OpSpecConstantFalse) {
        // A boolean takes one value and becomes OpConstantTrue or OpConstantFalse.
        if (constant.values.size() != 1) {
            fprintf(stderr,
                    "Optimization error. Value count for specialization constant %u differs from the expected size.\n",
                    constant.specId);
            return false;
        }
        // The word count is kept and only the opcode in the low 16 bits changes; the SpecId
        // decoration is removed because the result is no longer a specialisation constant.
        instruction[0] = (count << 16) | (constant.values[0] != 0 ? OpConstantTrue : OpConstantFalse);
        remove(slot.decorationInstruction);
        return true;
    }
    if (op != OpSpecConstant) {
        fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", op);
        return false;
    }
    // Words 0 to 2 are the opcode, type and result, so four words is the least that holds a value.
    if (count < 4) {
        fprintf(stderr, "Optimization error. Specialization constant has less words than expected.\n");
        return false;
    }
    // The values must fill words 3 through count - 1 exactly; e.g. a 5-word constant needs two
    // values.
    if (constant.values.size() != count - 3) {
        fprintf(stderr, "Optimization error. Value count for specialization constant %u differs from the expected size.\n",
                constant.specId);
        return false;
    }
    instruction[0] = (count << 16) | OpConstant;
    std::copy(constant.values.begin(), constant.values.end(), instruction + 3);
    remove(slot.decorationInstruction);
    return true;
}

// Each popped id stands for one lost use. Ids without a definition, already removed, or whose
// count is already zero are skipped.
void Specialisation::release() {
    while (!s.releaseWork.empty()) {
        const uint32_t id = s.releaseWork.back();
        s.releaseWork.pop_back();
        const uint32_t i = definition(id);
        if (i == SpirvSpecialiser::None || removed(i) || s.dependentCounts[i] == 0) {
            continue;
        }
        // A call may write through its pointer arguments, so it stays even when its result
        // is no longer used.
        if (--s.dependentCounts[i] > 0 || opcode(i) == OpFunctionCall) {
            continue;
        }
        // The operands are queued before remove, because remove overwrites the words they are read
        // from.
        forEachIdOperand(at(i), currentCount(i), [&](uint32_t operand) { s.releaseWork.push_back(operand); });
        remove(i);
    }
}

// Each popped label has lost one reference. At zero, every surviving instruction from its OpLabel
// up to and including the first terminator is removed. The labels and ids those instructions named
// are queued, so successor blocks and definitions lose a reference in turn.
void Specialisation::dropBlocks() {
    while (!s.labelWork.empty()) {
        const uint32_t label = s.labelWork.back();
        s.labelWork.pop_back();
        const uint32_t first = definition(label);
        if (first == SpirvSpecialiser::None || removed(first) || s.dependencyCounts[first] == 0) {
            continue;
        }
        if (--s.dependencyCounts[first] > 0) {
            continue;
        }
        // Nothing branches here any more: the block goes up to and with its terminator.
        for (uint32_t i = first; i < instructions.size(); i++) {
            if (removed(i)) {
                continue;
            }
            const uint32_t op = opcode(i);
            const uint32_t count = currentCount(i);
            forEachLabelOperand(at(i), count, [&](uint32_t target) { s.labelWork.push_back(target); });
            forEachIdOperand(at(i), count, [&](uint32_t id) { s.releaseWork.push_back(id); });
            remove(i);
            if (isTerminator(op)) {
                break;
            }
        }
    }
    release();
}

// The condition and both labels are read before the words are overwritten. When an
// OpSelectionMerge precedes the branch, the OpBranch is written over the merge instead and the
// merge label also loses a reference. E.g. a 3-word merge at offset 100 followed by a 4-word
// branch at 103 becomes OpBranch at 100 and 101, with words 102 to 106 Removed, so the branch
// itself now reads as removed.
void Specialisation::foldBranch(uint32_t i) {
    const uint32_t *instruction = at(i);
    const uint32_t condition = instruction[1];
    const bool taken = s.values[condition].value != 0;
    const uint32_t takenLabel = taken ? instruction[2] : instruction[3];
    const uint32_t otherLabel = taken ? instruction[3] : instruction[2];
    const uint32_t end = offsetOf(i) + originalCount(i);
    s.labelWork.push_back(otherLabel);
    uint32_t position = offsetOf(i);
    if (i > 0 && !removed(i - 1) && opcode(i - 1) == OpSelectionMerge && currentCount(i - 1) >= 2) {
        s.labelWork.push_back(at(i - 1)[1]);
        position = offsetOf(i - 1);
    }
    out[position] = (2u << 16) | OpBranch;
    out[position + 1] = takenLabel;
    std::fill(out.begin() + position + 2, out.begin() + end, Removed);
    dropBlocks();
    // The condition is released only after the dropped blocks, and the uses they held, have been
    // processed.
    s.releaseWork.push_back(condition);
    release();
}

// [opcode, selector, default, literal, label, ...]: pairs are read as single-word literals, and
// when several match, the last one wins. E.g. selector 2 with cases 1 to L1 and 2 to L2 and
// default D picks L2, while L1 and D each lose a reference. The result is a 3-word OpSwitch on
// switchConstantId whose default is the chosen label, so it stays a switch. Adding a use of that
// constant keeps its count from reaching zero.
void Specialisation::foldSwitch(uint32_t i) {
    uint32_t *instruction = at(i);
    const uint32_t count = currentCount(i);
    const uint32_t selector = instruction[1];
    const uint32_t value = s.values[selector].value;
    uint32_t chosenPair = 0;
    for (uint32_t word = 3; word + 1 < count; word += 2) {
        if (instruction[word] == value) {
            chosenPair = word;
        }
    }
    uint32_t chosen = instruction[2];
    for (uint32_t word = 3; word + 1 < count; word += 2) {
        if (word != chosenPair) {
            s.labelWork.push_back(instruction[word + 1]);
        }
    }
    if (chosenPair != 0) {
        s.labelWork.push_back(instruction[2]);
        chosen = instruction[chosenPair + 1];
    }
    instruction[0] = (3u << 16) | OpSwitch;
    instruction[1] = source.switchConstantId;
    instruction[2] = chosen;
    std::fill(instruction + 3, instruction + originalCount(i), Removed);
    s.dependentCounts[definition(source.switchConstantId)]++;
    dropBlocks();
    s.releaseWork.push_back(selector);
    release();
}

// The block is found by scanning back to the nearest surviving OpLabel; index 0 is never examined.
// A pair is kept only when its parent block still exists and the first surviving terminator after
// that parent's label names this block. Kept pairs are moved down in place; e.g. a 7-word phi that
// loses its second pair becomes 5 words, and the dropped value loses a use.
bool Specialisation::resolvePhi(uint32_t i) {
    uint32_t block = SpirvSpecialiser::None;
    for (uint32_t j = i; j > 1; j--) {
        if (!removed(j - 1) && opcode(j - 1) == OpLabel) {
            block = at(j - 1)[1];
            break;
        }
    }
    if (block == SpirvSpecialiser::None) {
        fprintf(stderr, "Unable to find a label before OpPhi.\n");
        return false;
    }
    // Does the block of this parent label still end in a branch to the phi's block?
    auto stillBranchesHere = [&](uint32_t parentLabel) {
        const uint32_t first = definition(parentLabel);
        if (first == SpirvSpecialiser::None || removed(first)) {
            return false;
        }
        for (uint32_t j = first; j < instructions.size(); j++) {
            if (removed(j) || !isTerminator(opcode(j))) {
                continue;
            }
            bool names = false;
            forEachLabelOperand(at(j), currentCount(j), [&](uint32_t label) { names = names || label == block; });
            return names;
        }
        return false;
    };
    uint32_t *instruction = at(i);
    const uint32_t count = currentCount(i);
    uint32_t kept = 3;
    for (uint32_t word = 3; word + 1 < count; word += 2) {
        const uint32_t value = instruction[word];
        const uint32_t parent = instruction[word + 1];
        if (stillBranchesHere(parent)) {
            instruction[kept] = value;
            instruction[kept + 1] = parent;
            kept += 2;
        } else {
            s.releaseWork.push_back(value);
        }
    }
    instruction[0] = (kept << 16) | OpPhi;
    std::fill(instruction + kept, instruction + originalCount(i), Removed);
    release();
    return true;
}

// Word 3 holds the inner opcode, and at most the first three id operands are folded. The ids are
// collected before rewriting, because the rewrite overwrites them. Only 32-bit integer and boolean
// results are turned into constants: a 4-word OpConstant with the value in word 3, or a 3-word
// OpConstantTrue or OpConstantFalse. Type and result words are left unchanged.
bool Specialisation::foldSpecConstantOp(uint32_t i) {
    uint32_t *instruction = at(i);
    const uint32_t count = currentCount(i);
    const uint32_t id = instruction[2];
    if (count < 4) {
        s.values[id] = variable();
        return true;
    }
    s.ids.clear();
    forEachIdOperand(instruction, count, [&](uint32_t operand) { s.ids.push_back(operand); });
    Value operands[3];
    const uint32_t operandCount = uint32_t(std::min<size_t>(s.ids.size(), 3));
    for (uint32_t n = 0; n < operandCount; n++) {
        operands[n] = s.values[s.ids[n]];
    }
    Value result = fold(instruction[3], operands, operandCount);
    const uint32_t type = definition(instruction[1]);
    const uint32_t *typeInstruction = at(type);
    const bool int32 = opcodeOf(typeInstruction[0]) == OpTypeInt && currentCount(type) >= 3 && typeInstruction[2] == 32;
    const bool boolean = opcodeOf(typeInstruction[0]) == OpTypeBool;
    if (result.state != State::Constant || !(int32 || boolean)) {
        s.values[id] = variable();
        return true;
    }
    // The expression is now a plain constant; its operands lose a use.
    const uint32_t end = offsetOf(i) + originalCount(i);
    if (int32) {
        instruction[0] = (4u << 16) | OpConstant;
        instruction[3] = result.value;
        std::fill(out.begin() + offsetOf(i) + 4, out.begin() + end, Removed);
    } else {
        instruction[0] = (3u << 16) | (result.value != 0 ? OpConstantTrue : OpConstantFalse);
        std::fill(out.begin() + offsetOf(i) + 3, out.begin() + end, Removed);
    }
    s.values[id] = result;
    s.releaseWork.insert(s.releaseWork.end(), s.ids.begin(), s.ids.end());
    release();
    return true;
}

// A phi is pruned before its operands are read. Any Variable operand makes the result Variable,
// and an Unsolved operand is an error for every instruction except a phi.
bool Specialisation::evaluate(uint32_t i) {
    const uint32_t op = opcode(i);
    if (op == OpPhi && !resolvePhi(i)) {
        return false;
    }
    const uint32_t id = resultId(i);
    bool anyVariable = false;
    uint32_t unsolved = SpirvSpecialiser::None;
    s.ids.clear();
    forEachIdOperand(at(i), currentCount(i), [&](uint32_t operand) {
        s.ids.push_back(operand);
        if (s.values[operand].state == State::Variable) {
            anyVariable = true;
        } else if (s.values[operand].state == State::Unsolved && unsolved == SpirvSpecialiser::None) {
            unsolved = operand;
        }
    });
    if (anyVariable) {
        s.values[id] = variable();
        return true;
    }
    if (op != OpPhi && unsolved != SpirvSpecialiser::None) {
        fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n", unsolved);
        return false;
    }
    const uint32_t *instruction = at(i);
    switch (op) {
    case OpConstantTrue:
        s.values[id] = constant(1);
        return true;
    case OpConstantFalse:
        s.values[id] = constant(0);
        return true;
    // Only 32-bit integer constants get a tracked value; floats and other widths become Variable.
    case OpConstant: {
        const uint32_t type = definition(instruction[1]);
        const uint32_t *typeInstruction = at(type);
        const bool int32 = opcodeOf(typeInstruction[0]) == OpTypeInt && currentCount(type) >= 3 &&
                           typeInstruction[2] == 32 && currentCount(i) >= 4;
        s.values[id] = int32 ? constant(instruction[3]) : variable();
        return true;
    }
    case OpSpecConstantOp:
        return foldSpecConstantOp(i);
    case OpPhi:
        // A phi left with a single pair (5 words) takes that value's Value as it stands.
        s.values[id] = currentCount(i) == 5 ? s.values[instruction[3]] : variable();
        return true;
    // Instructions that fold does not handle, types and loads among them, come out Variable.
    default: {
        Value operands[3];
        const uint32_t operandCount = uint32_t(std::min<size_t>(s.ids.size(), 3));
        for (uint32_t n = 0; n < operandCount; n++) {
            operands[n] = s.values[s.ids[n]];
        }
        s.values[id] = fold(op, operands, operandCount);
        return true;
    }
    }
}

// Writing starts after the 5-word header, which is left in place. Words of removed instructions
// and the tail of shrunk ones are not copied, and when optimising the debug instructions OpSource,
// OpName and OpMemberName are dropped as well.
void Specialisation::compact(bool optimise) {
    uint32_t written = HeaderWords;
    for (uint32_t i = 0; i < instructions.size(); i++) {
        if (removed(i)) {
            continue;
        }
        const uint32_t count = currentCount(i);
        const uint32_t op = opcode(i);
        if (count == 0 || (optimise && (op == OpSource || op == OpName || op == OpMemberName))) {
            continue;
        }
        // Instructions only shrink, so the copy never overtakes the words it reads.
        std::copy_n(out.begin() + offsetOf(i), count, out.begin() + written);
        written += count;
    }
    out.resize(written);
}

bool Specialisation::run(const SpirvSpecConstant *constants, uint32_t constantCount, bool optimise) {
    // Values and both counts are reset from the parse, so every run starts from the unspecialised
    // module.
    const uint32_t bound = uint32_t(source.resultInstructions.size());
    s.values.assign(bound, Value{});
    s.dependencyCounts = source.dependencyCounts;
    s.dependentCounts = source.dependentCounts;
    s.labelWork.clear();
    s.releaseWork.clear();
    out.assign(source.words, source.words + source.wordCount);

    // Patching happens before evaluation, so patched constants are evaluated as plain constants.
    for (uint32_t c = 0; c < constantCount; c++) {
        if (!patch(constants[c])) {
            return false;
        }
    }
    if (optimise) {
        // Folded switches select on this constant, so it must outlive every other use.
        if (source.switchConstantId != SpirvSpecialiser::None) {
            s.dependentCounts[definition(source.switchConstantId)]++;
        }
        for (uint32_t i : source.order) {
            if (removed(i)) {
                continue;
            }
            const uint32_t op = opcode(i);
            if (resultInfo(op).hasResult) {
                if (!evaluate(i)) {
                    return false;
                }
            } else if ((op == OpBranchConditional && currentCount(i) >= 4) || (op == OpSwitch && currentCount(i) >= 3)) {
                if (s.values[at(i)[1]].state != State::Constant) {
                    continue;
                }
                if (op == OpBranchConditional) {
                    foldBranch(i);
                } else {
                    foldSwitch(i);
                }
            }
        }
        // A decoration whose target, read from word 1, was removed is removed too.
        for (uint32_t i : source.decorations) {
            if (removed(i) || currentCount(i) < 2) {
                continue;
            }
            const uint32_t target = definition(at(i)[1]);
            if (target != SpirvSpecialiser::None && removed(target)) {
                remove(i);
            }
        }
    }
    // Phis are checked again after all folding, because a later fold can remove a parent block
    // after the phi was evaluated.
    for (uint32_t i : source.phis) {
        if (!removed(i) && opcode(i) == OpPhi && !resolvePhi(i)) {
            return false;
        }
    }
    compact(optimise);
    return true;
}

bool SpirvSpecialiser::specialise(const SpirvSpecialiser &source, const SpirvSpecConstant *constants,
                                  uint32_t constantCount, std::vector<uint32_t> &output, bool optimise) {
    // The output is only replaced once the source is known to be parsed.
    if (source.empty()) {
        fprintf(stderr, "Optimization error. The shader was not parsed.\n");
        return false;
    }
    Specialisation specialisation(source, output);
    return specialisation.run(constants, constantCount, optimise);
}

} // namespace Lumira
