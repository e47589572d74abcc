// Jump-table detection over hand-assembled dispatch sequences with their tables in the
// code image.
#include "mips_encode.hpp"
#include "test_context.hpp"

#include <N64Tivra/jump_tables.hpp>

#include <gtest/gtest.h>

namespace {

using namespace mips_encode;
using N64Tivra::JumpTableInfo;

// Function 0 starts here, so word i of an image sits at base + 4 * i.
constexpr uint32_t base = 0x80000400;
// lui gives 0x80000000; adding 0x440 gives 0x80000440 = base + 64, word 16 of the image, right
// after 16 words of code.
constexpr uint16_t table_hi = 0x8000;

// The result flag, the tables found, and what the analysis printed to stdout and stderr.
struct Found {
    bool ok;
    std::vector<JumpTableInfo> tables;
    std::string out, err;
};

// Analyses function 0, which covers `code_words` words of `image`.
Found analyse(const std::vector<uint32_t>& image, size_t code_words) {
    // The context holds one function of code_words words; any words after them in the image are
    // data, such as a table.
    N64Tivra::SymbolContext ctx = test_context::make_context(base, image, {code_words});
    std::vector<N64Tivra::mips::Instruction> instructions;
    for (size_t i = 0; i < code_words; i++) {
        instructions.emplace_back(image[i], base + 4 * static_cast<uint32_t>(i));
    }
    Found found;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    found.ok = N64Tivra::find_jump_tables(ctx, ctx.functions[0], instructions, found.tables);
    found.out = testing::internal::GetCapturedStdout();
    found.err = testing::internal::GetCapturedStderr();
    return found;
}

// A dispatch on a0 through a table at base + table_offset; `load_offset` is the lw's
// immediate and `addiu_offset` the low half added before the index, if any.
std::vector<uint32_t> dispatch(int16_t addiu_offset, int16_t load_offset, bool with_addiu) {
    // lui v0; optional addiu v0; addu v0, v0, a0; lw v0, load_offset(v0); jr v0; nop. The table
    // address is 0x80000000 plus the addiu and load offsets.
    std::vector<uint32_t> code = {lui(2, table_hi)};
    if (with_addiu) {
        code.push_back(addiu(2, 2, addiu_offset));
    }
    code.push_back(addu(2, 2, 4));
    code.push_back(lw(2, load_offset, 2));
    code.push_back(jr(2));
    code.push_back(nop);
    return code;
}

// Pads with nops to pad_to words and appends the table; pad_to = 16 puts the table's first entry
// at base + 64.
std::vector<uint32_t> with_table(std::vector<uint32_t> code, size_t pad_to, const std::vector<uint32_t>& table) {
    code.resize(pad_to, nop);
    code.insert(code.end(), table.begin(), table.end());
    return code;
}

// The words sit at lui base, addiu +4, addu +8, lw +12, jr +16. The table stops before 0x12345678,
// leaving three entries.
TEST(JumpTables, LuiAddiuAdduLoad) {
    // Code of 16 words, table right after it at base + 64.
    std::vector<uint32_t> image = with_table(dispatch(0x440, 0, true), 16, {base + 20, base + 24, base + 28, 0x12345678});
    Found found = analyse(image, 16);
    ASSERT_TRUE(found.ok) << found.err << found.out;
    ASSERT_EQ(found.tables.size(), 1u);
    const JumpTableInfo& table = found.tables[0];
    EXPECT_EQ(table.vram, base + 64);
    EXPECT_EQ(table.addend_reg, 4u);
    EXPECT_EQ(table.addu_vram, base + 8);
    EXPECT_EQ(table.lw_vram, base + 12);
    EXPECT_EQ(table.jr_vram, base + 16);
    EXPECT_EQ(table.rom, 64u);
    EXPECT_EQ(table.entries, (std::vector<uint32_t>{base + 20, base + 24, base + 28}));
}

// No addiu: the 0x440 low half rides in the lw, so the table is still at base + 64; the zero word
// ends it after two entries.
TEST(JumpTables, LowHalfInTheLoad) {
    std::vector<uint32_t> image = with_table(dispatch(0, 0x440, false), 16, {base, base + 4, 0});
    Found found = analyse(image, 16);
    ASSERT_TRUE(found.ok) << found.err << found.out;
    ASSERT_EQ(found.tables.size(), 1u);
    EXPECT_EQ(found.tables[0].vram, base + 64);
    EXPECT_EQ(found.tables[0].entries.size(), 2u);
}

// With addiu 0x440 and a load offset of 4 both present, no table is reported; nor is one for a
// jump through ra.
TEST(JumpTables, NoTableWhenBothOffsetsArePresentOrTheJumpReturns) {
    EXPECT_TRUE(analyse(with_table(dispatch(0x440, 4, true), 16, {base}), 16).tables.empty());
    std::vector<uint32_t> returns = {lui(31, table_hi), addu(31, 31, 4), lw(31, 0x440, 31), jr_ra, nop};
    EXPECT_TRUE(analyse(with_table(returns, 16, {base}), 16).tables.empty());
}

// The table address is saved to 16(sp), v0 is overwritten, and the address is reloaded into v1;
// detection follows the value through the stack slot.
TEST(JumpTables, AddressKeptOnTheStack) {
    std::vector<uint32_t> code = {lui(2, table_hi), addiu(2, 2, 0x440), sw(2, 16, 29), addiu(2, 0, 0),
                                  lw(3, 16, 29),    addu(3, 3, 4),       lw(3, 0, 3),   jr(3), nop};
    Found found = analyse(with_table(code, 16, {base, base + 8}), 16);
    ASSERT_TRUE(found.ok) << found.err;
    ASSERT_EQ(found.tables.size(), 1u);
    EXPECT_EQ(found.tables[0].vram, base + 64);
}

// The first table is at base + 64 and the second at base + 72, indexed by a1.
TEST(JumpTables, TwoTablesStopAtEachOther) {
    std::vector<uint32_t> code = {lui(2, table_hi), addiu(2, 2, 0x440), addu(2, 2, 4), lw(2, 0, 2), jr(2), nop,
                                  lui(3, table_hi), addiu(3, 3, 0x448), addu(3, 3, 5), lw(3, 0, 3), jr(3), nop};
    // The first table's third word would point into the function, but the second table starts there.
    Found found = analyse(with_table(code, 16, {base, base + 4, base + 8, base + 12, 0}), 16);
    ASSERT_TRUE(found.ok) << found.err;
    ASSERT_EQ(found.tables.size(), 2u);
    EXPECT_EQ(found.tables[0].entries, (std::vector<uint32_t>{base, base + 4}));
    EXPECT_EQ(found.tables[1].entries, (std::vector<uint32_t>{base + 8, base + 12}));
    EXPECT_EQ(found.tables[1].addend_reg, 5u);
}

TEST(JumpTables, Failures) {
    // 0x90000000 cannot be an entry, so the table has none and the analysis fails with this
    // message.
    Found empty = analyse(with_table(dispatch(0x440, 0, true), 16, {0x90000000}), 16);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.out, "Failed to determine size of jump table at 0x80000440 for instruction at 0x80000410\n");

