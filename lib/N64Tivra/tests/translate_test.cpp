// Function, instruction and call translation: exact text of the control-flow forms,
// the failure messages, and the call-target lookup.
#include "mips_encode.hpp"
#include "test_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace mips_encode;
using N64Tivra::CallTargetResult;
using testing::HasSubstr;
using testing::Not;

constexpr uint32_t base = 0x80000400;
// Exact opening lines of every translation of func_0; tests append the expected body after them.
constexpr const char* prologue = "TIVRA_FUNC void func_0(uint8_t* rdram, tivra_context* ctx) {\n"
                                 "    uint64_t hi = 0, lo = 0, result = 0;\n"
                                 "    int c1cs = 0;\n";

// With empty_body set the single word is not translated: in trace mode the body is just
// TRACE_ENTRY(), and the entry hook is not written.
TEST(TranslateFunction, EmptyBodyWithTrace) {
    N64Tivra::SymbolContext ctx = test_context::make_context(base, {r_type(52, 0, 0, 0)}, {1});
    ctx.functions[0].empty_body = true;
    ctx.functions[0].function_hooks[N64Tivra::function_entry_position] = "not_written();";
    ctx.trace_mode = true;
    test_context::Translation result = test_context::translate(ctx, 0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, std::string(prologue) + "    TRACE_ENTRY()\n;}\n");
}

TEST(TranslateFunction, LikelyBranchGoldenText) {
    // Target base + 12 is the jr $ra word, so the label L_8000040C lands just before it.
    std::vector<uint32_t> code = {beql(4, 0, base, base + 12), addiu(2, 0, 1), addiu(2, 0, 2), jr_ra, nop};
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {5});
    test_context::Translation result = test_context::translate(ctx, 0);
    ASSERT_TRUE(result.ok) << result.err;
    // The delay slot is copied twice, once inside the taken block before the goto and once after
    // the if, where goto skip_0 jumps over it, so the slot runs only when the branch is taken. The
    // jr $ra slot likewise appears once before return and once after.
    EXPECT_EQ(result.text, std::string(prologue) +
                               "    // 0x80000400: beql       $a0, $zero, L_8000040C\n"
                               "    if (ctx->r4 == 0) {\n"
                               "        // 0x80000404: addiu      $v0, $zero, 0x1\n"
                               "        ctx->r2 = ADD32(0, 0X1);\n"
                               "            goto L_8000040C;\n"
                               "    }\n"
                               "    goto skip_0;\n"
                               "    // 0x80000404: addiu      $v0, $zero, 0x1\n"
                               "    ctx->r2 = ADD32(0, 0X1);\n"
                               "    skip_0:\n"
                               "    // 0x80000408: addiu      $v0, $zero, 0x2\n"
                               "    ctx->r2 = ADD32(0, 0X2);\n"
                               "L_8000040C:\n"
                               "    // 0x8000040C: jr         $ra\n"
                               "    // 0x80000410: nop\n"
                               "\n"
                               "    return;\n"
                               "    // 0x80000410: nop\n"
                               "\n"
                               ";}\n");
}

TEST(TranslateFunction, CallReturnsPastItsDelaySlot) {
    std::vector<uint32_t> code = {jal(base + 16), addiu(4, 0, 7), jr_ra, nop, jr_ra, nop};
    // With sizes {4, 2}, func_1 starts at base + 16 = 0x80000410, the jal target.
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {4, 2});
    ctx.functions[0].function_hooks[N64Tivra::function_entry_position] = "entry_text();";
    // A hook keyed by instruction index 1 is written before the delay slot at 0x80000404, in both
    // of its copies.
    ctx.functions[0].function_hooks[1] = "slot_text();";
    test_context::Translation result = test_context::translate(ctx, 0);
    ASSERT_TRUE(result.ok) << result.err;
    EXPECT_THAT(result.text, HasSubstr("    int c1cs = 0;\n    entry_text();\n"));
    // The slot runs before the call; after the call, goto after_0 jumps over the second copy of
    // the slot so it does not run twice.
    EXPECT_THAT(result.text, HasSubstr("    // 0x80000400: jal        0x80000410\n"
                                       "    slot_text();\n"
                                       "    // 0x80000404: addiu      $a0, $zero, 0x7\n"
                                       "    ctx->r4 = ADD32(0, 0X7);\n"
                                       "    func_1(rdram, ctx);\n"
                                       "        goto after_0;\n"
                                       "    slot_text();\n"
                                       "    // 0x80000404: addiu      $a0, $zero, 0x7\n"
                                       "    ctx->r4 = ADD32(0, 0X7);\n"
                                       "    after_0:\n"));
}

