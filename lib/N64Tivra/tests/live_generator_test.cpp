// The live generator on hand-assembled code: each construct run on an emulated memory.
#include "live_machine.hpp"
#include "mips_encode.hpp"
#include "test_context.hpp"

#include <N64Tivra/operation_tables.hpp>

#include <gtest/gtest.h>

namespace {

using namespace mips_encode;
using live_machine::Machine;
using live_machine::sx;

constexpr uint32_t base = 0x80000400;

TEST(LiveGenerator, AddsAndStores) {
    N64Tivra::SymbolContext ctx = test_context::make_context(
        base, {addiu(2, 4, -16), addu(3, 2, 5), sw(3, 8, 6), jr_ra, nop}, {5});
    N64Tivra::LiveGeneratorOutput out = live_machine::generate(ctx, {});
    ASSERT_TRUE(out.succeeded);
    Machine m;
    m.r(4) = 100;
    m.r(5) = 7;
    m.r(6) = live_machine::sx(0x80001000);
    m.run(out.function_addresses[0]);
    EXPECT_EQ(m.r(2), 84u);
    EXPECT_EQ(m.r(3), 91u);
    EXPECT_EQ(m.word(0x80001008), 91u);
}

} // namespace
