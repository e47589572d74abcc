// Golden C text of single operations and the generator's error cases.
#include "mips_encode.hpp"
#include "test_context.hpp"

#include <N64Tivra/c_generator.hpp>
#include <N64Tivra/operation_tables.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace mips_encode;
using testing::HasSubstr;

// Load address of every one-instruction function built here. The golden texts echo it in the nop,
// sync and cache comments and in the syscall handler call, and do_break's argument 2147484672 is
// the same value in decimal.
constexpr uint32_t base = 0x80000400;

// The text of one instruction, translated as a function of its own followed by jr ra.
std::string body_of(uint32_t word) {
    // The word comes first, jr ra second and a nop third as that return's delay slot, so the
    // translated function ends right after the one instruction under test.
    N64Tivra::SymbolContext ctx = test_context::make_context(base, {word, jr_ra, nop}, {3});
    test_context::Translation result = test_context::translate(ctx, 0);
    // EXPECT rather than ASSERT, so a failed translation still returns its text and the table
    // loops go on to later rows. The error message is streamed with the failure.
    EXPECT_TRUE(result.ok) << result.err;
    return result.text;
}

// Each row pairs one encoded word with a fragment its translation must contain. HasSubstr lets a
// fragment start mid-line, as the FPU rows do after their CHECK_FR and NAN_CHECK prefixes. It also
// lets a fragment stop before the line ends, as the mtc0 row does because its line carries a
// trailing comment.
TEST(CGenerator, GoldenTextPerOperation) {
    struct Case {
        uint32_t word;
        const char* text;
    };
    // Field order shows in the text: r_type(funct, rs, rt, rd, sa) and i_type(opcode, rs, rt,
    // imm). For example, r_type(42, 5, 6, 1) gives r1 = r5 < r6. Immediates print sign-extended,
    // so 0xFFFF shows as -0X1 in sltiu and lb, while ori's 0x8001 stays positive. An r0 operand
    // prints as a literal 0, as in sb of r0 and negu.
    const Case cases[] = {
        {addiu(4, 29, -16), "    ctx->r4 = ADD32(ctx->r29, -0X10);\n"},
        {r_type(0, 0, 4, 2, 3), "    ctx->r2 = S32(ctx->r4 << 3);\n"},                        // sll
        {r_type(42, 5, 6, 1), "    ctx->r1 = SIGNED(ctx->r5) < SIGNED(ctx->r6) ? 1 : 0;\n"},  // slt
        {r_type(43, 5, 6, 1), "    ctx->r1 = U64(ctx->r5) < U64(ctx->r6) ? 1 : 0;\n"},                  // sltu
        {i_type(11, 5, 1, 0xFFFF), "    ctx->r1 = U64(ctx->r5) < U64(-0X1) ? 1 : 0;\n"},               // sltiu
        {sw(4, 16, 29), "    MEM_W(0X10, ctx->r29) = ctx->r4;\n"},
        {lw(4, 16, 29), "    ctx->r4 = MEM_W(ctx->r29, 0X10);\n"},
        {i_type(37, 29, 4, 2), "    ctx->r4 = MEM_HU(ctx->r29, 0X2);\n"},                    // lhu
        {i_type(32, 29, 4, 0xFFFF), "    ctx->r4 = MEM_B(ctx->r29, -0X1);\n"},                // lb
        {i_type(55, 29, 4, 8), "    ctx->r4 = LD(ctx->r29, 0X8);\n"},                         // ld
        {i_type(63, 29, 4, 8), "    SD(ctx->r4, 0X8, ctx->r29);\n"},                          // sd
        {i_type(40, 5, 0, 1), "    MEM_B(0X1, ctx->r5) = 0;\n"},                              // sb of r0
        {i_type(34, 5, 4, 3), "    ctx->r4 = do_lwl(rdram, 0X3, ctx->r5, ctx->r4);\n"},       // lwl
        {i_type(42, 5, 4, 3), "    do_swl(rdram, 0X3, ctx->r5, ctx->r4);\n"},                 // swl
        {i_type(45, 5, 4, 7), "    do_sdr(rdram, 0X7, ctx->r5, ctx->r4);\n"},                 // sdr
        {r_type(60, 0, 3, 2, 4), "    ctx->r2 = ctx->r3 << (4 + 32);\n"},                     // dsll32
        {r_type(3, 0, 4, 2, 0), "    ctx->r2 = S32(SIGNED(ctx->r4) >> 0);\n"},                // sra 0
        {r_type(6, 5, 4, 2), "    ctx->r2 = S32(U32(ctx->r4) >> (ctx->r5 & 31));\n"},         // srlv
        {r_type(23, 5, 4, 2), "    ctx->r2 = SIGNED(ctx->r4) >> (ctx->r5 & 63);\n"},          // dsrav
        {r_type(39, 4, 5, 2), "    ctx->r2 = ~(ctx->r4 | ctx->r5);\n"},                       // nor
        {r_type(35, 0, 5, 2), "    ctx->r2 = SUB32(0, ctx->r5);\n"},                          // negu
        {r_type(45, 4, 5, 2), "    ctx->r2 = ctx->r4 + ctx->r5;\n"},                          // daddu
        {i_type(13, 4, 2, 0x8001), "    ctx->r2 = ctx->r4 | 0X8001;\n"},                      // ori
        {lui(1, 0x8010), "    ctx->r1 = S32(U32(0X8010) << 16);\n"},
        {r_type(16, 0, 0, 2), "    ctx->r2 = hi;\n"},                                         // mfhi
        {r_type(19, 4, 0, 0), "    lo = ctx->r4;\n"},                                         // mtlo
        {i_type(17, 4, 4, 3 << 11), "    ctx->f_odd[(3 - 1) * 2] = ctx->r4;\n"},              // mtc1 f3
        {i_type(17, 0, 2, 2 << 11), "    ctx->r2 = (int32_t)ctx->f2.u32l;\n"},                // mfc1 f2
        {i_type(17, 5, 2, 2 << 11), "    ctx->f2.u64 = ctx->r2;\n"},                          // dmtc1
        {r_type(24, 4, 5, 0), "    result = S64(S32(ctx->r4)) * S64(S32(ctx->r5)); lo = S32(result >> 0); hi = S32(result >> 32);\n"},
        {r_type(27, 4, 5, 0), "    DIVU(ctx->r4, ctx->r5, &lo, &hi);\n"},
        {r_type(26, 4, 5, 0), "    DIV(ctx->r4, ctx->r5, &lo, &hi);\n"},
        {r_type(28, 4, 5, 0), "    DMULT(S64(ctx->r4), S64(ctx->r5), &lo, &hi);\n"},
        {r_type(31, 4, 0, 0), "    DDIVU(U64(ctx->r4), U64(0), &lo, &hi);\n"},
        {i_type(16, 0, 2, 12 << 11), "    ctx->r2 = cop0_status_read(ctx);\n"},               // mfc0 Status
        {i_type(16, 4, 2, 12 << 11), "    cop0_status_write(ctx, ctx->r2);    // 0x"},          // mtc0: no line break
        {i_type(17, 2, 2, 31 << 11), "    ctx->r2 = get_cop1_cs();\n"},                       // cfc1
        {i_type(17, 6, 2, 31 << 11), "    set_cop1_cs(ctx->r2);\n"},                          // ctc1
        {r_type(13, 0, 0, 0), "    do_break(2147484672);\n"},
        {r_type(12, 0, 0, 0), "    tivra_syscall_handler(rdram, ctx, 0x80000400);\n    return;\n"},
        {fpu(16, 4, 2, 0, 0),
         "    CHECK_FR(ctx, 0);\n    CHECK_FR(ctx, 2);\n    CHECK_FR(ctx, 4);\n    NAN_CHECK(ctx->f2.fl); "
         "NAN_CHECK(ctx->f4.fl); \n    ctx->f0.fl = ctx->f2.fl + ctx->f4.fl;\n"},                 // add.s
        {fpu(17, 4, 2, 0, 2), "ctx->f0.d = MUL_D(ctx->f2.d, ctx->f4.d);\n"},                    // mul.d
        {fpu(16, 4, 2, 0, 3), "ctx->f0.fl = DIV_S(ctx->f2.fl, ctx->f4.fl);\n"},                 // div.s
        {fpu(16, 4, 2, 0, 49), "    CHECK_FR(ctx, 2);\n    CHECK_FR(ctx, 4);\n    c1cs = isunordered(ctx->f2.fl, ctx->f4.fl);\n"},  // c.un.s
        {fpu(17, 4, 2, 0, 60), "c1cs = ctx->f2.d < ctx->f4.d;\n"},                              // c.lt.d
        {fpu(20, 0, 2, 0, 32), "    CHECK_FR(ctx, 0);\n    CHECK_FR(ctx, 2);\n    ctx->f0.fl = CVT_S_W(ctx->f2.u32l);\n"},
        {fpu(16, 0, 2, 4, 13), "ctx->f4.u32l = TRUNC_W_S(ctx->f2.fl);\n"},                      // trunc.w.s
        {fpu(17, 0, 2, 4, 15), "ctx->f4.u32l = FLOOR_W_D(ctx->f2.d);\n"},                      // floor.w.d
        {fpu(16, 0, 2, 4, 12), "ctx->f4.u32l = ROUND_W_S(ctx->f2.fl);\n"},                        // round.w.s
        {fpu(17, 0, 2, 4, 14), "ctx->f4.u32l = CEIL_W_D(ctx->f2.d);\n"},                       // ceil.w.d
        {fpu(16, 0, 2, 4, 7), "NAN_CHECK(ctx->f2.fl); \n    ctx->f4.fl = -ctx->f2.fl;\n"},      // neg.s
        {fpu(17, 0, 2, 4, 4), "ctx->f4.d = sqrt(ctx->f2.d);\n"},                                // sqrt.d
        {fpu(16, 0, 2, 4, 37), "ctx->f4.u64 = CVT_L_S(ctx->f2.fl);\n"},                         // cvt.l.s
        {i_type(53, 4, 2, 8), "    CHECK_FR(ctx, 2);\n    ctx->f2.u64 = LD(ctx->r4, 0X8);\n"},  // ldc1
        {i_type(49, 4, 3, 8), "    ctx->f_odd[(3 - 1) * 2] = MEM_W(ctx->r4, 0X8);\n"},          // lwc1 f3
        {i_type(61, 4, 2, 8), "    CHECK_FR(ctx, 2);\n    SD(ctx->f2.u64, 0X8, ctx->r4);\n"},   // sdc1
        {i_type(57, 4, 2, 8), "    MEM_W(0X8, ctx->r4) = ctx->f2.u32l;\n"},                     // swc1
        {nop, "    // 0x80000400: nop\n\n"},
        {fpu(17, 4, 2, 0, 51), "c1cs = !islessgreater(ctx->f2.d, ctx->f4.d);\n"},             // c.ueq.d
        {fpu(16, 4, 2, 0, 61), "c1cs = !isgreaterequal(ctx->f2.fl, ctx->f4.fl);\n"},          // c.nge.s
        {fpu(16, 4, 2, 0, 55), "c1cs = !isgreater(ctx->f2.fl, ctx->f4.fl);\n"},               // c.ule.s
        {fpu(17, 0, 2, 4, 9), "ctx->f4.u64 = TRUNC_L_D(ctx->f2.d);\n"},                       // trunc.l.d
        {fpu(16, 0, 2, 4, 8), "ctx->f4.u64 = ROUND_L_S(ctx->f2.fl);\n"},                      // round.l.s
        {i_type(48, 4, 2, 8), "    ctx->r2 = MEM_W(ctx->r4, 0X8);\n"},                         // ll
        {i_type(56, 4, 2, 8), "    MEM_W(0X8, ctx->r4) = ctx->r2;\n    ctx->r2 = 0 | 0X1;\n"}, // sc
        {i_type(60, 4, 2, 8), "    SD(ctx->r2, 0X8, ctx->r4);\n    ctx->r2 = 0 | 0X1;\n"},     // scd
        {r_type(15, 0, 0, 0), "    // 0x80000400: sync\n\n"},
        {i_type(47, 4, 1, 0), "    // 0x80000400: cache      0x1, 0x0($a0)\n\n"},
        {i_type(16, 0, 2, 9 << 11), "    ctx->r2 = cop0_register_read(9);\n"},                 // mfc0 Count
        {i_type(16, 1, 2, 15 << 11), "    ctx->r2 = cop0_register_read(15);\n"},               // dmfc0 PRId
        {i_type(17, 2, 2, 0), "    ctx->r2 = 0 | 0XA00;\n"},                                   // cfc1 implementation
        {r_type(52, 4, 5, 0, 7 << 4), "    if (ctx->r4 == ctx->r5) {\n        do_break(2147484672);\n    }\n"},
        {r_type(48, 4, 5, 0), "    if (SIGNED(ctx->r4) >= SIGNED(ctx->r5)) {\n"},             // tge
        {r_type(51, 4, 5, 0), "    if (U64(ctx->r4) < U64(ctx->r5) ? 1 : 0) {\n"},             // tltu
        {i_type(1, 4, 9, 0xFFFB), "    if (U64(ctx->r4) >= U64(-0X5)) {\n"},                   // tgeiu
        {i_type(1, 4, 10, 0xFFFB), "    if (SIGNED(ctx->r4) < SIGNED(-0X5) ? 1 : 0) {\n"},     // tlti
    };
    // A fresh context is built for every row by body_of. On failure the word is printed in hex so
    // the failing row can be found.
    for (const Case& c : cases) {
        std::string text = body_of(c.word);
        EXPECT_THAT(text, HasSubstr(c.text)) << std::hex << c.word;
    }
}

