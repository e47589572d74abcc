// The operations a translation hands to a code generator, and the operand model of the
// table-driven data-flow instructions.
#pragma once

#include <N64Tivra/mips/instr_id.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace N64Tivra {

// Register numbers, immediate and relocation details of one instruction, handed beside a table row
// to the operations that take fields. Every member defaults to zero, so a default InstrFields
// names register 0 in each register slot.
struct InstrFields {
    uint32_t rd = 0;
    uint32_t rs = 0;
    uint32_t rt = 0;
    uint32_t sa = 0;
    uint32_t fd = 0;
    uint32_t fs = 0;
    uint32_t ft = 0;
    uint32_t cop1_cs = 0;
    // The immediate's 16 bits, kept as signed; there is no unsigned copy, so ImmUnsigned16 and
    // ImmSigned16 operands both have to come from this one field (0xFFFF is held here as -1).
    int16_t imm16 = 0;
    bool reloc_tag_as_reference = false;
    uint8_t reloc_type = 0;
    uint32_t reloc_section_index = 0;
    uint32_t reloc_target_section_offset = 0;
};

// Where an operand of a table-driven operation comes from. Fd, Fs and Ft each appear in five
// readings (Float, Double, Word, Reserved, Doubleword), 15 members in all, so one register field
// can be read in any of those formats. Hi, Lo and Zero name no instruction field at all.
enum class OperandKind : uint32_t {
    Rd,
    Rs,
    Rt,
    FdFloat,
    FsFloat,
    FtFloat,
    FdDouble,
    FsDouble,
    FtDouble,
    FdWord,
    FsWord,
    FtWord,
    FdReserved,
    FsReserved,
    FtReserved,
    FdDoubleword,
    FsDoubleword,
    FtDoubleword,
    ImmUnsigned16,
    ImmSigned16,
    ShiftAmount,
    ShiftAmountPlus32,
    Cop1Condition,
    Hi,
    Lo,
    Zero,
};

// Each member is a conversion or single-operand operation. None has value 0, the value a
// zero-initialized UnaryOpKind holds.
enum class UnaryOpKind : uint32_t {
    None,
    S32,
    U32,
    Signed,
    Unsigned64,
    ShiftLeft16,
    Mask31,
    Mask63,
    Int32Cast,
    NegateFloat,
    NegateDouble,
    AbsFloat,
    AbsDouble,
    SqrtFloat,
    SqrtDouble,
    CvtSW,
    CvtWS,
    CvtDW,
    CvtWD,
    CvtDS,
    CvtSD,
    CvtDL,
    CvtLD,
    CvtSL,
    CvtLS,
    TruncWS,
    TruncWD,
    TruncLS,
    TruncLD,
    RoundWS,
    RoundWD,
    RoundLS,
    RoundLD,
    CeilWS,
    CeilWD,
    CeilLS,
    CeilLD,
    FloorWS,
    FloorWD,
    FloorLS,
    FloorLD,
};

// c_op_texts is indexed by these values, so its entries must follow this order exactly. For
// example, Equal is 22 and takes c_op_texts[22], and inserting a member ahead of it moves every
// later index. Arithmetic, compares used by branches (see BranchOpEntry) and loads all share this
// enumeration.
enum class BinaryOpKind : uint32_t {
    Add32,
    Sub32,
    Add64,
    Sub64,
    AddFloat,
    AddDouble,
    SubFloat,
    SubDouble,
    MulFloat,
    MulDouble,
    DivFloat,
    DivDouble,
    And,
    Or,
    Nor,
    Xor,
    ShiftLeft32,
    ShiftLeft64,
    ShiftRightLogical32,
    ShiftRightLogical64,
    ShiftRightArith32,
    ShiftRightArith64,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    EqualFloat,
    LessFloat,
    LessEqualFloat,
    EqualDouble,
    LessDouble,
    LessEqualDouble,
    LoadDoubleword,
    LoadWord,
    LoadWordUnsigned,
    LoadHalf,
    LoadHalfUnsigned,
    LoadByte,
    LoadByteUnsigned,
    LoadDoublewordLeft,
    LoadDoublewordRight,
    LoadWordLeft,
    LoadWordRight,
    True,
    False,
    // Compares that also hold when either operand is NaN (and Unordered: only then).
    UnorderedFloat,
    UnorderedEqualFloat,
    UnorderedLessFloat,
    UnorderedLessEqualFloat,
    UnorderedDouble,
    UnorderedEqualDouble,
    UnorderedLessDouble,
    UnorderedLessEqualDouble,
    // Not an operation: its value, 55, is the number of kinds listed before it, which makes it
    // usable as a table size.
    Count,
};

enum class StoreOpKind : uint32_t {
    Doubleword,
    DoublewordLeft,
    DoublewordRight,
    Word,
    WordLeft,
    WordRight,
    Half,
    Byte,
    Cop1Doubleword,
    Cop1Word,
};

// One row of a unary operation table: the kind, where its result goes and where its single input
// comes from, plus two per-row check switches.
struct UnaryOpEntry {
    UnaryOpKind kind;
    OperandKind output;
    OperandKind input;
    bool check_fr;
    bool check_nan;
};

