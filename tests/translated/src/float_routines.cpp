#include "stand_in.hpp"

// The game's conversion idiom: save the control word, round toward zero, convert in the
// current mode, restore the control word. v0 = (int)f12.
TIVRA_FUNC void func_boot_8024A348(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r8 = get_cop1_cs();
    ctx->r1 = ctx->r8 | 0X3;
    ctx->r1 = ctx->r1 ^ 0X2;
    set_cop1_cs(ctx->r1);
    ctx->f4.u32l = CVT_W_S(ctx->f12.fl);
    set_cop1_cs(ctx->r8);
    ctx->r2 = (int32_t)ctx->f4.u32l;
    return;
;}

// sll t6, a0, 2; mtc1 t6, f4; cvt.d.w f6, f4; jr ra; mul.d f0, f6, f14
TIVRA_FUNC void func_main_802E13F0(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r14 = S32(ctx->r4 << 2);
    ctx->f4.u32l = ctx->r14;
    ctx->f6.d = (double)S32(ctx->f4.u32l);
    ctx->f0.d = MUL_D(ctx->f6.d, ctx->f14.d);
    return;
;}

// Splits the double in f12 into v0 (upper word, odd register f13) and v1 (lower word),
// stores -2.0 into the pair f2/f3 by words, and returns the smaller of f12, f14 and that
// pair in f0.
TIVRA_FUNC void func_main_802E1418(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = (int32_t)ctx->f_odd[(13 - 1) * 2];
    ctx->r3 = (int32_t)ctx->f12.u32l;
    ctx->r8 = S32(0XC000 << 16);
    ctx->f_odd[(3 - 1) * 2] = ctx->r8;
    ctx->f2.u32l = 0;
    c1cs = ctx->f12.d < ctx->f14.d;
    if (!c1cs) {
        goto L_802E1450;
    }
    ctx->f0.d = ctx->f12.d;
    goto L_802E1454;
L_802E1450:
    ctx->f0.d = ctx->f14.d;
L_802E1454:
    c1cs = ctx->f2.d < ctx->f0.d;
    if (!c1cs) {
        goto L_802E1460;
    }
    ctx->f0.d = ctx->f2.d;
L_802E1460:
    return;
;}
