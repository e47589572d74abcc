// Identifiers of the VR4300 instructions the decoder knows, with their mnemonics and
// descriptor flags. One X-macro list keeps id, name and flags in step.
#pragma once

#include <cstdint>
#include <string_view>

namespace N64Tivra::mips {

// Operand layouts, used to print the instruction text.
enum class Operands : uint8_t {
    // Used by invalid, nop, syscall, break, sync, tlbr, tlbwi, tlbwr, tlbp and eret, whose text
    // has no operands.
    None,
    // Used by add, addu, sub, subu, and, or, xor, nor, slt, sltu and the dadd, daddu, dsub and
    // dsubu forms.
    RdRsRt,     // add rd, rs, rt
    // Used by the variable shifts sllv, srlv, srav, dsllv, dsrlv and dsrav, whose rs operand comes
    // last in the text.
    RdRtRs,     // sllv rd, rt, rs
    // Used by the constant shifts: sll, srl, sra, dsll, dsrl, dsra, dsll32, dsrl32 and dsra32.
    RdRtSa,     // sll rd, rt, sa
    // negu is the only entry in the list with this layout.
    RdRt,       // negu rd, rt
    // Used by the multiply and divide forms mult through ddivu, and by the register trap compares
    // tge, tgeu, tlt, tltu, teq and tne. None of these carries a Modifies flag.
    RsRt,       // mult rs, rt
    // Used by mfhi and mflo.
    Rd,         // mfhi rd
    // Used by mthi, mtlo and jr.
    Rs,         // mthi rs, jr rs
    // Used by jalr alone.
    Jalr,       // jalr rs or jalr rd, rs
    // Used by addi, addiu, slti, sltiu, andi, ori, xori, daddi and daddiu. Whether imm shows
    // signed follows the SignedImm flag, which andi, ori and xori lack.
    RtRsImm,    // addiu rt, rs, imm
    // Used by lui alone, which carries no SignedImm flag.
    RtImm,      // lui rt, imm
    // Used by beq, bne, beql and bnel.
    RsRtBranch, // beq rs, rt, target
    // Used by bltz, bgez, bltzl, bgezl, bltzal, bgezal, bltzall and bgezall, plus blez, bgtz,
    // blezl and bgtzl.
    RsBranch,   // bgez rs, target
    // Used by b and by the coprocessor-condition branches bc0f, bc0t, bc0fl and bc0tl and their
    // bc1 equivalents, none of which has a register operand.
    Branch,     // b target
    // Used by j and jal only; jr and jalr use register layouts instead.
    Jump,       // j target
    // Used by the general-register loads and stores, including ll, lld, sc and scd.
    RtMem,      // lw rt, imm(rs)
    // Used by lwc1, ldc1, swc1 and sdc1, which name a floating-point register instead of rt.
    FtMem,      // lwc1 ft, imm(rs)
    // Used by lwc2, ldc2, swc2 and sdc2.
    Cop2Mem,    // lwc2 $rt, imm(rs)
    // Used by cache alone.
    CacheMem,   // cache op, imm(rs)
    // Used by the immediate trap compares tgei through tnei, all flagged SignedImm.
    RsImm,      // tgei rs, imm
    // Used by mfc1, dmfc1, mtc1 and dmtc1.
    RtFs,       // mfc1 rt, fs
    // Used by mfc0, dmfc0, mtc0 and dmtc0, and also by mfc2 and mtc2, so the coprocessor-2 moves
    // print the same way.
    RtCop0,     // mfc0 rt, $rd
    // Used by the control-register moves of all three coprocessors: cfc0, ctc0, cfc1, ctc1, cfc2
    // and ctc2.
    RtCopCtrl,  // cfc1 rt, $rd
    // Used by add, sub, mul and div in each format.
    FdFsFt,     // add.s fd, fs, ft
    // Used by the other single-source FPU forms: sqrt, abs, mov and neg, and the round, trunc,
    // ceil, floor and cvt conversions.
    FdFs,       // mov.s fd, fs
    // Used by the 16 c.cond compares of each format, which take no destination register.
    FsFt,       // c.eq.s fs, ft
};

// A plain enum with a uint32_t underlying type, so members combine with | into the uint32_t that
// flags() returns. For example, addiu's ModifiesRt | SignedImm is 2 | 8 = 10. Entries with no flag
// use 0.
enum Flag : uint32_t {
    // Set on every RdRsRt, RdRtRs, RdRtSa, RdRt and Rd entry and on jalr. jr, mthi and mtlo have
    // no rd to write and lack it.
    ModifiesRd = 1u << 0,
    // Set on the RtRsImm entries, lui, the general-register loads, ll, lld, sc and scd, and the
    // moves out of coprocessor registers (mfc0, dmfc0, cfc0, mfc1, dmfc1, cfc1, mfc2, cfc2). The
    // stores and the moves into coprocessors lack it, as do lwc1 and ldc1, whose target operand is
    // ft.
    ModifiesRt = 1u << 1,
    // Set on b, on every RsBranch and RsRtBranch entry, and on the bc0 and bc1 branches; j, jal,
    // jr and jalr lack it.
    IsBranch = 1u << 2,    // conditional and unconditional branches, not jumps
    // Set on addi, addiu, slti, sltiu, daddi and daddiu, on every memory-format entry (cache and
    // the coprocessor loads and stores included) and on the immediate traps. sltiu, tgeiu and
    // tltiu carry it too, despite the u in their names.
    SignedImm = 1u << 3,   // the immediate prints and counts as signed
};

// X(enum name, mnemonic, operand layout, flags)
#define N64TIVRA_MIPS_INSTRUCTIONS(X)                                                      \
    X(invalid, "invalid", None, 0)                                                         \
    X(nop, "nop", None, 0)                                                                 \
    X(sll, "sll", RdRtSa, ModifiesRd)                                                      \
    X(srl, "srl", RdRtSa, ModifiesRd)                                                      \
    X(sra, "sra", RdRtSa, ModifiesRd)                                                      \
    X(sllv, "sllv", RdRtRs, ModifiesRd)                                                    \
    X(srlv, "srlv", RdRtRs, ModifiesRd)                                                    \
    X(srav, "srav", RdRtRs, ModifiesRd)                                                    \
    X(jr, "jr", Rs, 0)                                                                     \
    X(jalr, "jalr", Jalr, ModifiesRd)                                                      \
    X(syscall, "syscall", None, 0)                                                         \
    X(break_, "break", None, 0)                                                            \
    X(sync, "sync", None, 0)                                                               \
    X(mfhi, "mfhi", Rd, ModifiesRd)                                                        \
    X(mthi, "mthi", Rs, 0)                                                                 \
    X(mflo, "mflo", Rd, ModifiesRd)                                                        \
    X(mtlo, "mtlo", Rs, 0)                                                                 \
    X(dsllv, "dsllv", RdRtRs, ModifiesRd)                                                  \
    X(dsrlv, "dsrlv", RdRtRs, ModifiesRd)                                                  \
    X(dsrav, "dsrav", RdRtRs, ModifiesRd)                                                  \
    X(mult, "mult", RsRt, 0)                                                               \
    X(multu, "multu", RsRt, 0)                                                             \
    X(div, "div", RsRt, 0)                                                                 \
    X(divu, "divu", RsRt, 0)                                                               \
    X(dmult, "dmult", RsRt, 0)                                                             \
    X(dmultu, "dmultu", RsRt, 0)                                                           \
    X(ddiv, "ddiv", RsRt, 0)                                                               \
    X(ddivu, "ddivu", RsRt, 0)                                                             \
    X(add, "add", RdRsRt, ModifiesRd)                                                      \
    X(addu, "addu", RdRsRt, ModifiesRd)                                                    \
    X(sub, "sub", RdRsRt, ModifiesRd)                                                      \
    X(subu, "subu", RdRsRt, ModifiesRd)                                                    \
    X(negu, "negu", RdRt, ModifiesRd)                                                      \
    X(and_, "and", RdRsRt, ModifiesRd)                                                     \
    X(or_, "or", RdRsRt, ModifiesRd)                                                       \
    X(xor_, "xor", RdRsRt, ModifiesRd)                                                     \
    X(nor, "nor", RdRsRt, ModifiesRd)                                                      \
    X(slt, "slt", RdRsRt, ModifiesRd)                                                      \
    X(sltu, "sltu", RdRsRt, ModifiesRd)                                                    \
    X(dadd, "dadd", RdRsRt, ModifiesRd)                                                    \
    X(daddu, "daddu", RdRsRt, ModifiesRd)                                                  \
    X(dsub, "dsub", RdRsRt, ModifiesRd)                                                    \
    X(dsubu, "dsubu", RdRsRt, ModifiesRd)                                                  \
    X(tge, "tge", RsRt, 0)                                                                 \
    X(tgeu, "tgeu", RsRt, 0)                                                               \
    X(tlt, "tlt", RsRt, 0)                                                                 \
    X(tltu, "tltu", RsRt, 0)                                                               \
    X(teq, "teq", RsRt, 0)                                                                 \
    X(tne, "tne", RsRt, 0)                                                                 \
    X(dsll, "dsll", RdRtSa, ModifiesRd)                                                    \
    X(dsrl, "dsrl", RdRtSa, ModifiesRd)                                                    \
    X(dsra, "dsra", RdRtSa, ModifiesRd)                                                    \
    X(dsll32, "dsll32", RdRtSa, ModifiesRd)                                                \
    X(dsrl32, "dsrl32", RdRtSa, ModifiesRd)                                                \
    X(dsra32, "dsra32", RdRtSa, ModifiesRd)                                                \
    X(bltz, "bltz", RsBranch, IsBranch)                                                    \
    X(bgez, "bgez", RsBranch, IsBranch)                                                    \
    X(bltzl, "bltzl", RsBranch, IsBranch)                                                  \
    X(bgezl, "bgezl", RsBranch, IsBranch)                                                  \
    X(tgei, "tgei", RsImm, SignedImm)                                                      \
    X(tgeiu, "tgeiu", RsImm, SignedImm)                                                    \
    X(tlti, "tlti", RsImm, SignedImm)                                                      \
    X(tltiu, "tltiu", RsImm, SignedImm)                                                    \
    X(teqi, "teqi", RsImm, SignedImm)                                                      \
    X(tnei, "tnei", RsImm, SignedImm)                                                      \
    X(bltzal, "bltzal", RsBranch, IsBranch)                                                \
    X(bgezal, "bgezal", RsBranch, IsBranch)                                                \
    X(bltzall, "bltzall", RsBranch, IsBranch)                                              \
    X(bgezall, "bgezall", RsBranch, IsBranch)                                              \
    X(j, "j", Jump, 0)                                                                     \
    X(jal, "jal", Jump, 0)                                                                 \
    X(b, "b", Branch, IsBranch)                                                            \
    X(beq, "beq", RsRtBranch, IsBranch)                                                    \
    X(bne, "bne", RsRtBranch, IsBranch)                                                    \
    X(blez, "blez", RsBranch, IsBranch)                                                    \
    X(bgtz, "bgtz", RsBranch, IsBranch)                                                    \
    X(beql, "beql", RsRtBranch, IsBranch)                                                  \
    X(bnel, "bnel", RsRtBranch, IsBranch)                                                  \
    X(blezl, "blezl", RsBranch, IsBranch)                                                  \
    X(bgtzl, "bgtzl", RsBranch, IsBranch)                                                  \
    X(addi, "addi", RtRsImm, ModifiesRt | SignedImm)                                       \
    X(addiu, "addiu", RtRsImm, ModifiesRt | SignedImm)                                     \
    X(slti, "slti", RtRsImm, ModifiesRt | SignedImm)                                       \
    X(sltiu, "sltiu", RtRsImm, ModifiesRt | SignedImm)                                     \
    X(andi, "andi", RtRsImm, ModifiesRt)                                                   \
    X(ori, "ori", RtRsImm, ModifiesRt)                                                     \
    X(xori, "xori", RtRsImm, ModifiesRt)                                                   \
    X(lui, "lui", RtImm, ModifiesRt)                                                       \
    X(daddi, "daddi", RtRsImm, ModifiesRt | SignedImm)                                     \
    X(daddiu, "daddiu", RtRsImm, ModifiesRt | SignedImm)                                   \
    X(ldl, "ldl", RtMem, ModifiesRt | SignedImm)                                           \
    X(ldr, "ldr", RtMem, ModifiesRt | SignedImm)                                           \
    X(lb, "lb", RtMem, ModifiesRt | SignedImm)                                             \
    X(lh, "lh", RtMem, ModifiesRt | SignedImm)                                             \
    X(lwl, "lwl", RtMem, ModifiesRt | SignedImm)                                           \
    X(lw, "lw", RtMem, ModifiesRt | SignedImm)                                             \
    X(lbu, "lbu", RtMem, ModifiesRt | SignedImm)                                           \
    X(lhu, "lhu", RtMem, ModifiesRt | SignedImm)                                           \
    X(lwr, "lwr", RtMem, ModifiesRt | SignedImm)                                           \
    X(lwu, "lwu", RtMem, ModifiesRt | SignedImm)                                           \
    X(sb, "sb", RtMem, SignedImm)                                                          \
    X(sh, "sh", RtMem, SignedImm)                                                          \
    X(swl, "swl", RtMem, SignedImm)                                                        \
    X(sw, "sw", RtMem, SignedImm)                                                          \
    X(sdl, "sdl", RtMem, SignedImm)                                                        \
    X(sdr, "sdr", RtMem, SignedImm)                                                        \
    X(swr, "swr", RtMem, SignedImm)                                                        \
    X(cache, "cache", CacheMem, SignedImm)                                                 \
    X(ll, "ll", RtMem, ModifiesRt | SignedImm)                                             \
    X(lwc1, "lwc1", FtMem, SignedImm)                                                      \
    X(lwc2, "lwc2", Cop2Mem, SignedImm)                                                    \
    X(lld, "lld", RtMem, ModifiesRt | SignedImm)                                           \
    X(ldc1, "ldc1", FtMem, SignedImm)                                                      \
    X(ldc2, "ldc2", Cop2Mem, SignedImm)                                                    \
    X(ld, "ld", RtMem, ModifiesRt | SignedImm)                                             \
    X(sc, "sc", RtMem, ModifiesRt | SignedImm)                                             \
    X(swc1, "swc1", FtMem, SignedImm)                                                      \
    X(swc2, "swc2", Cop2Mem, SignedImm)                                                    \
    X(scd, "scd", RtMem, ModifiesRt | SignedImm)                                           \
    X(sdc1, "sdc1", FtMem, SignedImm)                                                      \
    X(sdc2, "sdc2", Cop2Mem, SignedImm)                                                    \
    X(sd, "sd", RtMem, SignedImm)                                                          \
    X(mfc0, "mfc0", RtCop0, ModifiesRt)                                                    \
    X(dmfc0, "dmfc0", RtCop0, ModifiesRt)                                                  \
    X(cfc0, "cfc0", RtCopCtrl, ModifiesRt)                                                 \
    X(mtc0, "mtc0", RtCop0, 0)                                                             \
    X(dmtc0, "dmtc0", RtCop0, 0)                                                           \
    X(ctc0, "ctc0", RtCopCtrl, 0)                                                          \
    X(bc0f, "bc0f", Branch, IsBranch)                                                      \
    X(bc0t, "bc0t", Branch, IsBranch)                                                      \
    X(bc0fl, "bc0fl", Branch, IsBranch)                                                    \
    X(bc0tl, "bc0tl", Branch, IsBranch)                                                    \
    X(tlbr, "tlbr", None, 0)                                                               \
    X(tlbwi, "tlbwi", None, 0)                                                             \
    X(tlbwr, "tlbwr", None, 0)                                                             \
    X(tlbp, "tlbp", None, 0)                                                               \
    X(eret, "eret", None, 0)                                                               \
    X(mfc1, "mfc1", RtFs, ModifiesRt)                                                      \
    X(dmfc1, "dmfc1", RtFs, ModifiesRt)                                                    \
    X(cfc1, "cfc1", RtCopCtrl, ModifiesRt)                                                 \
    X(mtc1, "mtc1", RtFs, 0)                                                               \
    X(dmtc1, "dmtc1", RtFs, 0)                                                             \
    X(ctc1, "ctc1", RtCopCtrl, 0)                                                          \
    X(bc1f, "bc1f", Branch, IsBranch)                                                      \
    X(bc1t, "bc1t", Branch, IsBranch)                                                      \
    X(bc1fl, "bc1fl", Branch, IsBranch)                                                    \
    X(bc1tl, "bc1tl", Branch, IsBranch)                                                    \
    X(mfc2, "mfc2", RtCop0, ModifiesRt)                                                    \
    X(cfc2, "cfc2", RtCopCtrl, ModifiesRt)                                                 \
    X(mtc2, "mtc2", RtCop0, 0)                                                             \
    X(ctc2, "ctc2", RtCopCtrl, 0)                                                          \
    N64TIVRA_MIPS_FPU_FMT(X, s)                                                            \
    N64TIVRA_MIPS_FPU_FMT(X, d)                                                            \
    X(cvt_s_d, "cvt.s.d", FdFs, 0)                                                         \
    X(cvt_d_s, "cvt.d.s", FdFs, 0)                                                         \
    X(cvt_s_w, "cvt.s.w", FdFs, 0)                                                         \
    X(cvt_d_w, "cvt.d.w", FdFs, 0)                                                         \
    X(cvt_s_l, "cvt.s.l", FdFs, 0)                                                         \
    X(cvt_d_l, "cvt.d.l", FdFs, 0)

// The arithmetic, conversion and comparison instructions that exist for both .s and .d.
#define N64TIVRA_MIPS_FPU_FMT(X, f)                                                        \
    X(add_##f, "add." #f, FdFsFt, 0)                                                       \
    X(sub_##f, "sub." #f, FdFsFt, 0)                                                       \
    X(mul_##f, "mul." #f, FdFsFt, 0)                                                       \
    X(div_##f, "div." #f, FdFsFt, 0)                                                       \
    X(sqrt_##f, "sqrt." #f, FdFs, 0)                                                       \
    X(abs_##f, "abs." #f, FdFs, 0)                                                         \
    X(mov_##f, "mov." #f, FdFs, 0)                                                         \
    X(neg_##f, "neg." #f, FdFs, 0)                                                         \
    X(round_l_##f, "round.l." #f, FdFs, 0)                                                 \
    X(trunc_l_##f, "trunc.l." #f, FdFs, 0)                                                 \
    X(ceil_l_##f, "ceil.l." #f, FdFs, 0)                                                   \
    X(floor_l_##f, "floor.l." #f, FdFs, 0)                                                 \
    X(round_w_##f, "round.w." #f, FdFs, 0)                                                 \
    X(trunc_w_##f, "trunc.w." #f, FdFs, 0)                                                 \
    X(ceil_w_##f, "ceil.w." #f, FdFs, 0)                                                   \
    X(floor_w_##f, "floor.w." #f, FdFs, 0)                                                 \
    X(cvt_w_##f, "cvt.w." #f, FdFs, 0)                                                     \
    X(cvt_l_##f, "cvt.l." #f, FdFs, 0)                                                     \
    X(c_f_##f, "c.f." #f, FsFt, 0)                                                         \
    X(c_un_##f, "c.un." #f, FsFt, 0)                                                       \
    X(c_eq_##f, "c.eq." #f, FsFt, 0)                                                       \
    X(c_ueq_##f, "c.ueq." #f, FsFt, 0)                                                     \
    X(c_olt_##f, "c.olt." #f, FsFt, 0)                                                     \
    X(c_ult_##f, "c.ult." #f, FsFt, 0)                                                     \
    X(c_ole_##f, "c.ole." #f, FsFt, 0)                                                     \
    X(c_ule_##f, "c.ule." #f, FsFt, 0)                                                     \
    X(c_sf_##f, "c.sf." #f, FsFt, 0)                                                       \
    X(c_ngle_##f, "c.ngle." #f, FsFt, 0)                                                   \
    X(c_seq_##f, "c.seq." #f, FsFt, 0)                                                     \
    X(c_ngl_##f, "c.ngl." #f, FsFt, 0)                                                     \
    X(c_lt_##f, "c.lt." #f, FsFt, 0)                                                       \
    X(c_nge_##f, "c.nge." #f, FsFt, 0)                                                     \
    X(c_le_##f, "c.le." #f, FsFt, 0)                                                       \
    X(c_ngt_##f, "c.ngt." #f, FsFt, 0)

// Each X entry of the list becomes one enumerator, numbered in list order from 0: invalid is 0,
// nop 1, sll 2, and count, after the last entry, equals the number of entries.
// N64TIVRA_MIPS_FPU_FMT is defined after the list yet still works here, because a macro body is
// expanded only where it is used. It adds 34 ids for s, then 34 for d, ahead of cvt_s_d.
enum class InstrId : uint32_t {
// Only the first argument is used. Names that would clash with C++ take a trailing underscore:
// break_ for the keyword break, and and_, or_ and xor_ for the alternative operator tokens.
#define N64TIVRA_ID(name, mnemonic, operands, flags) name,
    // Through FPU_FMT's ## and #, f = s turns X(add_##f, "add." #f, ...) into X(add_s, "add.s",
    // ...), since the adjacent string literals "add." and "s" concatenate.
    N64TIVRA_MIPS_INSTRUCTIONS(N64TIVRA_ID)
#undef N64TIVRA_ID
    count
};

// Returns the mnemonic text listed for id, such as "add.s" for InstrId::add_s.
std::string_view mnemonic(InstrId id);
// Returns the flag bits listed for id, to be tested with &. For example, flags(InstrId::lw) &
// ModifiesRt is nonzero, while flags(InstrId::sw) & ModifiesRt is 0.
uint32_t flags(InstrId id);
// Returns the operand layout listed for id, such as Operands::RtMem for InstrId::lw.
Operands operands(InstrId id);

} // namespace N64Tivra::mips
