/*
 * Exercises SpirvSpecialiser, which parses a SPIR-V module once and then writes copies with the
 * specialisation constants replaced and, when optimising, the branches on them folded. The inputs
 * are embedded modules, edited copies of a real combiner module, and the raster constants of each
 * combine state. Results are checked with the validator and with opcode counts from the
 * disassembly, and refusals are checked by their stderr messages. Output from one parsed
 * specialiser must also be the same across calls and threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumira/shaders/spirv_specialiser.h"
#include "combine_module.h"
#include "spirv_module.h"

namespace Lumira {
namespace {

using test::combineModule;
using test::CombineStates;
using test::countOpcode;
using test::disassemble;
using test::rasterConstants;
using test::RasterWords;
using test::validationError;

// Embedded modules, each built to reach one case: a loop, a boolean constant, a composite
// constant, divisions, and a switch with no integer constant.
const std::vector<uint32_t> loopModule =
#include "loop.comp.inc"
    ;
const std::vector<uint32_t> boolConstantModule =
#include "bool_constant.comp.inc"
    ;
const std::vector<uint32_t> compositeConstantModule =
#include "composite_constant.comp.inc"
    ;
const std::vector<uint32_t> divideModule =
#include "divide.comp.inc"
    ;
const std::vector<uint32_t> switchWithoutIntModule =
#include "switch_without_int.spvasm.inc"
    ;

// With these two numbers the tests find the SpecId decoration; its literal id is word 3 of that
// instruction.
constexpr uint32_t OpDecorate = 71;
constexpr uint32_t DecorationSpecId = 1;

// Word offset of the first instruction with this opcode that satisfies the predicate.
size_t findInstruction(const std::vector<uint32_t> &words, uint32_t opcode,
                       const std::function<bool(const uint32_t *)> &predicate) {
    // Starts after the five-word header; each instruction's first word has its word count in the
    // high 16 bits and its opcode in the low 16.
    for (size_t offset = 5; offset < words.size(); offset += words[offset] >> 16) {
        if ((words[offset] & 0xFFFF) == opcode && predicate(&words[offset])) {
            return offset;
        }
    }
    // The 0 returned on failure points into the header; the test has already been marked failed by
    // then.
    ADD_FAILURE() << "no such instruction";
    return 0;
}

struct Specialised {
    bool ok = false;
    std::vector<uint32_t> words;
    std::string messages;
};

Specialised specialise(const std::vector<uint32_t> &module, const std::vector<SpirvSpecConstant> &constants,
                       bool optimise) {
    // Parses through the constructor, then captures stderr around specialise so the tests can
    // assert on the exact message.
    SpirvSpecialiser specialiser(module.data(), module.size() * 4);
    Specialised result;
    testing::internal::CaptureStderr();
    result.ok = SpirvSpecialiser::specialise(specialiser, constants.data(), uint32_t(constants.size()), result.words,
                                             optimise);
    result.messages = testing::internal::GetCapturedStderr();
    return result;
}

TEST(SpirvSpecialiser, RefusesMalformedAndUnsupportedModulesWithAMessage) {
    // Each case edits its own fresh copy of combineModule.
    auto edited = [](std::function<void(std::vector<uint32_t> &)> edit) {
        std::vector<uint32_t> words = combineModule;
        edit(words);
        return words;
    };
    auto specIdOffset = [](const std::vector<uint32_t> &words) {
        return findInstruction(words, OpDecorate, [](const uint32_t *i) { return i[2] == DecorationSpecId; });
    };
    const struct {
        const char *name;
        std::vector<uint32_t> words;
        const char *message;
    } cases[] = {
        {"16 bytes", {0x07230203, 0x10000, 0, 8}, "Not enough words in SPIR-V.\n"},
        {"reversed magic", edited([](auto &w) { w[0] = 0x03022307; }), "Invalid SPIR-V Magic Number on header.\n"},
        {"version above 1.6", edited([](auto &w) { w[1] = 0x10700; }),
         "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
        {"zero word count", edited([](auto &w) { w[5] = 0x00000011; }), "has a word count of 0.\n"},
        {"instruction past the end", edited([](auto &w) { w[w.size() - 1] = (3u << 16) | 56; }), "is truncated.\n"},
        {"module cut inside an instruction", edited([](auto &w) { w.resize(w.size() - 4); }), "is truncated.\n"},
        {"result id past the bound", edited([](auto &w) { w[3] = 4; }), "Invalid Result ID"},
        {"huge bound", edited([](auto &w) { w[3] = 0xFFFFFFFF; }), "Result ID bound 4294967295 is too large.\n"},
        {"huge SpecId", edited([&](auto &w) { w[specIdOffset(w) + 3] = 0x7FFFFFFF; }), "Invalid SpecId: 2147483647.\n"},
        {"composite specialisation constant", compositeConstantModule,
         "OpSpecConstantComposite is not supported yet.\n"},
        {"loop", loopModule, "Sorting shader failed, possibly due to a cyclic dependency"},
        {"switch without an integer constant", switchWithoutIntModule,
         "Unable to find an OpConstantInt to use as replacement for switches."},
    };
    // Every case must fail to parse with its message on stderr and leave the specialiser empty; a
    // later specialise must then fail as well, even with no constants.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpirvSpecialiser specialiser;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(specialiser.parse(c.words.data(), c.words.size() * 4));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(specialiser.empty());
        std::vector<uint32_t> output;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SpirvSpecialiser::specialise(specialiser, nullptr, 0, output, true));
        testing::internal::GetCapturedStderr();
    }
}

TEST(SpirvSpecialiser, FoldsEveryBranchOnTheConstantsIntoAValidModule) {
    const std::string input = disassemble(combineModule);
    // Preconditions on the input: five specialisation constants and three conditional branches, so
    // the counts below show what folding removed.
    ASSERT_EQ(countOpcode(input, "OpSpecConstant"), 5);
    ASSERT_EQ(countOpcode(input, "OpBranchConditional"), 3);
    for (const RasterWords &state : CombineStates) {
        SCOPED_TRACE(testing::Message() << state);
        const Specialised result = specialise(combineModule, rasterConstants(state), true);
        ASSERT_TRUE(result.ok) << result.messages;
        EXPECT_EQ(validationError(result.words), "");
        const std::string text = disassemble(result.words);
        EXPECT_EQ(countOpcode(text, "OpSpecConstant"), 0);
        EXPECT_EQ(countOpcode(text, "OpSpecConstantOp"), 0);
        EXPECT_EQ(text.find("SpecId"), std::string::npos);
        // Only the branch that also tests the invocation index stays.
        EXPECT_EQ(countOpcode(text, "OpBranchConditional"), 1);
        // The switch keeps its merge and selects a constant with its default alone.
        EXPECT_EQ(countOpcode(text, "OpSwitch"), 1);
        EXPECT_EQ(text.find("OpSwitch %12 %"), text.rfind("OpSwitch")) << text;
        EXPECT_EQ(countOpcode(text, "OpSelectionMerge"), 2);
        // One block is left of each if/else and of the switch's four cases; the block that
        // halves the low bits stays only when its bit is set.
        EXPECT_EQ(countOpcode(text, "OpLabel"), 8 + ((state.omL & 0x10) ? 1 : 0));
        // Folding shrinks the module but keeps the id bound in header word 3.
        EXPECT_LT(result.words.size(), combineModule.size());
        EXPECT_EQ(result.words[3], combineModule[3]) << "the bound is kept";
    }
}

TEST(SpirvSpecialiser, WithoutOptimisingOnlyPatchesTheConstants) {
    const Specialised result = specialise(combineModule, rasterConstants(CombineStates[1]), false);
    ASSERT_TRUE(result.ok) << result.messages;
    EXPECT_EQ(validationError(result.words), "");
    const std::string text = disassemble(result.words);
    const std::string input = disassemble(combineModule);
    EXPECT_EQ(countOpcode(text, "OpSpecConstant"), 0);
    EXPECT_EQ(text.find("SpecId"), std::string::npos);
    // Without optimising, the branches, the derived constant ops and the names all stay as they
    // were.
    EXPECT_EQ(countOpcode(text, "OpBranchConditional"), countOpcode(input, "OpBranchConditional"));
    EXPECT_EQ(countOpcode(text, "OpSpecConstantOp"), countOpcode(input, "OpSpecConstantOp"));
    EXPECT_EQ(countOpcode(text, "OpName"), countOpcode(input, "OpName"));
    // Five constants changed opcode and value, five decorations of four words went.
    EXPECT_EQ(result.words.size(), combineModule.size() - 5 * 4);
}

TEST(SpirvSpecialiser, IgnoresUnknownSpecIdsAndRefusesWrongValueCounts) {
    // SpecIds 9 and 700 match nothing in the module, so the output equals the input word for word,
    // and the two values given for 700 are never checked.
    const Specialised unknown = specialise(combineModule, {{9, {1}}, {700, {1, 2}}}, false);
    ASSERT_TRUE(unknown.ok) << unknown.messages;
    EXPECT_EQ(unknown.words, combineModule);

    const Specialised wrongCount = specialise(combineModule, {{0, {1}}, {2, {1, 2}}}, true);
    EXPECT_FALSE(wrongCount.ok);
    EXPECT_EQ(wrongCount.messages,
              "Optimization error. Value count for specialization constant 2 differs from the expected size.\n");

    // A SpecId given twice is refused with a patch error rather than taking either value.
    const Specialised twice = specialise(combineModule, {{3, {1}}, {3, {2}}}, true);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.messages, "Optimization error. Can't patch opCode 43.\n");
}

TEST(SpirvSpecialiser, LeavesDivisionsWithoutADefinedResultToTheDriver) {
    const struct {
        uint32_t numerator, denominator;
        int branches;
    } cases[] = {
        {6, 2, 0},                   // both fold
        {6, 0, 2},                   // division by zero: neither folds
        {0x80000000u, 0xFFFFFFFFu, 1}, // the unsigned one folds, the signed one overflows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.denominator);
        const Specialised result = specialise(divideModule, {{0, {c.numerator}}, {1, {c.denominator}}}, true);
        ASSERT_TRUE(result.ok) << result.messages;
        EXPECT_EQ(validationError(result.words), "");
        // The remaining branch count shows how many of the two divisions folded.
        EXPECT_EQ(countOpcode(disassemble(result.words), "OpBranchConditional"), c.branches);
    }
}

TEST(SpirvSpecialiser, PatchesBooleanConstantsAndFoldsTheirBranches) {
    // With 0 the guarded store folds away, and with 1 it stays, so the store count equals the
    // value.
    for (uint32_t value : {0u, 1u}) {
        const Specialised result = specialise(boolConstantModule, {{0, {value}}}, true);
        ASSERT_TRUE(result.ok) << result.messages;
        EXPECT_EQ(validationError(result.words), "");
        const std::string text = disassemble(result.words);
        EXPECT_EQ(countOpcode(text, "OpBranchConditional"), 0) << text;
        EXPECT_EQ(countOpcode(text, "OpStore"), int(value)) << text;
    }
    const Specialised twoValues = specialise(boolConstantModule, {{0, {1, 0}}}, true);
    EXPECT_FALSE(twoValues.ok);
    EXPECT_EQ(twoValues.messages,
              "Optimization error. Value count for specialization constant 0 differs from the expected size.\n");
}

TEST(SpirvSpecialiser, GivesTheSameWordsOnEveryThreadAndCall) {
    SpirvSpecialiser specialiser(combineModule.data(), combineModule.size() * 4);
    ASSERT_FALSE(specialiser.empty());
    std::vector<std::vector<uint32_t>> expected;
    for (const RasterWords &state : CombineStates) {
        const auto constants = rasterConstants(state);
        expected.emplace_back();
        ASSERT_TRUE(SpirvSpecialiser::specialise(specialiser, constants.data(), 5, expected.back(), true));
    }
    // Four threads run twenty rounds each, and thread+round modulo the state count spreads the
    // states over the threads; the thread_local output reuses one buffer per thread across rounds,
    // so any words left from an earlier round would break the equality.
    const int failures = test::failuresOnThreads(4, 20, [&](int thread, int round) {
        thread_local std::vector<uint32_t> output;
        const size_t s = size_t(thread + round) % std::size(CombineStates);
        const auto constants = rasterConstants(CombineStates[s]);
        return SpirvSpecialiser::specialise(specialiser, constants.data(), 5, output, true) && output == expected[s];
    });
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace Lumira