TEST(TranslateFunction, JumpsAndTailCalls) {
    // j to itself idles; j out of the function to another function is a tail call.
    std::vector<uint32_t> code = {j(base), nop, j(base + 16), nop, jr_ra, nop};
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {4, 2});
    test_context::Translation result = test_context::translate(ctx, 0);
    ASSERT_TRUE(result.ok) << result.err;
    // j to base, the function's own start, becomes pause_self.
    EXPECT_THAT(result.text, HasSubstr("    pause_self(rdram);\n"));
    // j to base + 16 leaves func_0's four words and lands on func_1's start, so it becomes a call
    // followed by return.
    EXPECT_THAT(result.text, HasSubstr("    func_1(rdram, ctx);\n    return;\n"));
    // Tail calls return instead of jumping to an after_ label.
    EXPECT_THAT(result.text, Not(HasSubstr("after_")));
    EXPECT_EQ(result.out, "[Info] Tail call in func_0 to 0x80000410\n");

    // A conditional branch out of the function to another function is a tail call too.
    std::vector<uint32_t> cond = {bne(4, 5, base, base + 16), nop, jr_ra, nop, jr_ra, nop};
    N64Tivra::SymbolContext cond_ctx = test_context::make_context(base, cond, {4, 2});
    test_context::Translation cond_result = test_context::translate(cond_ctx, 0);
    ASSERT_TRUE(cond_result.ok) << cond_result.err;
    // This conditional tail call is reported on standard output without the [Info] prefix.
    EXPECT_EQ(cond_result.out, "Tail call in func_0 to 0x80000410\n");
    // The call and return sit inside the branch's if block, closed by the brace that follows.
    EXPECT_THAT(cond_result.text, HasSubstr("\n    func_1(rdram, ctx);\n    return;\n    }\n"));
}

TEST(TranslateFunction, IndirectCallsAndRegisterJumps) {
    // The first word is a jalr through $25 with $31 as return register, as the expected text
    // shows; jr $25 follows.
    std::vector<uint32_t> code = {r_type(9, 25, 0, 31), nop, jr(25), nop};
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {4});
    test_context::Translation result = test_context::translate(ctx, 0);
    ASSERT_TRUE(result.ok) << result.err;
    // The jalr calls through LOOKUP_FUNC on r25 and then skips the second copy of its slot, as a
    // direct call does.
    EXPECT_THAT(result.text, HasSubstr("    LOOKUP_FUNC(ctx->r25)(rdram, ctx);\n        goto after_0;\n"));
    // jr on a register other than $ra is an indirect tail call: lookup, call, return.
    EXPECT_THAT(result.text, HasSubstr("    LOOKUP_FUNC(ctx->r25)(rdram, ctx);\n    return;\n"));
    EXPECT_EQ(result.out, "[Info] Indirect tail call in func_0\n");
}

