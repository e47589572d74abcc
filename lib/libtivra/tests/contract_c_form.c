/* The contract compiles as C too: native mod libraries and C-text mod code use it so. */
#include "tivra.h"

TIVRA_FUNC void contract_c_form(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0;
    MEM_W(0, ctx->r4) = (int32_t)ctx->r5;
    MEM_B(4, ctx->r4) = (int8_t)ctx->r6;
    SD(ctx->r7, 8, ctx->r4);
    ctx->r8 = do_lwl(rdram, 1, ctx->r4, 0);
    ctx->r8 = do_lwr(rdram, 4, ctx->r4, ctx->r8);
    DDIV(ctx->r5, 0, &lo, &hi);
    ctx->r2 = lo;
    ctx->r3 = hi;
    ctx->r9 = (gpr)(int64_t)TRUNC_W_D(ctx->f12.d);
    ctx->r10 = (gpr)get_cop1_cs();
}
