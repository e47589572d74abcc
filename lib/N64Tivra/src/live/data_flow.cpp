// Machine code of the table-driven instructions: arithmetic, logic, shifts, comparisons,
// loads, stores, conversions and the multiply/divide unit.
#include "float_helpers.hpp"
#include "run_state.hpp"

#include <optional>

namespace N64Tivra {

using namespace Xbyak::util;
using B = BinaryOpKind;
using O = OperandKind;
using U = UnaryOpKind;

namespace {

// Doublewords are accessed as their two words, the more significant first, so that a word
// access to either half just before or after forwards from the store buffer.
void load_doubleword(jit::CodeEmitter& e, const Xbyak::Reg64& dst, const Xbyak::Reg64& address) {
    // The low word goes to r9 first, leaving address unchanged until its last use. This lets dst
    // be the same register as address, as in the LoadDoubleword case. r9 is clobbered.
    e.mov(r9d, dword[jit::membase + address + 4]);
    e.mov(dst.cvt32(), dword[jit::membase + address]);
    e.shl(dst, 32);
    e.or_(dst, r9);
}

// The value register is shifted right by 32, so it no longer holds the value afterwards.
void store_doubleword(jit::CodeEmitter& e, const Xbyak::Reg64& value, const Xbyak::Reg64& address) {
    e.mov(dword[jit::membase + address + 4], value.cvt32());
    e.shr(value, 32);
    e.mov(dword[jit::membase + address], value.cvt32());
}

bool first_conversion_supported(U c) { return c == U::None || c == U::U32 || c == U::Signed || c == U::Unsigned64; }

bool second_conversion_supported(U c) {
    return c == U::None || c == U::Signed || c == U::Unsigned64 || c == U::Mask31 || c == U::Mask63;
}

// Relies on the load kinds forming one contiguous range of the enum, from LoadDoubleword to
// LoadWordRight.
bool is_load(B kind) { return kind >= B::LoadDoubleword && kind <= B::LoadWordRight; }

bool is_double_kind(B kind) {
    return kind == B::AddDouble || kind == B::SubDouble || kind == B::MulDouble || kind == B::DivDouble ||
           kind == B::EqualDouble || kind == B::LessDouble || kind == B::LessEqualDouble ||
           (kind >= B::UnorderedDouble && kind <= B::UnorderedLessEqualDouble);
}

bool is_float_compare(B kind) {
    return (kind >= B::EqualFloat && kind <= B::LessEqualDouble) ||
           (kind >= B::UnorderedFloat && kind <= B::UnorderedLessEqualDouble);
}

// The second operand of an integer operation: a constant, a general register read where
// it lives (its host register or the context), or rcx.
struct Rhs {
    // When set, this constant is used as the immediate; otherwise a nonzero gpr names the register
    // to read, and zero means the value is in rcx.
    std::optional<int64_t> imm;
    uint32_t gpr = 0;
};

// The constant is passed as 32 bits; on a 64-bit destination x86 sign-extends it, so -1 stays all
// ones. A narrow form reads the register's low word at its context slot, 8 * gpr, which is the low
// half on this little-endian host.
void op_rhs(const LiveRunState& s,
            void (Xbyak::CodeGenerator::*reg_form)(const Xbyak::Operand&, const Xbyak::Operand&),
            void (Xbyak::CodeGenerator::*imm_form)(const Xbyak::Operand&, uint32_t), const Xbyak::Reg& dst,
            const Rhs& rhs) {
    jit::CodeEmitter& e = *s.emitter;
    const bool narrow = dst.getBit() == 32;
    if (rhs.imm) {
        (e.*imm_form)(dst, static_cast<uint32_t>(*rhs.imm));
    } else if (rhs.gpr != 0 && s.pinned[rhs.gpr] != nullptr) {
        // A pinned register is used directly, in its 32-bit view for narrow forms.
        const Xbyak::Reg64& pinned = *s.pinned[rhs.gpr];
        (e.*reg_form)(dst, narrow ? static_cast<const Xbyak::Reg&>(pinned.cvt32()) : pinned);
    } else if (rhs.gpr != 0) {
        (e.*reg_form)(dst, narrow ? dword[jit::context + 8 * rhs.gpr] : live::gpr_at(rhs.gpr));
    } else {
        (e.*reg_form)(dst, narrow ? static_cast<const Xbyak::Reg&>(ecx) : rcx);
    }
}

bool is_gpr(O kind) { return kind == O::Rd || kind == O::Rs || kind == O::Rt; }

using ShiftImm = void (Xbyak::CodeGenerator::*)(const Xbyak::Operand&, int);
using ShiftReg = void (Xbyak::CodeGenerator::*)(const Xbyak::Operand&, const Xbyak::Reg8&);

// A constant count is masked to the width, as the register form's hardware masking does; a 32-bit
// shift by 33 moves by 1.
void shift(jit::CodeEmitter& e, ShiftImm imm_form, ShiftReg reg_form, const Xbyak::Reg& dst, const Rhs& rhs) {
    if (rhs.imm) {
        (e.*imm_form)(dst, static_cast<int>(*rhs.imm & (dst.getBit() - 1)));
    } else {
        (e.*reg_form)(dst, cl);
    }
}

// Expects the flags from a cmp. The default case is GreaterEqual. The 0 or 1 result is
// zero-extended into rax.
void set_from_flags(jit::CodeEmitter& e, B kind, bool is_signed) {
    switch (kind) {
    case B::Equal: e.sete(al); break;
    case B::NotEqual: e.setne(al); break;
    case B::Less: is_signed ? e.setl(al) : e.setb(al); break;
    case B::LessEqual: is_signed ? e.setle(al) : e.setbe(al); break;
    case B::Greater: is_signed ? e.setg(al) : e.seta(al); break;
    default: is_signed ? e.setge(al) : e.setae(al); break;
    }
    e.movzx(eax, al);
}

// Float comparison into eax: 1 when it holds. The ordered kinds give 0 for unordered
// operands, the unordered kinds 1 (ucomis sets ZF, PF and CF for those).
void compare_floats(jit::CodeEmitter& e, B kind, const Xbyak::Address& a, const Xbyak::Address& b, bool is_double) {
    auto load = [&](const Xbyak::Xmm& x, const Xbyak::Address& m) { is_double ? e.movsd(x, m) : e.movss(x, m); };
    auto compare = [&](const Xbyak::Xmm& x, const Xbyak::Address& m) { is_double ? e.ucomisd(x, m) : e.ucomiss(x, m); };
    if (kind >= B::UnorderedFloat) {
        load(xmm0, a);
        compare(xmm0, b);
        switch (kind) {
        case B::UnorderedFloat:
        // PF is set only for unordered operands.
        case B::UnorderedDouble: e.setp(al); break;
        case B::UnorderedEqualFloat:
        // ZF is also set when unordered, so this holds for equal or unordered operands.
        case B::UnorderedEqualDouble: e.sete(al); break;
        case B::UnorderedLessFloat:
        // CF is set for less than or for unordered operands; with setbe below, ZF adds equal.
        case B::UnorderedLessDouble: e.setb(al); break;
        default: e.setbe(al); break;
        }
    } else if (kind == B::EqualFloat || kind == B::EqualDouble) {
        load(xmm0, a);
        compare(xmm0, b);
        e.sete(al);
        e.setnp(cl);
        e.and_(al, cl);
    } else {
        // b > a (or >=) holds only for ordered operands.
        load(xmm0, b);
        // Swapping the operands turns a < b into b > a. seta and setae need CF clear, and
        // unordered operands set CF, so they give 0.
        compare(xmm0, a);
        kind == B::LessFloat || kind == B::LessDouble ? e.seta(al) : e.setae(al);
    }
    e.movzx(eax, al);
}

// xmm0 already holds the first operand; the default case covers DivDouble.
void float_arithmetic(jit::CodeEmitter& e, B kind, const Xbyak::Address& b) {
    switch (kind) {
    case B::AddFloat: e.addss(xmm0, b); break;
    case B::AddDouble: e.addsd(xmm0, b); break;
    case B::SubFloat: e.subss(xmm0, b); break;
    case B::SubDouble: e.subsd(xmm0, b); break;
    case B::MulFloat: e.mulss(xmm0, b); break;
    case B::MulDouble: e.mulsd(xmm0, b); break;
    case B::DivFloat: e.divss(xmm0, b); break;
    default: e.divsd(xmm0, b); break;
    }
}

// Splits the address in rax: rax = aligned address, ecx = shift in bits (8 * byte
// position, counted from the other end for the right forms); rdx = the aligned memory
// value (words sign-extended, doublewords with their halves in order).
void unaligned_prepare(jit::CodeEmitter& e, bool doubleword, bool right) {
    // Example for a word with rax = 0x80001006: ecx = 2, rax = 0x80001004 and the shift is 16; the
    // right forms use 3 - 2 = 1, so the shift is 8. ~m sign-extends, so only the low bits are
    // cleared.
    const int m = doubleword ? 7 : 3;
    e.mov(rcx, rax);
    e.and_(ecx, m);
    e.and_(rax, ~m);
    if (doubleword) {
        load_doubleword(e, rdx, rax);
    } else {
        e.movsxd(rdx, dword[jit::membase + rax]);
    }
    if (right) {
        e.neg(ecx);
        e.add(ecx, m);
    }
    e.shl(ecx, 3);
}

// rsi = the lane mask: all ones of the access width shifted by cl.
void unaligned_mask(jit::CodeEmitter& e, bool doubleword, bool shift_left) {
    // Example: a 32-bit mask shifted left by 8 is 0xFFFFFF00, and shifted right by 8 it is
    // 0x00FFFFFF.
    if (doubleword) {
        e.mov(rsi, -1);
        shift_left ? e.shl(rsi, cl) : e.shr(rsi, cl);
    } else {
        e.mov(esi, 0xFFFFFFFF);
        shift_left ? e.shl(esi, cl) : e.shr(esi, cl);
    }
}

// rdi = (rdi AND NOT rsi) OR (rdx AND rsi).
void merge_lanes(jit::CodeEmitter& e) {
    // rdx is masked in place and rsi is left inverted; both are clobbered.
    e.and_(rdx, rsi);
    e.not_(rsi);
    e.and_(rdi, rsi);
    e.or_(rdi, rdx);
}

// The memory word is shifted into place and merged with the old register value into the lanes the
// mask leaves. For a left load at byte 1, the shift is 8 and the mask 0xFFFFFF00, so the old
// register keeps only its low byte.
void unaligned_load(LiveRunState& s, B kind, OperandKind out, const InstrFields& f) {
    jit::CodeEmitter& e = *s.emitter;
    const bool doubleword = kind == B::LoadDoublewordLeft || kind == B::LoadDoublewordRight;
    const bool left = kind == B::LoadDoublewordLeft || kind == B::LoadWordLeft;
    unaligned_prepare(e, doubleword, !left);
    unaligned_mask(e, doubleword, left);
    if (doubleword) {
        left ? e.shl(rdx, cl) : e.shr(rdx, cl);
    } else {
        // The sign-extended word shifts as 64 bits; the mask keeps the lanes that count.
        e.movsxd(rsi, esi);
        // Sign-extending the mask carries it over the upper half, so for the left forms those bits
        // also come from memory.
        left ? e.shl(rdx, cl) : e.shr(rdx, cl);
        if (left) {
            // After a left shift, bit 31 has new contents, so the upper half is sign-extended
            // again; 0x00123456 shifted by 8 gives 0x12345600, which is then extended from its bit
            // 31.
            e.movsxd(rdx, edx);
        }
    }
    // The destination's old value is needed because the lanes outside the mask keep it.
    live::load_operand(s, rdi, out, f);
    merge_lanes(e);
    if (!doubleword) {
        // A partial right load leaves old bits at the top of the word: the result is that
        // word sign-extended, whatever the register held above it.
        e.movsxd(rdi, edi);
    }
    live::store_operand(s, out, rdi, f, r8);
}

// The register value is shifted into the lanes it covers and merged into the aligned memory word.
// For a left store at byte 1, the value shifted right by 8 fills mask 0x00FFFFFF, and memory keeps
// its top byte.
void unaligned_store(jit::CodeEmitter& e, StoreOpKind kind) {
    const bool doubleword = kind == StoreOpKind::DoublewordLeft || kind == StoreOpKind::DoublewordRight;
    const bool left = kind == StoreOpKind::DoublewordLeft || kind == StoreOpKind::WordLeft;
    // The value arrives in rdx; keep it in rdi while the memory word is read.
    e.mov(rdi, rdx);
    unaligned_prepare(e, doubleword, !left);
    // After the exchange, rdi holds the memory value, which merge_lanes keeps outside the mask,
    // and rdx holds the register value.
    e.xchg(rdi, rdx);
    left ? e.shr(rdx, cl) : e.shl(rdx, cl);
    unaligned_mask(e, doubleword, !left);
    merge_lanes(e);
    if (doubleword) {
        store_doubleword(e, rdi, rax);
    } else {
        e.mov(dword[jit::membase + rax], edi);
    }
}

} // namespace

// Emits nothing once the run has failed, or when the result would go to register 0. Any operand,
// relocation or conversion it cannot handle sets failed instead of emitting code. Relocations are
// accepted only as type 6 on a 16-bit immediate of an add or a load.
void LiveGenerator::gen_binary_op(const BinaryOpEntry& op, const InstrFields& f) const {
    LiveRunState& s = *state_;
    if (s.failed || live::is_zero_gpr(op.output, f)) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    const O a = op.operands.operands[0];
    const O b = op.operands.operands[1];
    const U first = op.operands.conversions[0];
    const B kind = op.kind;
    const bool reloc = f.reloc_type != 0;
    if (live::is_reserved(a) || live::is_reserved(b) || live::is_reserved(op.output) || live::is_word_view(a) ||
        live::is_word_view(b) || (live::is_word_view(op.output) && kind != B::LoadWord) ||
        (reloc && (f.reloc_type != 6 || (b != O::ImmSigned16 && b != O::ImmUnsigned16) ||
                   !(kind == B::Add32 || kind == B::Add64 || is_load(kind)))) ||
        !first_conversion_supported(first) || !second_conversion_supported(op.operands.conversions[1])) {
        s.failed = true;
        return;
    }

    // Relies on AddFloat to DivDouble being contiguous in the enum; the first operand goes to
    // xmm0, then the result is written back.
    if (kind >= B::AddFloat && kind <= B::DivDouble) {
        const bool dbl = is_double_kind(kind);
        dbl ? e.movsd(xmm0, live::float_operand(a, f)) : e.movss(xmm0, live::float_operand(a, f));
        float_arithmetic(e, kind, live::float_operand(b, f));
        dbl ? e.movsd(live::float_operand(op.output, f), xmm0) : e.movss(live::float_operand(op.output, f), xmm0);
        return;
    }
    if (is_float_compare(kind)) {
        compare_floats(e, kind, live::float_operand(a, f), live::float_operand(b, f), is_double_kind(kind));
        live::store_operand(s, op.output, rax, f, r8);
        return;
    }
    if (kind == B::False) {
        e.xor_(eax, eax);
        live::store_operand(s, op.output, rax, f, r8);
        return;
    }

    // The second operand is placed first, because rax may hold it (then it is copied to rcx)
    // before rax is loaded with the first operand.
    const bool a_in_rax = live::rax_holds(s, a, f);
    Rhs rhs;
    if (reloc) {
        // rcx gets the relocated address's low 16 bits, sign-extended: 0x80108000 gives -0x8000.
        live::load_reloc_address(e, rcx, inputs_, f);
        e.movsx(rcx, cx);
    } else if (live::is_immediate(b)) {
        rhs.imm = live::immediate_value(b, f);
    } else if (live::is_zero_gpr(b, f)) {
        rhs.imm = 0;
    } else if (live::rax_holds(s, b, f)) {
        e.mov(rcx, rax);
    } else if (is_gpr(b) && (kind < B::ShiftLeft32 || kind > B::ShiftRightArith64)) {
        rhs.gpr = b == O::Rd ? f.rd : b == O::Rs ? f.rs : f.rt;
    } else {
        live::load_operand(s, rcx, b, f);
    }
    if (!a_in_rax) {
        live::load_operand(s, rax, a, f);
    }
    using G = Xbyak::CodeGenerator;
    const bool is_signed = first == U::Signed;
    switch (kind) {
    case B::Add32:
    case B::Sub32:
        // The sum is taken in 32 bits and sign-extended: 0x7FFFFFFF + 1 gives 0xFFFFFFFF80000000.
        kind == B::Add32 ? op_rhs(s, &G::add, &G::add, eax, rhs) : op_rhs(s, &G::sub, &G::sub, eax, rhs);
        e.movsxd(rax, eax);
        break;
    case B::Add64: op_rhs(s, &G::add, &G::add, rax, rhs); break;
    case B::Sub64: op_rhs(s, &G::sub, &G::sub, rax, rhs); break;
    case B::And: op_rhs(s, &G::and_, &G::and_, rax, rhs); break;
    case B::Or: op_rhs(s, &G::or_, &G::or_, rax, rhs); break;
    case B::Xor: op_rhs(s, &G::xor_, &G::xor_, rax, rhs); break;
    case B::Nor:
        op_rhs(s, &G::or_, &G::or_, rax, rhs);
        e.not_(rax);
        break;
    case B::ShiftLeft32:
        shift(e, &G::shl, &G::shl, eax, rhs);
        e.movsxd(rax, eax);
        break;
    case B::ShiftRightLogical32:
        // The logical shift works on 32 bits and the result is sign-extended; a shift by 0 of
        // 0x80000000 stays negative in 64 bits.
        shift(e, &G::shr, &G::shr, eax, rhs);
        e.movsxd(rax, eax);
        break;
    case B::ShiftRightArith32:
        // All 64 bits shift, by the amount modulo 32.
        if (rhs.imm) {
            e.sar(rax, static_cast<int>(*rhs.imm & 31));
        } else {
            e.and_(ecx, 31);
            e.sar(rax, cl);
        }
        e.movsxd(rax, eax);
        break;
    case B::ShiftLeft64: shift(e, &G::shl, &G::shl, rax, rhs); break;
    case B::ShiftRightLogical64: shift(e, &G::shr, &G::shr, rax, rhs); break;
    case B::ShiftRightArith64: shift(e, &G::sar, &G::sar, rax, rhs); break;
    case B::Equal:
    case B::NotEqual:
    case B::Less:
    case B::LessEqual:
    case B::Greater:
    case B::GreaterEqual:
        // Compares all 64 bits. Signedness comes from the first conversion being Signed.
        op_rhs(s, &G::cmp, &G::cmp, rax, rhs);
        set_from_flags(e, kind, is_signed);
        break;
    default:
        if (!is_load(kind)) {
            s.failed = true;
            return;
        }
        // The address is base plus offset; a zero constant skips the add. A relocated offset sits
        // in rcx, with no constant set.
        if (!rhs.imm || *rhs.imm != 0) {
            op_rhs(s, &G::add, &G::add, rax, rhs);
        }
        switch (kind) {
        case B::LoadDoubleword: load_doubleword(e, rax, rax); break;
        case B::LoadWord: e.movsxd(rax, dword[jit::membase + rax]); break;
        case B::LoadWordUnsigned: e.mov(eax, dword[jit::membase + rax]); break;
        case B::LoadHalf:
        case B::LoadHalfUnsigned:
            // Memory keeps each word in host byte order. A guest halfword at byte offset 0 of a
            // word is therefore at host offset 2, and a byte at offset 0 is at host offset 3.
            e.xor_(rax, 2);
            kind == B::LoadHalf ? e.movsx(rax, word[jit::membase + rax]) : e.movzx(eax, word[jit::membase + rax]);
            break;
        case B::LoadByte:
        case B::LoadByteUnsigned:
            e.xor_(rax, 3);
            kind == B::LoadByte ? e.movsx(rax, byte[jit::membase + rax]) : e.movzx(eax, byte[jit::membase + rax]);
            break;
        // The unaligned loads store their own result and do not record rax.
        default: unaligned_load(s, kind, op.output, f); return;
        }
        break;
    }
    live::store_operand(s, op.output, rax, f, r8);
    // Records that rax now holds the output, so the next operation can skip reloading it.
    live::remember_rax(s, op.output, f);
}

// Follows the same rules as gen_binary_op: nothing is emitted after a failure or for register 0,
// and unsupported forms set failed. A copy between two word views is refused.
void LiveGenerator::gen_unary_op(const UnaryOpEntry& op, const InstrFields& f) const {
    LiveRunState& s = *state_;
    if (s.failed || live::is_zero_gpr(op.output, f)) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    const O in = op.input;
    const O out = op.output;
    if (live::is_reserved(in) || live::is_reserved(out) || (live::is_word_view(in) && live::is_word_view(out))) {
        s.failed = true;
        return;
    }
    if (f.reloc_type != 0) {
        // The only relocation accepted is type 5, on a 16-bit left shift of an unsigned immediate.
        if (f.reloc_type != 5 || op.kind != U::ShiftLeft16 || in != O::ImmUnsigned16) {
            s.failed = true;
            return;
        }
        // The high half: R minus its sign-extended low half, so that adding the low half gives R.
        live::load_reloc_address(e, rax, inputs_, f);
        // For R = 0x80108000 the low half is -0x8000, so rax = 0x80110000; adding -0x8000 back
        // gives R.
        e.movsx(rcx, ax);
        e.sub(rax, rcx);
        live::store_operand(s, out, rax, f, r8);
        live::remember_rax(s, out, f);
        return;
    }
    const auto in_float = [&] { return live::float_operand(in, f); };
    const auto out_float = [&] { return live::float_operand(out, f); };
    const bool in_rax = live::rax_holds(s, in, f);
    switch (op.kind) {
    case U::None:
        if (!in_rax) {
            live::load_operand(s, rax, in, f);
        }
        break;
    case U::S32:
    case U::Int32Cast:
        if (!in_rax) {
            live::load_operand(s, rax, in, f);
        }
        e.movsxd(rax, eax);
        break;
    case U::ShiftLeft16:
        if (!live::is_immediate(in)) {
            s.failed = true;
            return;
        }
        // The shifted value is sign-extended from 32 bits: 0x8010 gives 0xFFFFFFFF80100000.
        e.mov(rax, static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(live::immediate_value(in, f)) << 16)));
        break;
    case U::NegateFloat:
    case U::AbsFloat:
        e.mov(eax, in_float());
        // The sign bit is flipped or cleared with integer operations, so any NaN payload is kept
        // unchanged.
        op.kind == U::NegateFloat ? e.xor_(eax, 0x80000000) : e.and_(eax, 0x7FFFFFFF);
        e.mov(out_float(), eax);
        return;
    case U::NegateDouble:
    case U::AbsDouble:
        e.mov(rax, in_float());
        // btc toggles bit 63 and btr clears it.
        op.kind == U::NegateDouble ? e.btc(rax, 63) : e.btr(rax, 63);
        e.mov(out_float(), rax);
        return;
    case U::SqrtFloat:
        e.sqrtss(xmm0, in_float());
        e.movss(out_float(), xmm0);
        return;
    case U::SqrtDouble:
        e.sqrtsd(xmm0, in_float());
        e.movsd(out_float(), xmm0);
        return;
    case U::CvtSW:
    case U::CvtDW:
    case U::CvtSL:
    case U::CvtDL: {
        // From a register: the emitter encodes a memory source as a 32-bit integer only.
        const bool from_word = op.kind == U::CvtSW || op.kind == U::CvtDW;
        if (from_word) {
            e.mov(eax, live::fpr_word(e, live::fpr_number(in, f), r8));
        } else {
            e.mov(rax, in_float());
        }
        const Xbyak::Reg& source = from_word ? static_cast<const Xbyak::Reg&>(eax) : rax;
        // cvtsi2ss and cvtsi2sd write only the low lane, so zeroing xmm0 first avoids depending on
        // its old contents.
        e.xorps(xmm0, xmm0);
        if (op.kind == U::CvtSW || op.kind == U::CvtSL) {
            e.cvtsi2ss(xmm0, source);
            e.movss(out_float(), xmm0);
        } else {
            e.cvtsi2sd(xmm0, source);
            e.movsd(out_float(), xmm0);
        }
        return;
    }
    case U::CvtDS:
        e.cvtss2sd(xmm0, in_float());
        e.movsd(out_float(), xmm0);
        return;
    case U::CvtSD:
        e.cvtsd2ss(xmm0, in_float());
        e.movss(out_float(), xmm0);
        return;
    // Out-of-range values and NaN give the integer minimum, as the contract's conversions do.
    case U::TruncWS: e.cvttss2si(eax, in_float()); break;
    case U::TruncWD: e.cvttsd2si(eax, in_float()); break;
    case U::TruncLS: e.cvttss2si(rax, in_float()); break;
    case U::TruncLD: e.cvttsd2si(rax, in_float()); break;
    // These follow the host rounding mode that ctc1 sets.
    case U::CvtWS: e.cvtss2si(eax, in_float()); break;
    case U::CvtWD: e.cvtsd2si(eax, in_float()); break;
    case U::CvtLS: e.cvtss2si(rax, in_float()); break;
    case U::CvtLD: e.cvtsd2si(rax, in_float()); break;
    case U::RoundWS:
    case U::RoundWD:
    case U::RoundLS:
    case U::RoundLD:
    case U::CeilWS:
    case U::CeilWD:
    case U::CeilLS:
    case U::CeilLD:
    case U::FloorWS:
    case U::FloorWD:
    case U::FloorLS:
    case U::FloorLD: {
        // The helper takes the operand in xmm0; its integer result in rax is then stored like the
        // other cases.
        const live::FloatToInt& helper = live::float_to_int_helper(op.kind);
        helper.is_double ? e.movsd(xmm0, in_float()) : e.movss(xmm0, in_float());
        live::call_native_flushed(s, helper.function);
        break;
    }
    default: s.failed = true; return;
    }
    live::store_operand(s, out, rax, f, r8);
    live::remember_rax(s, out, f);
}