TEST(TranslateFunction, FailuresPrintOneMessageAndStop) {
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
        std::string message;
    };
    // The branch-out and no-function cases aim at 0x80001000, which lies past the single function
    // and starts no function.
    const Case cases[] = {
        {"exception return", {0x42000018, jr_ra, nop}, "Unhandled instruction: eret\n"},
        {"TLB probe in delay slot", {jr_ra, 0x42000008}, "Unhandled instruction: tlbp\n"},
        {"cop0", {i_type(16, 4, 2, 13 << 11), jr_ra, nop}, "Unhandled cop0 register in mtc0: 13\n"},
        {"cop1 implementation write", {i_type(17, 6, 2, 0), jr_ra, nop}, "Invalid FP control register for ctc1: 0\n"},
        {"cop1 control", {i_type(17, 6, 2, 30 << 11), jr_ra, nop}, "Invalid FP control register for ctc1: 30\n"},
        {"jalr", {r_type(9, 25, 0, 5), nop, jr_ra, nop}, "Invalid return address reg for jalr: f5\n"},
        {"branch out", {j(0x80001000), nop}, "Unhandled branch in func_0 at 0x80000400 to 0x80001000\n"},
        {"no function", {jal(0x80001000), nop, jr_ra, nop}, "No function found for jal target: 0x80001000\n"},
        {"stack offset", {lw(2, -4, 29), jr_ra, nop}, "Negative offset for lw from stack: -4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One function covers the whole image, so its size is the word count.
        N64Tivra::SymbolContext ctx = test_context::make_context(base, c.code, {c.code.size()});
        test_context::Translation result = test_context::translate(ctx, 0);
        EXPECT_FALSE(result.ok);
        // The stack-offset case fails during analysis, so its trailing line differs from the one
        // the other cases end with.
        std::string tail = std::string(c.name) == "stack offset" ? "Failed to analyze func_0\n"
                                                                 : "Error in tivrailing func_0, clearing output file\n";
        // Exactly one specific message precedes the trailing line; nothing else reaches standard
        // error.
        EXPECT_EQ(result.err, c.message + tail);
        // No closing ";}" shows that the output stops at the failure.
        EXPECT_THAT(result.text, Not(HasSubstr(";}")));
    }
}

TEST(TranslateFunction, RelocatedCalls) {
    std::vector<uint32_t> code = {jal(base), nop, jr_ra, nop};
    // A call relocated to one of the mod's events raises it.
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {4});
    // Three event symbols, so symbol_index 2 is in range.
    ctx.event_symbols.resize(3);
    // A type 4 relocation at base, the address of the jal word, aimed at the event section.
    ctx.sections[0].relocs.push_back({.address = base, .symbol_index = 2, .target_section = N64Tivra::section_event,
                                      .type = 4, .reference = true});
    test_context::Translation event = test_context::translate(ctx, 0);
    ASSERT_TRUE(event.ok) << event.err;
    // The emitted event number is base_event_index plus the relocation's symbol index, here 2.
    EXPECT_THAT(event.text, HasSubstr("    tivra_trigger_event(rdram, ctx, base_event_index + 2);\n        goto after_0;\n"));

    // An import is called by its name.
    ctx.sections[0].relocs[0].target_section = N64Tivra::section_import;
    // The same relocation now names import 0, whose name becomes the callee.
    ctx.sections[0].relocs[0].symbol_index = 0;
    ctx.import_symbols.push_back({.name = "other_mod_func"});
    EXPECT_THAT(test_context::translate(ctx, 0).text, HasSubstr("    other_mod_func(rdram, ctx);\n"));

    // A high-half relocation cannot name a call target.
    ctx.sections[0].relocs[0].type = 5;
    // With all_reloc_sections set and type 5, translation fails with a message naming the type and
    // the function.
    ctx.all_reloc_sections = true;
    test_context::Translation hi16 = test_context::translate(ctx, 0);
    EXPECT_FALSE(hi16.ok);
    EXPECT_THAT(hi16.err, HasSubstr("Unsupported reloc type 5 on jal instruction in func_0\n"));

    // With every call through the lookup, nothing is printed.
    N64Tivra::SymbolContext lookup = test_context::make_context(base, code, {4});
    // Every call then goes through LOOKUP_FUNC with the jal's absolute target, even though func_0
    // starts there.
    lookup.use_lookup_for_all_function_calls = true;
    test_context::Translation looked_up = test_context::translate(lookup, 0);
    EXPECT_THAT(looked_up.text, HasSubstr("    LOOKUP_FUNC(0x80000400)(rdram, ctx);\n"));
    EXPECT_EQ(looked_up.err, "");
}

TEST(TranslateFunction, CallIntoTheMiddleOfAFunctionNamesAStaticFunction) {
    // base + 8 lies inside func_0 rather than at the start of any function.
    std::vector<uint32_t> code = {jal(base + 8), nop, jr_ra, nop};
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {4});
    // One list, for section 0, the only section.
    N64Tivra::StaticFunctionLists statics(1);
    test_context::Translation result = test_context::translate(ctx, 0, &statics);
    ASSERT_TRUE(result.ok) << result.err;
    // The static is named by section index and target address, and the address is appended to that
    // section's list.
    EXPECT_THAT(result.text, HasSubstr("    static_0_80000408(rdram, ctx);\n"));
    EXPECT_EQ(statics[0], std::vector<uint32_t>{base + 8});
    // Without a list, the same call still translates.
    EXPECT_TRUE(test_context::translate(ctx, 0, nullptr).ok); // no list to touch
}

