#include "stand_in.hpp"

// j 0x80221040 through a register loaded with the constant: a lookup and a tail call.
TIVRA_FUNC void func_boot_80221030(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r25 = S32(0X8022 << 16);
    ctx->r25 = ADD32(ctx->r25, 0X1040);
    LOOKUP_FUNC(0x80221040)(rdram, ctx);
    return;
;}

// Removes the element a1 from the singly linked list whose head word is at a0 (the link
// word is each element's first word). v0 = 1 when found, else 0. An 8-byte frame holds
// the element count walked so far.
TIVRA_FUNC void func_boot_80222290(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r29 = ADD32(ctx->r29, -0X8);
    ctx->r14 = MEM_W(0X0, ctx->r4);
    ctx->r15 = ctx->r4 + 0;
    MEM_W(0X4, ctx->r29) = 0;
L_802222A0:
    if (ctx->r14 == 0) {
        ctx->r2 = 0;
        goto L_802222C8;
    }
    if (ctx->r14 != ctx->r5) {
        goto L_802222B8;
    }
    ctx->r24 = MEM_W(0X0, ctx->r14);
    MEM_W(0X0, ctx->r15) = ctx->r24;
    ctx->r2 = 1;
    goto L_802222C8;
L_802222B8:
    ctx->r24 = MEM_W(0X4, ctx->r29);
    ctx->r24 = ADD32(ctx->r24, 0X1);
    MEM_W(0X4, ctx->r29) = ctx->r24;
    ctx->r15 = ctx->r14 + 0;
    ctx->r14 = MEM_W(0X0, ctx->r14);
    goto L_802222A0;
L_802222C8:
    ctx->r29 = ADD32(ctx->r29, 0X8);
    return;
;}

// sw a1, 4(sp); sw zero, 0(a2); jr ra; move v0, a0 (in the delay slot)
TIVRA_FUNC void func_boot_8024C404(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    MEM_W(0X4, ctx->r29) = ctx->r5;
    MEM_W(0X0, ctx->r6) = 0;
    ctx->r2 = ctx->r4 + 0;
    return;
;}

// Reads a number stored 7 bits per byte, most significant first, bit 7 meaning "more
// follows", from the bytes at a0. v0 = the number, v1 = the address after it.
TIVRA_FUNC void func_main_802D7A00(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = 0;
L_802D7A04:
    ctx->r14 = MEM_BU(0X0, ctx->r4);
    ctx->r4 = ADD32(ctx->r4, 0X1);
    ctx->r2 = S32(ctx->r2 << 7);
    ctx->r15 = ctx->r14 & 0X7F;
    ctx->r2 = ctx->r2 | ctx->r15;
    ctx->r14 = ctx->r14 & 0X80;
    if (ctx->r14 != 0) {
        goto L_802D7A04;
    }
    ctx->r3 = ctx->r4 + 0;
    return;
;}

// Calls the reader directly twice and returns the sum of both numbers.
TIVRA_FUNC void func_main_802D7954(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r29 = ADD32(ctx->r29, -0X18);
    MEM_W(0X14, ctx->r29) = ctx->r31;
    func_main_802D7A00(rdram, ctx);
    MEM_W(0X10, ctx->r29) = ctx->r2;
    ctx->r4 = ctx->r3 + 0;
    func_main_802D7A00(rdram, ctx);
    ctx->r14 = MEM_W(0X10, ctx->r29);
    ctx->r2 = ADD32(ctx->r2, ctx->r14);
    ctx->r31 = MEM_W(0X14, ctx->r29);
    ctx->r29 = ADD32(ctx->r29, 0X18);
    return;
;}

// A console routine this system has no need of (a cache write-back, say).
TIVRA_FUNC void empty_native(uint8_t* rdram, tivra_context* ctx) {
}
