// The console compiler's calling convention as the natives apply it: arguments 1-4 in the low
// words of a0-a3, further ones on the guest stack from sp + 16, 64-bit values in register
// pairs (high word first), results in v0 (and v1) sign-extended, floats in f12/f14 and f0.
#pragma once

#include "sorvane/guest_memory.hpp"

#include <cstdint>
#include <tivra.h>

namespace tivra::ultra {

inline uint32_t a0(const tivra_context* ctx) {
    return static_cast<uint32_t>(ctx->r4);
}
inline uint32_t a1(const tivra_context* ctx) {
    return static_cast<uint32_t>(ctx->r5);
}
inline uint32_t a2(const tivra_context* ctx) {
    return static_cast<uint32_t>(ctx->r6);
}
inline uint32_t a3(const tivra_context* ctx) {
    return static_cast<uint32_t>(ctx->r7);
}

// The 32-bit argument word at sp + offset (16 for the fifth argument).
inline uint32_t stack_word(const uint8_t* rdram, const tivra_context* ctx, uint32_t offset) {
    return sorvane::load_word(rdram, static_cast<uint32_t>(ctx->r29) + offset);
}

inline uint64_t pair(gpr high, gpr low) {
    return (static_cast<uint64_t>(high) << 32) | (low & 0xFFFFFFFFu);
}

inline gpr sign_extend(uint32_t value) {
    return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

inline void return_s32(tivra_context* ctx, int32_t value) {
    ctx->r2 = sign_extend(static_cast<uint32_t>(value));
}

inline void return_u32(tivra_context* ctx, uint32_t value) {
    ctx->r2 = value;
}

inline void return_u64(tivra_context* ctx, uint64_t value) {
    ctx->r2 = sign_extend(static_cast<uint32_t>(value >> 32));
    ctx->r3 = sign_extend(static_cast<uint32_t>(value));
}

} // namespace tivra::ultra
