/*
 * Runs the C-compiled contract_c_form on a zeroed 512-byte block and checks that its stores,
 * unaligned word load, zero divide and truncation read back as the C++ forms see them.
 */
#include "tivra.h"
#include "tivra/context.hpp"

#include <gtest/gtest.h>

#include <vector>

TIVRA_FUNC void contract_c_form(uint8_t* rdram, tivra_context* ctx);

namespace {

TEST(ContractInC, FormsBehaveAsInCpp) {
    std::vector<uint64_t> storage(64, 0);
    uint8_t* rdram = reinterpret_cast<uint8_t*>(storage.data());
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = 0xFFFFFFFF80000000ull;
    ctx.r5 = 0x11223344;
    ctx.r6 = 0xAB;
    ctx.r7 = 0x0102030405060708ull;
    ctx.f12.d = -7.9;
    contract_c_form(rdram, &ctx);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0, ctx.r4)), 0x11223344u);
    EXPECT_EQ(MEM_BU(4, ctx.r4), 0xAB);
    EXPECT_EQ(LD(8, ctx.r4), 0x0102030405060708ull);
    // Bytes 22 33 44 of the stored word, then the byte AB at offset 4.
    EXPECT_EQ(ctx.r8, 0x223344ABull);
    EXPECT_EQ(ctx.r2, UINT64_MAX);
    EXPECT_EQ(ctx.r3, 0x11223344ull);
    EXPECT_EQ(ctx.r9, static_cast<gpr>(-7));
    EXPECT_EQ(ctx.r10, 0u);
}

} // namespace