// The address is rs plus the sign-extended immediate, or rs plus the sign-extended low 16 bits of
// the relocated address. The value goes in rdx and the address in rax.
void LiveGenerator::gen_store(const StoreOpEntry& op, const InstrFields& f) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    if (live::is_reserved(op.value) || (f.reloc_type != 0 && f.reloc_type != 6)) {
        s.failed = true;
        return;
    }
    const bool value_in_rax = live::rax_holds(s, op.value, f);
    const bool base_in_rax = live::rax_holds(s, OperandKind::Rs, f);
    // A value already in rax moves to rdx before rax is reused for the address.
    if (value_in_rax) {
        e.mov(rdx, rax);
    }
    if (f.reloc_type != 0) {
        live::load_reloc_address(e, rax, inputs_, f);
        e.movsx(rax, ax);
        live::load_gpr(s, rcx, f.rs);
        e.add(rax, rcx);
    } else {
        if (!base_in_rax) {
            live::load_gpr(s, rax, f.rs);
        }
        if (f.imm16 != 0) {
            // The offset is sign-extended to 32 bits, and x86 extends it again to 64, so -8
            // subtracts 8.
            e.add(rax, static_cast<uint32_t>(static_cast<int32_t>(f.imm16)));
        }
    }
    if (!value_in_rax) {
        live::load_operand(s, rdx, op.value, f);
    }
    switch (op.kind) {
    case StoreOpKind::Doubleword:
    // store_doubleword shifts rdx, so the value does not survive the store.
    case StoreOpKind::Cop1Doubleword: store_doubleword(e, rdx, rax); return;
    case StoreOpKind::Word:
    case StoreOpKind::Cop1Word: e.mov(dword[jit::membase + rax], edx); return;
    case StoreOpKind::Half:
        e.xor_(rax, 2);
        e.mov(word[jit::membase + rax], dx);
        return;
    case StoreOpKind::Byte:
        e.xor_(rax, 3);
        e.mov(byte[jit::membase + rax], dl);
        return;
    default: unaligned_store(e, op.kind); return;
    }
}