// Only the opening if line of each branch is pinned, so the condition text is checked without
// fixing how the body or delay slot is emitted. Comparisons against r0 print the literal 0, as
// bne, bgtz and blez show.
TEST(CGenerator, BranchConditionTexts) {
    struct Case {
        uint32_t word;
        const char* text;
    };
    const Case cases[] = {
        {i_type(1, 5, 0, 2), "    if (SIGNED(ctx->r5) < 0) {\n"},         // bltz
        {i_type(17, 8, 0, 2), "    if (!c1cs) {\n"},                       // bc1f
        {i_type(17, 8, 1, 2), "    if (c1cs) {\n"},                        // bc1t
        {i_type(4, 4, 5, 2), "    if (ctx->r4 == ctx->r5) {\n"},           // beq
        {i_type(5, 4, 0, 2), "    if (ctx->r4 != 0) {\n"},                 // bne against r0
        {i_type(7, 4, 0, 2), "    if (SIGNED(ctx->r4) > 0) {\n"},          // bgtz
        {i_type(6, 4, 0, 2), "    if (SIGNED(ctx->r4) <= 0) {\n"},         // blez
    };
    for (const Case& c : cases) {
        EXPECT_THAT(body_of(c.word), HasSubstr(c.text)) << std::hex << c.word;
    }
}

