// Where the operands of translated instructions live in generated code.
#include "run_state.hpp"

#include <algorithm>

namespace N64Tivra::live {

using namespace Xbyak::util;
using O = OperandKind;

// Returns the memory operand for the 32-bit word view of an FPR. Even registers are the low dword
// of their own 8-byte slot in the context. Odd registers go through a pointer held in the context,
// which this emits a load of into pointer_scratch. For example, fpr 3 gives dword[pointer_scratch
// + 16]. Because it emits code, call it exactly where the access is emitted.
Xbyak::Address fpr_word(jit::CodeEmitter& e, uint32_t fpr, const Xbyak::Reg64& pointer_scratch) {
    if (fpr % 2 == 0) {
        return fpr_low_at(fpr);
    }
    e.mov(pointer_scratch, qword[jit::context + f_odd_offset]);
    return dword[pointer_scratch + 8 * (fpr - 1)];
}

bool is_word_view(OperandKind kind) { return kind == O::FdWord || kind == O::FsWord || kind == O::FtWord; }

bool is_reserved(OperandKind kind) {
    return kind == O::FdReserved || kind == O::FsReserved || kind == O::FtReserved;
}

bool is_immediate(OperandKind kind) {
    return kind == O::ImmUnsigned16 || kind == O::ImmSigned16 || kind == O::ShiftAmount ||
           kind == O::ShiftAmountPlus32 || kind == O::Zero;
}

bool is_zero_gpr(OperandKind kind, const InstrFields& f) {
    return (kind == O::Rd && f.rd == 0) || (kind == O::Rs && f.rs == 0) || (kind == O::Rt && f.rt == 0);
}

// The default arm covers the Ft kinds and any other kind, so callers should pass only FPR operand
// kinds.
uint32_t fpr_number(OperandKind kind, const InstrFields& f) {
    switch (kind) {
    case O::FdFloat:
    case O::FdDouble:
    case O::FdWord:
    case O::FdDoubleword: return f.fd;
    case O::FsFloat:
    case O::FsDouble:
    case O::FsWord:
    case O::FsDoubleword: return f.fs;
    default: return f.ft;
    }
}

int64_t immediate_value(OperandKind kind, const InstrFields& f) {
    switch (kind) {
    // Casting through uint16_t zero-extends, so an imm16 of -1 yields 65535 here and -1 for
    // ImmSigned16.
    case O::ImmUnsigned16: return static_cast<uint16_t>(f.imm16);
    case O::ImmSigned16: return f.imm16;
    case O::ShiftAmount: return f.sa;
    // For example, sa = 4 gives 36.
    case O::ShiftAmountPlus32: return f.sa + 32;
    // Zero, and any non-immediate kind, yields 0.
    default: return 0;
    }
}

namespace {

uint32_t gpr_number(OperandKind kind, const InstrFields& f) {
    return kind == O::Rd ? f.rd : kind == O::Rs ? f.rs : f.rt;
}

const Xbyak::Reg64* saved_register(OperandKind kind) {
    switch (kind) {
    case O::Cop1Condition: return &jit::condition;
    case O::Hi: return &jit::hi;
    case O::Lo: return &jit::lo;
    default: return nullptr;
    }
}

bool is_single_view(OperandKind kind) { return kind == O::FdFloat || kind == O::FsFloat || kind == O::FtFloat; }

// Host registers free for pinning: the rest of the emitted code leaves them alone, apart
// from r11 inside call sequences, which run between a flush and a reload. rbp is
// callee-saved; r10 and r11 are caller-saved, which costs nothing more since every call is
// wrapped in a flush and a reload anyway.
const Xbyak::Reg64* const pin_registers[] = {&rbp, &r10, &r11};

// A general register named only once gains nothing from a host register.
constexpr int min_pinned_uses = 2;

// Whether a branch or jump goes back to an earlier instruction: only loops run their
// instructions often enough to repay loading the registers at entry and after calls.
bool jumps_backward(uint32_t word, uint32_t vram) {
    // The branch test reuses the encodings from decode.cpp: opcodes 4–7 and 20–23, REGIMM rt 0–3
    // and 16–19, and COP1 with rs 8.
    const uint32_t opcode = word >> 26;
    const uint32_t rt = (word >> 16) & 31;
    const bool branch = (opcode >= 4 && opcode <= 7) || (opcode >= 20 && opcode <= 23) ||
                        (opcode == 1 && (rt <= 3 || (rt >= 16 && rt <= 19))) ||
                        (opcode == 0x11 && ((word >> 21) & 31) == 8);
    if (branch) {
        // Bit 15 is the sign of the 16-bit offset, so the target lies at or before the branch
        // itself. An offset of -1 targets the branch's own address.
        return (word & 0x8000) != 0;
    }
    // Only j (opcode 2) counts; jal is a call, not a loop. The target is formed as in
    // Instruction::target and is compared against this instruction's address.
    return opcode == 2 && (((vram + 4) & 0xF0000000) | ((word & 0x03FFFFFF) << 2)) <= vram;
}

} // namespace

std::array<const Xbyak::Reg64*, 32> choose_pinned(const FunctionInfo& func) {
    std::array<const Xbyak::Reg64*, 32> pinned{};
    bool has_loop = false;
    // Instruction words are stored byte-swapped relative to the host and are swapped before their
    // fields are read. The scan stops at the first backward jump found.
    for (size_t i = 0; i < func.words.size() && !has_loop; i++) {
        has_loop = jumps_backward(__builtin_bswap32(func.words[i]), func.vram + 4 * static_cast<uint32_t>(i));
    }
    // A function with no loop keeps every register in the context, and all entries stay null.
    if (!has_loop) {
        return pinned;
    }
    std::array<int, 32> uses{};
    // Uses are tallied by field position only. Each field that sits where a register number would
    // go is counted, whatever the instruction does with it.
    for (uint32_t stored : func.words) {
        const uint32_t word = __builtin_bswap32(stored);
        const uint32_t opcode = word >> 26;
        const uint32_t rs = (word >> 21) & 31;
        const uint32_t rt = (word >> 16) & 31;
        // j and jal hold a target index rather than register fields, so nothing is counted for
        // them.
        if (opcode == 2 || opcode == 3) {
            continue;
        }
        // For coprocessor opcodes only rt names a general register.
        if (opcode >= 0x10 && opcode <= 0x13) {
            uses[rt]++;
            continue;
        }
        uses[rs]++;
        uses[rt]++;
        if (opcode == 0) {
            uses[(word >> 11) & 31]++;
        }
    }
    // Register 0 is never pinned: its loads emit a clear and its stores are dropped.
    uses[0] = 0;
    std::array<uint32_t, 32> order;
    for (uint32_t reg = 0; reg < 32; reg++) {
        order[reg] = reg;
    }
    // The sort is descending and stable, so ties keep the lower register number first. For
    // example, uses[4] = 5, uses[29] = 5 and uses[2] = 3 pin r4 to rbp, r29 to r10 and r2 to r11.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return uses[a] > uses[b]; });
    // Because the order is descending, the first register below min_pinned_uses ends the loop; no
    // later one could qualify.
    for (size_t i = 0; i < std::size(pin_registers) && uses[order[i]] >= min_pinned_uses; i++) {
        pinned[order[i]] = pin_registers[i];
    }
    return pinned;
}

// Each pinned register has its own host register, so the order of these loads does not matter.
void reload_pinned(LiveRunState& s) {
    for (uint32_t reg = 0; reg < 32; reg++) {
        if (s.pinned[reg] != nullptr) {
            s.emitter->mov(*s.pinned[reg], gpr_at(reg));
        }
    }
}

void flush_pinned(jit::CodeEmitter& e, const std::array<const Xbyak::Reg64*, 32>& pinned) {
    for (uint32_t reg = 0; reg < 32; reg++) {
        if (pinned[reg] != nullptr) {
            e.mov(gpr_at(reg), *pinned[reg]);
        }
    }
}

// The flush lets the native see current values. The reload picks up any changes the native made
// and restores r10/r11, which the call may clobber.
void call_native_flushed(LiveRunState& s, const void* function) {
    flush_pinned(s);
    s.emitter->call_native(function);
    reload_pinned(s);
}

void load_gpr(LiveRunState& s, const Xbyak::Reg64& dst, uint32_t reg) {
    jit::CodeEmitter& e = *s.emitter;
    if (reg == 0) {
        // A 32-bit xor clears the full 64-bit register, since x86-64 zero-extends 32-bit writes.
        e.xor_(dst.cvt32(), dst.cvt32());
    } else if (s.pinned[reg] != nullptr) {
        e.mov(dst, *s.pinned[reg]);
    } else {
        e.mov(dst, gpr_at(reg));
    }
}

void load_gpr_word(LiveRunState& s, const Xbyak::Reg64& dst, uint32_t reg, bool is_signed) {
    jit::CodeEmitter& e = *s.emitter;
    if (reg == 0) {
        e.xor_(dst.cvt32(), dst.cvt32());
    } else if (s.pinned[reg] != nullptr) {
        // movsxd sign-extends the low word. A 32-bit mov zero-extends the upper half.
        is_signed ? e.movsxd(dst, s.pinned[reg]->cvt32()) : e.mov(dst.cvt32(), s.pinned[reg]->cvt32());
    } else {
        is_signed ? e.movsxd(dst, dword[jit::context + 8 * reg]) : e.mov(dst.cvt32(), dword[jit::context + 8 * reg]);
    }
}

// No register-0 check is made here; store_operand filters it out before calling.
void store_gpr(LiveRunState& s, uint32_t reg, const Xbyak::Reg64& src) {
    if (s.pinned[reg] != nullptr) {
        s.emitter->mov(*s.pinned[reg], src);
    } else {
        s.emitter->mov(gpr_at(reg), src);
    }
}

bool rax_holds(const LiveRunState& s, OperandKind kind, const InstrFields& f) {
    if (kind != O::Rd && kind != O::Rs && kind != O::Rt) {
        return false;
    }
    uint32_t reg = gpr_number(kind, f);
    // The cached value is valid only if the emitter has produced nothing since remember_rax
    // recorded its size. Any later emission invalidates it.
    return reg != 0 && s.rax_holds.gpr == reg && s.rax_holds.at == s.emitter->getSize();
}

void remember_rax(LiveRunState& s, OperandKind kind, const InstrFields& f) {
    if (kind == O::Rd || kind == O::Rs || kind == O::Rt) {
        // Records the current code size; rax_holds compares against it.
        s.rax_holds = {gpr_number(kind, f), s.emitter->getSize()};
    }
}

void load_operand(LiveRunState& s, const Xbyak::Reg64& dst, OperandKind kind, const InstrFields& f) {
    jit::CodeEmitter& e = *s.emitter;
    // Cop1Condition, Hi and Lo live in fixed host registers, not in the context.
    if (const Xbyak::Reg64* saved = saved_register(kind)) {
        e.mov(dst, *saved);
    } else if (kind == O::Rd || kind == O::Rs || kind == O::Rt) {
        load_gpr(s, dst, gpr_number(kind, f));
    } else if (is_word_view(kind)) {
        // dst first holds the odd-register pointer, then is overwritten by the load that uses it.
        // This works because the address is formed before the result is written.
        e.movsxd(dst, fpr_word(e, fpr_number(kind, f), dst));
    } else if (is_single_view(kind)) {
        e.movsxd(dst, fpr_low_at(fpr_number(kind, f)));
    } else if (is_immediate(kind)) {
        e.mov(dst, immediate_value(kind, f));
    } else {
        // The remaining kinds (double and doubleword views, among others) load the full 64-bit
        // slot.
        e.mov(dst, fpr_at(fpr_number(kind, f)));
    }
}

void store_operand(LiveRunState& s, OperandKind kind, const Xbyak::Reg64& src, const InstrFields& f,
                   const Xbyak::Reg64& pointer_scratch) {
    jit::CodeEmitter& e = *s.emitter;
    if (const Xbyak::Reg64* saved = saved_register(kind)) {
        e.mov(*saved, src);
    } else if (kind == O::Rd || kind == O::Rs || kind == O::Rt) {
        uint32_t reg = gpr_number(kind, f);
        // Writes to register 0 are discarded, so it always reads as zero.
        if (reg != 0) {
            store_gpr(s, reg, src);
        }
    } else if (is_word_view(kind)) {
        e.mov(fpr_word(e, fpr_number(kind, f), pointer_scratch), src.cvt32());
    } else if (is_single_view(kind)) {
        e.mov(fpr_low_at(fpr_number(kind, f)), src.cvt32());
    } else {
        e.mov(fpr_at(fpr_number(kind, f)), src);
    }
}

Xbyak::Address float_operand(OperandKind kind, const InstrFields& f) {
    return is_single_view(kind) ? fpr_low_at(fpr_number(kind, f)) : fpr_at(fpr_number(kind, f));
}

void load_reloc_address(jit::CodeEmitter& e, const Xbyak::Reg64& dst, const LiveGeneratorInputs& inputs,
                        const InstrFields& f) {
    // Both tables hold 32-bit console addresses.
    const void* slot = f.reloc_tag_as_reference
                           ? static_cast<const void*>(inputs.reference_section_addresses + f.reloc_section_index)
                           : static_cast<const void*>(inputs.section_addresses + f.reloc_section_index);
    // The slot's host address is embedded as a 64-bit immediate. The next instruction then loads
    // the 32-bit value stored there.
    e.mov(dst, reinterpret_cast<uint64_t>(slot));
    e.mov(dst.cvt32(), dword[dst]);
    if (f.reloc_target_section_offset != 0) {
        // The addition wraps in 32 bits. For example, slot value 0x80100000 plus offset 0x20 gives
        // 0x80100020, which the sign extension turns into 0xFFFFFFFF80100020.
        e.add(dst.cvt32(), f.reloc_target_section_offset);
    }
    e.movsxd(dst, dst.cvt32());
}

} // namespace N64Tivra::live
