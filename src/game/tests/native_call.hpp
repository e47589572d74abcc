// Calling a native the way translated code does: arguments sign-extended into a0-a3.
#pragma once

#include "tivra/context.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace game_test {

inline gpr sign_extend(uint32_t value) {
    return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

inline tivra_context call(tivra_func_t* native, uint8_t* rdram, std::initializer_list<uint32_t> args = {}) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    gpr* reg = &ctx.r4;
    for (uint32_t arg : args) {
        *reg++ = sign_extend(arg);
    }
    native(rdram, &ctx);
    return ctx;
}

// v0 as a 32-bit result; fails the test when it is not held sign-extended.
inline uint32_t v0(const tivra_context& ctx) {
    EXPECT_EQ(ctx.r2, sign_extend(static_cast<uint32_t>(ctx.r2)));
    return static_cast<uint32_t>(ctx.r2);
}

inline uint32_t call_v0(tivra_func_t* native, uint8_t* rdram, std::initializer_list<uint32_t> args = {}) {
    return v0(call(native, rdram, args));
}

} // namespace game_test