// Drives the generator directly with hand-filled fields, so relocated immediates need no relocated
// binary. rt and rs are both 4, giving r4 on each side. With the reference tag set, the low half
// comes out as REF_RELOC_LO16 of section 3 and offset 0x10, cast to int16_t, so it acts as a
// signed immediate like a plain addiu operand.
TEST(CGenerator, RelocatedImmediatesAndErrors) {
    std::ostringstream out;
    N64Tivra::CGenerator gen(out);
    N64Tivra::InstrFields fields;
    fields.rt = 4;
    fields.rs = 4;
    fields.reloc_type = 6;
    fields.reloc_section_index = 3;
    fields.reloc_target_section_offset = 0x10;
    fields.reloc_tag_as_reference = true;
    gen.gen_binary_op(N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addiu), fields);
    EXPECT_EQ(out.str(), "ctx->r4 = ADD32(ctx->r4, (int16_t)REF_RELOC_LO16(3, 0X10));\n");

    // The stream is emptied before each expectation, because the generator keeps appending to the
    // stream it was built with.
    out.str("");
    fields.reloc_type = 5;
    fields.reloc_tag_as_reference = false;
    gen.gen_unary_op(N64Tivra::unary_op_table.at(N64Tivra::mips::InstrId::lui), fields);
    EXPECT_EQ(out.str(), "ctx->r4 = S32(U32(RELOC_HI16(3, 0X10)) << 16);\n");

    // Type 5 was accepted for lui above, while type 2 throws runtime_error instead of emitting
    // text. The stream is not checked after the throwing calls.
    fields.reloc_type = 2;
    EXPECT_THROW(gen.gen_unary_op(N64Tivra::unary_op_table.at(N64Tivra::mips::InstrId::lui), fields),
                 std::runtime_error);
    // A StoreOpKind cast from 99, outside the enum's cases, also throws, even with default fields.
    N64Tivra::StoreOpEntry bad_store{static_cast<N64Tivra::StoreOpKind>(99), N64Tivra::OperandKind::Rt};
    EXPECT_THROW(gen.gen_store(bad_store, {}), std::runtime_error);

    out.str("");
    // For an id that is not a multiply or divide, such as addu, gen_muldiv writes nothing rather
    // than throwing.
    gen.gen_muldiv(N64Tivra::mips::InstrId::addu, 4, 5);
    EXPECT_EQ(out.str(), "");
}