void LiveGenerator::gen_muldiv(mips::InstrId id, uint32_t rs, uint32_t rt) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    using enum mips::InstrId;
    // Loads a register's low word sign- or zero-extended, or all 64 bits; rt first when
    // rax still holds it, so that rs may then take rax.
    const InstrFields operands{.rs = rs, .rt = rt};
    // Operand rs is loaded into rax and rt into rcx, so each destination checks the matching
    // operand.
    const bool rs_in_rax = live::rax_holds(s, OperandKind::Rs, operands);
    const bool rt_in_rax = live::rax_holds(s, OperandKind::Rt, operands);
    // form 0 sign-extends the low word, 1 zero-extends it and 2 takes all 64 bits. If rs is
    // already in rax and form 2 is asked for, no move is needed.
    auto load = [&](const Xbyak::Reg64& dst, uint32_t reg, int form) {
        const bool in_rax = dst == rax ? rs_in_rax : rt_in_rax;
        if (in_rax) {
            if (form == 0) {
                e.movsxd(dst, eax);
            } else if (form == 1) {
                e.mov(dst.cvt32(), eax);
            } else if (dst != rax) {
                e.mov(dst, rax);
            }
        } else if (form == 2) {
            live::load_gpr(s, dst, reg);
        } else {
            live::load_gpr_word(s, dst, reg, form == 0);
        }
    };
    auto load_pair = [&](int form) {
        if (rt_in_rax) {
            load(rcx, rt, form);
            load(rax, rs, form);
        } else {
            load(rax, rs, form);
            load(rcx, rt, form);
        }
    };
    // rax / rcx: lo = quotient and hi = remainder (the word forms sign-extend both from
    // 32 bits). A zero divisor gives hi = dividend and lo = -1, or for the signed forms
    // 1 when the dividend is negative. Nothing traps.
    auto divide = [&](bool is_signed, bool doubleword) {
        // x86 division faults on a zero divisor, so that case branches away first.
        Xbyak::Label zero;
        Xbyak::Label done;
        e.test(rcx, rcx);
        e.jz(zero);
        if (is_signed && doubleword) {
            // INT64_MIN / -1 would fault; dividing by 1 gives the console's result.
            Xbyak::Label divisible;
            // Word divisions run on 64-bit operands, so INT32_MIN / -1 gives 2^31 without a fault,
            // and lo becomes its sign-extended low word.
            e.cmp(rcx, -1);
            e.jne(divisible);
            e.mov(rdx, INT64_MIN);
            e.cmp(rax, rdx);
            e.jne(divisible);
            e.mov(ecx, 1);
            e.L(divisible);
        }
        if (is_signed) {
            e.cqo();
            e.idiv(rcx);
        } else {
            e.xor_(edx, edx);
            // Operands of divu are zero-extended words, so a 32-bit div with edx cleared is
            // enough.
            doubleword ? e.div(rcx) : e.div(ecx);
        }
        if (doubleword) {
            e.mov(jit::lo, rax);
            e.mov(jit::hi, rdx);
        } else {
            e.movsxd(jit::lo, eax);
            e.movsxd(jit::hi, edx);
        }
        e.jmp(done);
        e.L(zero);
        // For divu, the dividend was zero-extended, so its low word is sign-extended into hi.
        is_signed || doubleword ? e.mov(jit::hi, rax) : e.movsxd(jit::hi, eax);
        if (is_signed) {
            // ~rax shifted arithmetically by 63 gives 0 for a negative dividend and -1 otherwise;
            // ORing in 1 makes these 1 and -1.
            e.mov(jit::lo, rax);
            e.not_(jit::lo);
            e.sar(jit::lo, 63);
            e.or_(jit::lo, 1);
        } else {
            e.mov(jit::lo, -1);
        }
        e.L(done);
    };
    switch (id) {
    case mult:
    case multu:
        load_pair(id == mult ? 0 : 1);
        // The 64-bit product of the two extended words is exact. lo is its sign-extended low word
        // and hi its upper word. For multu, 0xFFFFFFFF * 2 = 0x1FFFFFFFE gives lo = -2 and hi = 1.
        e.imul(rax, rcx);
        e.movsxd(jit::lo, eax);
        e.sar(rax, 32);
        e.mov(jit::hi, rax);
        return;
    case dmult:
    case dmultu:
        load_pair(2);
        // The one-operand forms put the 128-bit product in rdx:rax.
        id == dmult ? e.imul(rcx) : e.mul(rcx);
        e.mov(jit::lo, rax);
        e.mov(jit::hi, rdx);
        return;
    case div:
        load_pair(0);
        divide(true, false);
        return;
    case divu:
        load_pair(1);
        divide(false, false);
        return;
    case ddiv:
        load_pair(2);
        divide(true, true);
        return;
    case ddivu:
        load_pair(2);
        divide(false, true);
        return;
    // Other instruction ids emit nothing.
    default: return;
    }
}

} // namespace N64Tivra