// Translations share no state but the read-only tables, so threads produce the same text.
TEST(TranslateFunction, ConcurrentTranslationsAgree) {
    // Sizes {6, 2} put func_1 at base + 24, the jal target; the image mixes a likely branch, a
    // call and a coprocessor word.
    std::vector<uint32_t> code = {beql(4, 0, base, base + 12), addiu(2, 0, 1), jal(base + 24), fpu(16, 4, 2, 0, 0),
                                  jr_ra, nop, jr_ra, nop};
    N64Tivra::SymbolContext ctx = test_context::make_context(base, code, {6, 2});
    std::ostringstream expected;
    // Reference text from one translation on this thread, before any others start.
    ASSERT_TRUE(N64Tivra::translate_function(ctx, 0, expected, nullptr, false));
    std::vector<std::string> texts(4);
    std::vector<std::thread> threads;
    for (std::string& text : texts) {
        // ctx is shared by reference across threads; each thread writes only its own string.
        threads.emplace_back([&ctx, &text] {
            // Fifty rounds raise the chance that translations overlap; text keeps the last round's
            // output.
            for (int round = 0; round < 50; round++) {
                std::ostringstream out;
                N64Tivra::translate_function(ctx, 0, out, nullptr, false);
                text = out.str();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text, expected.str());
    }
}

TEST(ResolveCallTarget, PrefersTheCallersSection) {
    N64Tivra::SymbolContext ctx;
    for (uint32_t i = 0; i < 4; i++) {
        N64Tivra::SectionInfo section;
        // Sections start at 0x80000000, 0x80001000, 0x80002000 and 0x80003000, each 0x100 bytes;
        // only sections 0 and 3 are relocatable.
        section.ram_addr = 0x80000000 + 0x1000 * i;
        section.size = 0x100;
        section.relocatable = i == 0 || i == 3;
        ctx.sections.push_back(section);
    }
    auto add_func = [&](uint32_t vram, uint16_t section, bool has_words) {
        N64Tivra::FunctionInfo func;
        func.vram = vram;
        func.section_index = section;
        if (has_words) {
            func.words = {0};
        }
        // Each function's index is its position in functions when added, 0 through 6 in the order
        // below.
        ctx.functions_by_vram[vram].push_back(ctx.functions.size());
        ctx.functions.push_back(func);
    };
    add_func(0x80005000, 1, true);
    add_func(0x80005000, 0, true);
    add_func(0x80006000, 1, true);
    add_func(0x80006000, 2, true);
    add_func(0x80007000, 3, true);
    add_func(0x80008000, 1, false);
    add_func(0x8F000000, 1, false);

    // 99 is a sentinel, so a write to index shows in the checks.
    size_t index = 99;
    // Two candidates sit at 0x80005000; the one in the caller's section 0, index 1, wins over
    // index 0 in section 1.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80005000, index), CallTargetResult::Found);
    EXPECT_EQ(index, 1u);
    // Two candidates, neither in section 0, send the call through the lookup.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80006000, index), CallTargetResult::UseLookup);
    // The only candidate at 0x80007000 is in section 3, which gives NotFound for a caller in
    // section 0.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80007000, index), CallTargetResult::NotFound);
    // The only candidate has no words and lies in section 1: NotFound here, while the same shape
    // at 0x8F000000 is found as index 6.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80008000, index), CallTargetResult::NotFound);
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x8F000000, index), CallTargetResult::Found);
    EXPECT_EQ(index, 6u);
    // No function starts at 0x80000040, but the address lies inside section 0 (0x80000000 to
    // 0x800000FF), the caller's own.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80000040, index), CallTargetResult::StaticInSection);
    // A caller section index past the four sections still finds a function at 0x80005000.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 9, 0x80005000, index), CallTargetResult::Found); // no such section
    ctx.use_lookup_for_all_function_calls = true;
    // The flag overrides even a match in the caller's section.
    EXPECT_EQ(N64Tivra::resolve_call_target(ctx, 0, 0x80005000, index), CallTargetResult::UseLookup);
}

} // namespace