// Pins each table's row count, so adding or dropping a row fails here until the count is updated.
// The loops then check that no id sits in two tables: binary against the other four, unary against
// branch, store and trap, and trap against branch and store.
TEST(OperationTables, SizesAndDisjointKeys) {
    EXPECT_EQ(N64Tivra::binary_op_table.size(), 92u);
    EXPECT_EQ(N64Tivra::unary_op_table.size(), 43u);
    EXPECT_EQ(N64Tivra::branch_op_table.size(), 20u);
    EXPECT_EQ(N64Tivra::store_op_table.size(), 10u);
    EXPECT_EQ(N64Tivra::trap_op_table.size(), 12u);
    for (const auto& [id, row] : N64Tivra::binary_op_table) {
        EXPECT_FALSE(N64Tivra::unary_op_table.contains(id) || N64Tivra::branch_op_table.contains(id) ||
                     N64Tivra::store_op_table.contains(id) || N64Tivra::trap_op_table.contains(id));
    }
    for (const auto& [id, row] : N64Tivra::unary_op_table) {
        EXPECT_FALSE(N64Tivra::branch_op_table.contains(id) || N64Tivra::store_op_table.contains(id) ||
                     N64Tivra::trap_op_table.contains(id));
    }
    for (const auto& [id, row] : N64Tivra::trap_op_table) {
        EXPECT_FALSE(N64Tivra::branch_op_table.contains(id) || N64Tivra::store_op_table.contains(id));
    }
    using N64Tivra::mips::InstrId;
    // These ids must stay out of the binary, unary, branch and store tables. The golden texts show
    // mult and mfc0 emitted in their own forms, through gen_muldiv-style result lines and cop0
    // calls.
    for (InstrId id : {InstrId::jr, InstrId::jal, InstrId::mult, InstrId::syscall, InstrId::mfc0}) {
        EXPECT_FALSE(N64Tivra::binary_op_table.contains(id) || N64Tivra::unary_op_table.contains(id) ||
                     N64Tivra::branch_op_table.contains(id) || N64Tivra::store_op_table.contains(id));
    }
}

} // namespace