    // A table whose address lies past the code image stops at its end.
    Found outside = analyse(dispatch(0x7FF0, 0, true), 6);
    EXPECT_FALSE(outside.ok);

    // Stack offsets are checked too: 6 is not word-aligned, and -4 is negative; each fails with
    // its own message.
    Found misaligned = analyse({sw(2, 6, 29), jr_ra, nop}, 3);
    EXPECT_FALSE(misaligned.ok);
    EXPECT_EQ(misaligned.err, "Invalid alignment on offset for sw to stack: 6\n");
    Found negative = analyse({lw(2, -4, 29), jr_ra, nop}, 3);
    EXPECT_EQ(negative.err, "Negative offset for lw from stack: -4\n");
}

// a0 is saved as jr_addend_80000410 before the addu, and the switch indexes by it shifted right 2.
// Entries base + 20 and base + 24 are 0x80000414 and 0x80000418. The default passes the jr's
// address and the table's.
TEST(JumpTables, TranslationDispatchesThroughTheKeptIndex) {
    std::vector<uint32_t> image = with_table(dispatch(0x440, 0, true), 16, {base + 20, base + 24, 0});
    N64Tivra::SymbolContext ctx = test_context::make_context(base, image, {16});
    test_context::Translation result = test_context::translate(ctx, 0);
    ASSERT_TRUE(result.ok) << result.err;
    EXPECT_NE(result.text.find("    gpr jr_addend_80000410 = ctx->r4;\n    ctx->r2 = ADD32(ctx->r2, ctx->r4);\n"),
              std::string::npos)
        << result.text;
    // The table's load computes the entry's address instead of reading it.
    EXPECT_NE(result.text.find("    ctx->r2 = ADD32(ctx->r2, 0X0);\n"), std::string::npos);
    EXPECT_NE(result.text.find("    switch (jr_addend_80000410 >> 2) {\n"
                               "        case 0: goto L_80000414; break;\n"
                               "        case 1: goto L_80000418; break;\n"
                               "        default: switch_error(__func__, 0x80000410, 0x80000440);\n"
                               "    }\n"),
              std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("L_80000414:\n"), std::string::npos);
}

} // namespace
