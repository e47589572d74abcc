#include "stand_in.hpp"

// Dispatches on the signed byte at a0 through a 19-entry jump table (no range check in
// the console code): entries cycle through four targets that return 10, call the empty
// native and return 20, call 0x802E0500 with 100 (returns 101), or return -1.
TIVRA_FUNC void func_boot_8024B7AC(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    gpr jr_addend_8024B7C8;
    ctx->r29 = ADD32(ctx->r29, -0X18);
    MEM_W(0X14, ctx->r29) = ctx->r31;
    ctx->r14 = MEM_B(0X0, ctx->r4);
    ctx->r14 = S32(ctx->r14 << 2);
    jr_addend_8024B7C8 = ctx->r14;
    switch (jr_addend_8024B7C8 >> 2) {
    case 0: goto L_8024B7D0; break;
    case 1: goto L_8024B7E0; break;
    case 2: goto L_8024B7F0; break;
    case 3: goto L_8024B800; break;
    case 4: goto L_8024B7D0; break;
    case 5: goto L_8024B7E0; break;
    case 6: goto L_8024B7F0; break;
    case 7: goto L_8024B800; break;
    case 8: goto L_8024B7D0; break;
    case 9: goto L_8024B7E0; break;
    case 10: goto L_8024B7F0; break;
    case 11: goto L_8024B800; break;
    case 12: goto L_8024B7D0; break;
    case 13: goto L_8024B7E0; break;
    case 14: goto L_8024B7F0; break;
    case 15: goto L_8024B800; break;
    case 16: goto L_8024B7D0; break;
    case 17: goto L_8024B7E0; break;
    case 18: goto L_8024B7F0; break;
    default: switch_error(__func__, 0x8024B7C8, 0x80330A10);
    }
L_8024B7D0:
    ctx->r2 = ADD32(0, 0XA);
    goto L_8024B808;
L_8024B7E0:
    empty_native(rdram, ctx);
    ctx->r2 = ADD32(0, 0X14);
    goto L_8024B808;
L_8024B7F0:
    ctx->r4 = ADD32(0, 0X64);
    func_main_802E0500(rdram, ctx);
    goto L_8024B808;
L_8024B800:
    ctx->r2 = ADD32(0, -0X1);
L_8024B808:
    ctx->r31 = MEM_W(0X14, ctx->r29);
    ctx->r29 = ADD32(ctx->r29, 0X18);
    return;
;}

// Calls each of the a1 functions whose console addresses are listed at a0, with a2 as the
// argument, through the lookup; returns the sum of their results.
TIVRA_FUNC void func_main_802E0480(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r29 = ADD32(ctx->r29, -0X28);
    MEM_W(0X24, ctx->r29) = ctx->r31;
    MEM_W(0X20, ctx->r29) = ctx->r19;
    MEM_W(0X1C, ctx->r29) = ctx->r18;
    MEM_W(0X18, ctx->r29) = ctx->r17;
    MEM_W(0X14, ctx->r29) = ctx->r16;
    ctx->r16 = 0;
    ctx->r17 = ctx->r4 + 0;
    ctx->r18 = S32(ctx->r5 << 2);
    ctx->r18 = ADD32(ctx->r18, ctx->r4);
    ctx->r19 = ctx->r6 + 0;
    if (ctx->r17 == ctx->r18) {
        goto L_802E04E0;
    }
L_802E04B8:
    ctx->r25 = MEM_W(0X0, ctx->r17);
    ctx->r4 = ctx->r19 + 0;
    LOOKUP_FUNC(ctx->r25)(rdram, ctx);
    ctx->r16 = ADD32(ctx->r16, ctx->r2);
    ctx->r17 = ADD32(ctx->r17, 0X4);
    if (ctx->r17 != ctx->r18) {
        goto L_802E04B8;
    }
L_802E04E0:
    ctx->r2 = ctx->r16 + 0;
    ctx->r31 = MEM_W(0X24, ctx->r29);
    ctx->r19 = MEM_W(0X20, ctx->r29);
    ctx->r18 = MEM_W(0X1C, ctx->r29);
    ctx->r17 = MEM_W(0X18, ctx->r29);
    ctx->r16 = MEM_W(0X14, ctx->r29);
    ctx->r29 = ADD32(ctx->r29, 0X28);
    return;
;}

// jr ra; addiu v0, a0, 1
TIVRA_FUNC void func_main_802E0500(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = ADD32(ctx->r4, 0X1);
    return;
;}

// jr ra; sll v0, a0, 1
TIVRA_FUNC void func_main_802E0520(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = S32(ctx->r4 << 1);
    return;
;}

// Range-checked dispatch: sltiu at, a0, 4 guards the jump table, so the host compiler may
// drop its default. Case 2 calls the patch function that replaces 0x80222800.
TIVRA_FUNC void func_boot_8024B188(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    gpr jr_addend_8024B1A0;
    ctx->r29 = ADD32(ctx->r29, -0X18);
    MEM_W(0X14, ctx->r29) = ctx->r31;
    ctx->r1 = ctx->r4 < 0X4 ? 1 : 0;
    if (ctx->r1 == 0) {
        goto L_8024B1E0;
    }
    ctx->r14 = S32(ctx->r4 << 2);
    jr_addend_8024B1A0 = ctx->r14;
    switch (jr_addend_8024B1A0 >> 2) {
    case 0: goto L_8024B1A8; break;
    case 1: goto L_8024B1B8; break;
    case 2: goto L_8024B1C8; break;
    case 3: goto L_8024B1B8; break;
    }
L_8024B1A8:
    ctx->r2 = ADD32(0, 0X1);
    goto L_8024B1E8;
L_8024B1B8:
    ctx->r2 = ADD32(0, 0X2);
    goto L_8024B1E8;
L_8024B1C8:
    patch_80801000(rdram, ctx);
    goto L_8024B1E8;
L_8024B1E0:
    ctx->r2 = 0;
L_8024B1E8:
    ctx->r31 = MEM_W(0X14, ctx->r29);
    ctx->r29 = ADD32(ctx->r29, 0X18);
    return;
;}
