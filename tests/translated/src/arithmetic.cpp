#include "stand_in.hpp"

// div a0, a1 followed by the console compiler's two checks, each a branch over a break:
// a zero divisor, and -2^31 / -1. v0 = quotient, v1 = remainder.
TIVRA_FUNC void func_main_802917B0(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    DIV(ctx->r4, ctx->r5, &lo, &hi);
    if (ctx->r5 != 0) {
        goto L_802917C0;
    }
    do_break(0x802917BC);
L_802917C0:
    ctx->r1 = ADD32(0, -0X1);
    if (ctx->r5 != ctx->r1) {
        goto L_802917DC;
    }
    ctx->r1 = S32(0X8000 << 16);
    if (ctx->r4 != ctx->r1) {
        goto L_802917DC;
    }
    do_break(0x802917D8);
L_802917DC:
    ctx->r2 = lo;
    ctx->r3 = hi;
    return;
;}