// Both arrays are fixed at two entries, so every binary operation and branch comparison names
// exactly two source operands, each with its own UnaryOpKind.
struct BinaryOperands {
    std::array<UnaryOpKind, 2> conversions;
    std::array<OperandKind, 2> operands;
};

// Unlike BranchOpEntry, this row names an output operand for the result.
struct BinaryOpEntry {
    BinaryOpKind kind;
    OperandKind output;
    BinaryOperands operands;
    bool check_fr;
    bool check_nan;
};

// Reuses BinaryOpKind for its comparison, so any compare kind, float and unordered ones included,
// can be written with the same two-operand model that binary operations use.
struct BranchOpEntry {
    BinaryOpKind comparison;
    BinaryOperands operands;
    bool link;
    bool likely;
};

// Only the value operand is in the row; everything else a store needs reaches gen_store through
// the InstrFields passed beside it.
struct StoreOpEntry {
    StoreOpKind kind;
    OperandKind value;
};

// What is known about one jump table. The lw_vram, addu_vram and jr_vram members hold addresses of
// the instructions in its dispatch sequence, and jr_vram together with vram has the shape of
// gen_switch_error's two arguments.
struct JumpTableInfo {
    uint32_t vram = 0;
    uint32_t addend_reg = 0;
    uint32_t rom = 0;
    uint32_t lw_vram = 0;
    uint32_t addu_vram = 0;
    uint32_t jr_vram = 0;
    uint16_t section_index = 0;
    std::optional<uint32_t> got_offset;
    std::vector<uint32_t> entries;
};

// A code generator. The translation drives one instance per function through these
// operations in a fixed order; each generator decides what it emits for them.
class Generator {
public:
    // Every operation is const; the generators shown still emit output because CGenerator writes
    // through a stream reference and LiveGenerator keeps its state behind a unique_ptr, and const
    // stops neither.
    virtual void gen_binary_op(const BinaryOpEntry& op, const InstrFields& fields) const = 0;
    virtual void gen_unary_op(const UnaryOpEntry& op, const InstrFields& fields) const = 0;
    virtual void gen_store(const StoreOpEntry& op, const InstrFields& fields) const = 0;
    virtual void gen_function_prologue(const std::string& name, size_t func_index) const = 0;
    virtual void gen_function_epilogue() const = 0;
    virtual void gen_call_by_lookup(uint32_t target) const = 0;
    virtual void gen_call_by_register(uint32_t reg) const = 0;
    virtual void gen_call_reference_symbol(const SymbolContext& context, uint16_t section_index, size_t symbol_index,
                                           uint32_t target_offset) const = 0;
    virtual void gen_call_direct(const SymbolContext& context, size_t func_index) const = 0;
    virtual void gen_call_named(const std::string& name) const = 0;
    virtual void gen_goto(const std::string& label) const = 0;
    virtual void gen_label(const std::string& label) const = 0;
    virtual void gen_jump_table_addend(const JumpTableInfo& table, uint32_t reg) const = 0;
    virtual void gen_branch_open(const BranchOpEntry& op, const InstrFields& fields) const = 0;
    virtual void gen_branch_close() const = 0;
    virtual void gen_switch_open(const SymbolContext& context, const JumpTableInfo& table, uint32_t reg) const = 0;
    virtual void gen_switch_case(uint32_t case_index, const std::string& label) const = 0;
    virtual void gen_switch_error(uint32_t jr_vram, uint32_t table_vram) const = 0;
    virtual void gen_switch_close() const = 0;
    virtual void gen_return(const SymbolContext& context, size_t func_index) const = 0;
    virtual void gen_check_fr(uint32_t fpr) const = 0;
    virtual void gen_check_nan(uint32_t fpr, bool is_double) const = 0;
    virtual void gen_cop0_status_read(uint32_t reg) const = 0;
    // Reads a coprocessor-0 register other than Status into general register reg.
    virtual void gen_cop0_read(uint32_t reg, uint32_t cop0_reg) const = 0;
    virtual void gen_cop0_status_write(uint32_t reg) const = 0;
    virtual void gen_cop1_cs_read(uint32_t reg) const = 0;
    virtual void gen_cop1_cs_write(uint32_t reg) const = 0;
    // Takes only the instruction id and the two source registers, with no destination register.
    virtual void gen_muldiv(mips::InstrId id, uint32_t rs, uint32_t rt) const = 0;
    virtual void gen_syscall(uint32_t instr_vram) const = 0;
    virtual void gen_break(uint32_t instr_vram) const = 0;
    virtual void gen_pause_self() const = 0;
    virtual void gen_trigger_event(uint32_t event_index) const = 0;
    virtual void gen_comment(const std::string& comment) const = 0;

protected:
    // Protected and non-virtual, so a generator cannot be destroyed through a Generator pointer.
    // Each generator is owned and destroyed as its concrete type, while a Generator reference can
    // still be handed to the translation.
    ~Generator() = default;
};

} // namespace N64Tivra
