// How a native reads its arguments from a register context and stores its results there.
// Argument registers hold sign-extended 64-bit values; a native takes their low 32 bits.
#pragma once

#include "tivra.h"

#include <cstdint>
#include <string>

namespace tivra {

inline uint32_t ctx_arg_a0_u32(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r4); }
inline uint32_t ctx_arg_a1_u32(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r5); }
inline uint32_t ctx_arg_a2_u32(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r6); }
inline uint32_t ctx_arg_a3_u32(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r7); }
inline uint32_t ctx_arg_a0_ptr(const tivra_context* ctx) { return ctx_arg_a0_u32(ctx); }
inline uint32_t ctx_arg_a1_ptr(const tivra_context* ctx) { return ctx_arg_a1_u32(ctx); }
inline uint32_t ctx_arg_a2_ptr(const tivra_context* ctx) { return ctx_arg_a2_u32(ctx); }
inline float ctx_arg_f12_float(const tivra_context* ctx) { return ctx->f12.fl; }

// The host address of a console address. Only the low 32 bits count, taken as a
// sign-extended console address, so any register value lands inside the 4 GiB that the
// emulated memory reserves.
template <typename T>
T* guest_to_host(uint8_t* rdram, uint32_t address) {
    return reinterpret_cast<T*>(rdram + TIVRA_OFFSET(static_cast<int64_t>(static_cast<int32_t>(address))));
}

// The console address (cached segment) of a host pointer into the emulated memory.
inline uint32_t host_to_guest(const uint8_t* rdram, const void* pointer) {
    return 0x80000000u + static_cast<uint32_t>(static_cast<const uint8_t*>(pointer) - rdram);
}

// Aligned words (ints and floats) lie in host byte order, so these are used directly.
template <typename T>
T* ctx_arg_a0_host_ptr(uint8_t* rdram, const tivra_context* ctx) {
    return guest_to_host<T>(rdram, ctx_arg_a0_u32(ctx));
}
template <typename T>
T* ctx_arg_a1_host_ptr(uint8_t* rdram, const tivra_context* ctx) {
    return guest_to_host<T>(rdram, ctx_arg_a1_u32(ctx));
}
template <typename T>
T* ctx_arg_a2_host_ptr(uint8_t* rdram, const tivra_context* ctx) {
    return guest_to_host<T>(rdram, ctx_arg_a2_u32(ctx));
}

inline void ctx_return_s32(tivra_context* ctx, int32_t value) {
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(value));
}
inline void ctx_return_u32(tivra_context* ctx, uint32_t value) { ctx_return_s32(ctx, static_cast<int32_t>(value)); }
inline void ctx_return_f32(tivra_context* ctx, float value) { ctx->f0.fl = value; }

// The guest bytes from `address` up to the first 0, each read at its address XOR 3.
std::string read_guest_string(uint8_t* rdram, uint32_t address);
inline std::string ctx_read_guest_string(uint8_t* rdram, const tivra_context* ctx) {
    return read_guest_string(rdram, ctx_arg_a0_u32(ctx));
}

} // namespace tivra
