/*
 * Describes, per MIPS instruction id, what each instruction computes: the operation kind, which
 * instruction fields supply its inputs and receive its result, and which conversion each input
 * goes through first. Five lookup maps split the instructions by shape: two-input operations,
 * one-input operations, conditional branches, traps and stores. Constexpr helpers in the anonymous
 * namespace build the recurring shapes, so most rows name only the operation kind. Rows that fit
 * no helper are written out with bin or as literal entries. The maps are const, so after static
 * initialization they are only read, by id.
 */
#include <N64Tivra/operation_tables.hpp>

namespace N64Tivra {

namespace {

using enum mips::InstrId;
using O = OperandKind;
using U = UnaryOpKind;
using B = BinaryOpKind;

// Packs the inputs as a pair of conversions followed by a pair of operands, so conversion i
// belongs to operand i: conv1 applies to op1 and conv2 to op2. The two flags are stored as given;
// the bin-based helpers below fix them per shape, with the integer shapes passing false for both.
constexpr BinaryOpEntry bin(B kind, O output, U conv1, U conv2, O op1, O op2, bool check_fr, bool check_nan) {
    return {kind, output, {{conv1, conv2}, {op1, op2}}, check_fr, check_nan};
}

// Register form: Rd receives Rs op Rt with no conversion, e.g. or_ becomes Or with Rs and Rt as
// its inputs.
constexpr BinaryOpEntry int_rd(B kind) { return bin(kind, O::Rd, U::None, U::None, O::Rs, O::Rt, false, false); }
// Immediate form: the result goes to Rt, not Rd, and the immediate kind is the second input. The
// table passes ImmSigned16 for the add forms and ImmUnsigned16 for andi, ori and xori.
constexpr BinaryOpEntry int_imm(B kind, O imm) { return bin(kind, O::Rt, U::None, U::None, O::Rs, imm, false, false); }
// The shifted value always comes from Rt, and the amount is the second input: Rs for the variable
// forms, a shift-field kind for the fixed ones. In the table, logical right shifts pair conv1 with
// U32 or Unsigned64, arithmetic ones with Signed, and left shifts with None. The variable forms
// give the amount Mask31 or Mask63 by width. dsll32, dsrl32 and dsra32 reuse the 64-bit kinds and
// differ only by reading ShiftAmountPlus32.
constexpr BinaryOpEntry shift(B kind, U conv1, U conv2, O amount) {
    return bin(kind, O::Rd, conv1, conv2, O::Rt, amount, false, false);
}
// Floating-point arithmetic writes Fd from Fs and Ft of one precision and sets both flags; fpu_d
// is the same shape over the double views of the registers.
constexpr BinaryOpEntry fpu_s(B kind) {
    return bin(kind, O::FdFloat, U::None, U::None, O::FsFloat, O::FtFloat, true, true);
}
constexpr BinaryOpEntry fpu_d(B kind) {
    return bin(kind, O::FdDouble, U::None, U::None, O::FsDouble, O::FtDouble, true, true);
}
// Comparisons write Cop1Condition instead of a register, and keep check_fr while clearing
// check_nan, which is their one difference from fpu_s in the flags.
constexpr BinaryOpEntry cmp_s(B kind) {
    return bin(kind, O::Cop1Condition, U::None, U::None, O::FsFloat, O::FtFloat, true, false);
}
constexpr BinaryOpEntry cmp_d(B kind) {
    return bin(kind, O::Cop1Condition, U::None, U::None, O::FsDouble, O::FtDouble, true, false);
}
// Loads share the integer immediate shape: Rt receives the value, and Rs with the signed 16-bit
// offset are the inputs. Only the kind differs between ld, lw, lbu and the left and right forms.
constexpr BinaryOpEntry load(B kind) { return int_imm(kind, O::ImmSigned16); }

// Unlike the literal rows of unary_op_table, which pass false for both flags, this fixes the first
// flag to true and leaves the second to each row.
constexpr UnaryOpEntry fpu_unary(U kind, O output, O input, bool check_nan) {
    return {kind, output, input, true, check_nan};
}

// Only the first operand gets a conversion; the second is stored with None. The rows pair Signed
// with the compares against Zero, and None with the equality tests and with Cop1Condition.
constexpr BranchOpEntry branch(B comparison, U conv1, O op1, O op2, bool link, bool likely) {
    return {comparison, {{conv1, U::None}, {op1, op2}}, link, likely};
}

// Both operands compared as signed, or as unsigned, 64-bit values.
constexpr BranchOpEntry signed_pair(B comparison, O second) {
    return {comparison, {{U::Signed, U::Signed}, {O::Rs, second}}, false, false};
}
// For example, with both sides converted by Unsigned64, a register holding -1 compares as the
// largest value, so tgeu fires against any Rt.
constexpr BranchOpEntry unsigned_pair(B comparison, O second) {
    return {comparison, {{U::Unsigned64, U::Unsigned64}, {O::Rs, second}}, false, false};
}

} // namespace

// Several ids share one row: add and addu both map to Add32, and dadd and daddu both map to Add64.
// sltiu converts both inputs with Unsigned64 yet reads the immediate as ImmSigned16, so an
// immediate of -1 is extended first and then compares as the largest unsigned value. lwc1 and ldc1
// take the same Rs and offset inputs as lw and ld but write FtWord or FtDoubleword, and only ldc1
// sets the first flag.
const std::unordered_map<mips::InstrId, BinaryOpEntry> binary_op_table = {
    {addu, int_rd(B::Add32)},
    {add, int_rd(B::Add32)},
    {negu, int_rd(B::Sub32)},
    {subu, int_rd(B::Sub32)},
    {sub, int_rd(B::Sub32)},
    {daddu, int_rd(B::Add64)},
    {dadd, int_rd(B::Add64)},
    {dsubu, int_rd(B::Sub64)},
    {dsub, int_rd(B::Sub64)},
    {addi, int_imm(B::Add32, O::ImmSigned16)},
    {addiu, int_imm(B::Add32, O::ImmSigned16)},
    {daddi, int_imm(B::Add64, O::ImmSigned16)},
    {daddiu, int_imm(B::Add64, O::ImmSigned16)},
    {and_, int_rd(B::And)},
    {or_, int_rd(B::Or)},
    {nor, int_rd(B::Nor)},
    {xor_, int_rd(B::Xor)},
    {andi, int_imm(B::And, O::ImmUnsigned16)},
    {ori, int_imm(B::Or, O::ImmUnsigned16)},
    {xori, int_imm(B::Xor, O::ImmUnsigned16)},
    {sllv, shift(B::ShiftLeft32, U::None, U::Mask31, O::Rs)},
    {dsllv, shift(B::ShiftLeft64, U::None, U::Mask63, O::Rs)},
    {srlv, shift(B::ShiftRightLogical32, U::U32, U::Mask31, O::Rs)},
    {dsrlv, shift(B::ShiftRightLogical64, U::Unsigned64, U::Mask63, O::Rs)},
    {srav, shift(B::ShiftRightArith32, U::Signed, U::Mask31, O::Rs)},
    {dsrav, shift(B::ShiftRightArith64, U::Signed, U::Mask63, O::Rs)},
    {sll, shift(B::ShiftLeft32, U::None, U::None, O::ShiftAmount)},
    {dsll, shift(B::ShiftLeft64, U::None, U::None, O::ShiftAmount)},
    {dsll32, shift(B::ShiftLeft64, U::None, U::None, O::ShiftAmountPlus32)},
    {srl, shift(B::ShiftRightLogical32, U::U32, U::None, O::ShiftAmount)},
    {dsrl, shift(B::ShiftRightLogical64, U::Unsigned64, U::None, O::ShiftAmount)},
    {dsrl32, shift(B::ShiftRightLogical64, U::Unsigned64, U::None, O::ShiftAmountPlus32)},
    {sra, shift(B::ShiftRightArith32, U::Signed, U::None, O::ShiftAmount)},
    {dsra, shift(B::ShiftRightArith64, U::Signed, U::None, O::ShiftAmount)},
    {dsra32, shift(B::ShiftRightArith64, U::Signed, U::None, O::ShiftAmountPlus32)},
    {slt, bin(B::Less, O::Rd, U::Signed, U::Signed, O::Rs, O::Rt, false, false)},
    {sltu, bin(B::Less, O::Rd, U::Unsigned64, U::Unsigned64, O::Rs, O::Rt, false, false)},
    {slti, bin(B::Less, O::Rt, U::Signed, U::None, O::Rs, O::ImmSigned16, false, false)},
    {sltiu, bin(B::Less, O::Rt, U::Unsigned64, U::Unsigned64, O::Rs, O::ImmSigned16, false, false)},
    {add_s, fpu_s(B::AddFloat)},
    {add_d, fpu_d(B::AddDouble)},
    {sub_s, fpu_s(B::SubFloat)},
    {sub_d, fpu_d(B::SubDouble)},
    {mul_s, fpu_s(B::MulFloat)},
    {mul_d, fpu_d(B::MulDouble)},
    {div_s, fpu_s(B::DivFloat)},
    {div_d, fpu_d(B::DivDouble)},
    // The signalling predicates (sf, seq, lt, le, ngle, ngl, nge, ngt) compare like their
    // quiet twins: nothing here traps on NaN.
    {c_f_s, cmp_s(B::False)},
    {c_sf_s, cmp_s(B::False)},
    {c_un_s, cmp_s(B::UnorderedFloat)},
    {c_ngle_s, cmp_s(B::UnorderedFloat)},
    {c_eq_s, cmp_s(B::EqualFloat)},
    {c_seq_s, cmp_s(B::EqualFloat)},
    {c_ueq_s, cmp_s(B::UnorderedEqualFloat)},
    {c_ngl_s, cmp_s(B::UnorderedEqualFloat)},
    {c_olt_s, cmp_s(B::LessFloat)},
    {c_lt_s, cmp_s(B::LessFloat)},
    {c_ult_s, cmp_s(B::UnorderedLessFloat)},
    {c_nge_s, cmp_s(B::UnorderedLessFloat)},
    {c_ole_s, cmp_s(B::LessEqualFloat)},
    {c_le_s, cmp_s(B::LessEqualFloat)},
    {c_ule_s, cmp_s(B::UnorderedLessEqualFloat)},
    {c_ngt_s, cmp_s(B::UnorderedLessEqualFloat)},
    {c_f_d, cmp_d(B::False)},
    {c_sf_d, cmp_d(B::False)},
    {c_un_d, cmp_d(B::UnorderedDouble)},
    {c_ngle_d, cmp_d(B::UnorderedDouble)},
    {c_eq_d, cmp_d(B::EqualDouble)},
    {c_seq_d, cmp_d(B::EqualDouble)},
    {c_ueq_d, cmp_d(B::UnorderedEqualDouble)},
    {c_ngl_d, cmp_d(B::UnorderedEqualDouble)},
    {c_olt_d, cmp_d(B::LessDouble)},
    {c_lt_d, cmp_d(B::LessDouble)},
    {c_ult_d, cmp_d(B::UnorderedLessDouble)},
    {c_nge_d, cmp_d(B::UnorderedLessDouble)},
    {c_ole_d, cmp_d(B::LessEqualDouble)},
    {c_le_d, cmp_d(B::LessEqualDouble)},
    {c_ule_d, cmp_d(B::UnorderedLessEqualDouble)},
    {c_ngt_d, cmp_d(B::UnorderedLessEqualDouble)},
    {ld, load(B::LoadDoubleword)},
    {lw, load(B::LoadWord)},
    {lwu, load(B::LoadWordUnsigned)},
    {lh, load(B::LoadHalf)},
    {lhu, load(B::LoadHalfUnsigned)},
    {lb, load(B::LoadByte)},
    {lbu, load(B::LoadByteUnsigned)},
    {ldl, load(B::LoadDoublewordLeft)},
    {ldr, load(B::LoadDoublewordRight)},
    {lwl, load(B::LoadWordLeft)},
    {lwr, load(B::LoadWordRight)},
    {lwc1, bin(B::LoadWord, O::FtWord, U::None, U::None, O::Rs, O::ImmSigned16, false, false)},
    {ldc1, bin(B::LoadDoubleword, O::FtDoubleword, U::None, U::None, O::Rs, O::ImmSigned16, true, false)},
};

// The register moves (mthi, mtlo, mfhi, mflo, mtc1, dmtc1, dmfc1) copy with no conversion. mfc1
// alone applies Int32Cast to the word it reads, and lui applies ShiftLeft16 to its unsigned
// immediate before writing Rt.
const std::unordered_map<mips::InstrId, UnaryOpEntry> unary_op_table = {
    {lui, {U::ShiftLeft16, O::Rt, O::ImmUnsigned16, false, false}},
    {mthi, {U::None, O::Hi, O::Rs, false, false}},
    {mtlo, {U::None, O::Lo, O::Rs, false, false}},
    {mfhi, {U::None, O::Rd, O::Hi, false, false}},
    {mflo, {U::None, O::Rd, O::Lo, false, false}},
    {mtc1, {U::None, O::FsWord, O::Rt, false, false}},
    {mfc1, {U::Int32Cast, O::Rt, O::FsWord, false, false}},
    {dmtc1, {U::None, O::FsDoubleword, O::Rt, false, false}},
    {dmfc1, {U::None, O::Rt, O::FsDoubleword, false, false}},
    {mov_s, fpu_unary(U::None, O::FdFloat, O::FsFloat, false)},
    {mov_d, fpu_unary(U::None, O::FdDouble, O::FsDouble, false)},
    {neg_s, fpu_unary(U::NegateFloat, O::FdFloat, O::FsFloat, true)},
    {neg_d, fpu_unary(U::NegateDouble, O::FdDouble, O::FsDouble, true)},
    {abs_s, fpu_unary(U::AbsFloat, O::FdFloat, O::FsFloat, true)},
    {abs_d, fpu_unary(U::AbsDouble, O::FdDouble, O::FsDouble, true)},
    {sqrt_s, fpu_unary(U::SqrtFloat, O::FdFloat, O::FsFloat, true)},
    {sqrt_d, fpu_unary(U::SqrtDouble, O::FdDouble, O::FsDouble, true)},
    {cvt_s_w, fpu_unary(U::CvtSW, O::FdFloat, O::FsWord, false)},
    {cvt_w_s, fpu_unary(U::CvtWS, O::FdWord, O::FsFloat, false)},
    {cvt_d_w, fpu_unary(U::CvtDW, O::FdDouble, O::FsWord, false)},
    {cvt_w_d, fpu_unary(U::CvtWD, O::FdWord, O::FsDouble, false)},
    {cvt_d_s, fpu_unary(U::CvtDS, O::FdDouble, O::FsFloat, true)},
    {cvt_s_d, fpu_unary(U::CvtSD, O::FdFloat, O::FsDouble, true)},
    {cvt_d_l, fpu_unary(U::CvtDL, O::FdDouble, O::FsDoubleword, false)},
    {cvt_l_d, fpu_unary(U::CvtLD, O::FdDoubleword, O::FsDouble, true)},
    {cvt_s_l, fpu_unary(U::CvtSL, O::FdFloat, O::FsDoubleword, false)},
    {cvt_l_s, fpu_unary(U::CvtLS, O::FdDoubleword, O::FsFloat, true)},
    {trunc_w_s, fpu_unary(U::TruncWS, O::FdWord, O::FsFloat, false)},
    {trunc_w_d, fpu_unary(U::TruncWD, O::FdWord, O::FsDouble, false)},
    {round_w_s, fpu_unary(U::RoundWS, O::FdWord, O::FsFloat, false)},
    {round_w_d, fpu_unary(U::RoundWD, O::FdWord, O::FsDouble, false)},
    {ceil_w_s, fpu_unary(U::CeilWS, O::FdWord, O::FsFloat, false)},
    {ceil_w_d, fpu_unary(U::CeilWD, O::FdWord, O::FsDouble, false)},
    {floor_w_s, fpu_unary(U::FloorWS, O::FdWord, O::FsFloat, false)},
    {floor_w_d, fpu_unary(U::FloorWD, O::FdWord, O::FsDouble, false)},
    {trunc_l_s, fpu_unary(U::TruncLS, O::FdDoubleword, O::FsFloat, false)},
    {trunc_l_d, fpu_unary(U::TruncLD, O::FdDoubleword, O::FsDouble, false)},
    {round_l_s, fpu_unary(U::RoundLS, O::FdDoubleword, O::FsFloat, false)},
    {round_l_d, fpu_unary(U::RoundLD, O::FdDoubleword, O::FsDouble, false)},
    {ceil_l_s, fpu_unary(U::CeilLS, O::FdDoubleword, O::FsFloat, false)},
    {ceil_l_d, fpu_unary(U::CeilLD, O::FdDoubleword, O::FsDouble, false)},
    {floor_l_s, fpu_unary(U::FloorLS, O::FdDoubleword, O::FsFloat, false)},
    {floor_l_d, fpu_unary(U::FloorLD, O::FdDoubleword, O::FsDouble, false)},
};

// Each condition appears as a plain row and a likely row, and the bgezal and bltzal rows also set
// link. bc1f and bc1t compare Cop1Condition with Zero: bc1f, using Equal, branches when the
// condition is zero, and bc1t, using NotEqual, when it is not.
const std::unordered_map<mips::InstrId, BranchOpEntry> branch_op_table = {
    {beq, branch(B::Equal, U::None, O::Rs, O::Rt, false, false)},
    {beql, branch(B::Equal, U::None, O::Rs, O::Rt, false, true)},
    {bne, branch(B::NotEqual, U::None, O::Rs, O::Rt, false, false)},
    {bnel, branch(B::NotEqual, U::None, O::Rs, O::Rt, false, true)},
    {bgez, branch(B::GreaterEqual, U::Signed, O::Rs, O::Zero, false, false)},
    {bgezl, branch(B::GreaterEqual, U::Signed, O::Rs, O::Zero, false, true)},
    {bgtz, branch(B::Greater, U::Signed, O::Rs, O::Zero, false, false)},
    {bgtzl, branch(B::Greater, U::Signed, O::Rs, O::Zero, false, true)},
    {blez, branch(B::LessEqual, U::Signed, O::Rs, O::Zero, false, false)},
    {blezl, branch(B::LessEqual, U::Signed, O::Rs, O::Zero, false, true)},
    {bltz, branch(B::Less, U::Signed, O::Rs, O::Zero, false, false)},
    {bltzl, branch(B::Less, U::Signed, O::Rs, O::Zero, false, true)},
    {bgezal, branch(B::GreaterEqual, U::Signed, O::Rs, O::Zero, true, false)},
    {bgezall, branch(B::GreaterEqual, U::Signed, O::Rs, O::Zero, true, true)},
    {bltzal, branch(B::Less, U::Signed, O::Rs, O::Zero, true, false)},
    {bltzall, branch(B::Less, U::Signed, O::Rs, O::Zero, true, true)},
    {bc1f, branch(B::Equal, U::None, O::Cop1Condition, O::Zero, false, false)},
    {bc1fl, branch(B::Equal, U::None, O::Cop1Condition, O::Zero, false, true)},
    {bc1t, branch(B::NotEqual, U::None, O::Cop1Condition, O::Zero, false, false)},
    {bc1tl, branch(B::NotEqual, U::None, O::Cop1Condition, O::Zero, false, true)},
};

// A trap is a branch over nothing: when the comparison holds, the trap report ends the run.
const std::unordered_map<mips::InstrId, BranchOpEntry> trap_op_table = {
    {teq, branch(B::Equal, U::None, O::Rs, O::Rt, false, false)},
    {tne, branch(B::NotEqual, U::None, O::Rs, O::Rt, false, false)},
    {tge, signed_pair(B::GreaterEqual, O::Rt)},
    {tgeu, unsigned_pair(B::GreaterEqual, O::Rt)},
    {tlt, signed_pair(B::Less, O::Rt)},
    {tltu, unsigned_pair(B::Less, O::Rt)},
    {teqi, signed_pair(B::Equal, O::ImmSigned16)},
    {tnei, signed_pair(B::NotEqual, O::ImmSigned16)},
    {tgei, signed_pair(B::GreaterEqual, O::ImmSigned16)},
    // The unsigned forms compare with the sign-extended immediate as an unsigned value.
    {tgeiu, unsigned_pair(B::GreaterEqual, O::ImmSigned16)},
    {tlti, signed_pair(B::Less, O::ImmSigned16)},
    {tltiu, unsigned_pair(B::Less, O::ImmSigned16)},
};

// A store row names only the kind and the register holding the value; the address inputs are not
// part of the row. Integer stores read Rt, while sdc1 and swc1 read the Ft views of the FPU
// register.
const std::unordered_map<mips::InstrId, StoreOpEntry> store_op_table = {
    {sd, {StoreOpKind::Doubleword, O::Rt}},
    {sdl, {StoreOpKind::DoublewordLeft, O::Rt}},
    {sdr, {StoreOpKind::DoublewordRight, O::Rt}},
    {sw, {StoreOpKind::Word, O::Rt}},
    {swl, {StoreOpKind::WordLeft, O::Rt}},
    {swr, {StoreOpKind::WordRight, O::Rt}},
    {sh, {StoreOpKind::Half, O::Rt}},
    {sb, {StoreOpKind::Byte, O::Rt}},
    {sdc1, {StoreOpKind::Cop1Doubleword, O::FtDoubleword}},
    {swc1, {StoreOpKind::Cop1Word, O::FtWord}},
};

} // namespace N64Tivra
