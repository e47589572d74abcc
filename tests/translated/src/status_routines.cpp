#include "stand_in.hpp"

// mfc0 t0, $12; addiu at, zero, -2; and t1, t0, at; mtc0 t1, $12; andi v0, t0, 1; jr ra
TIVRA_FUNC void func_boot_80222700(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r8 = cop0_status_read(ctx);
    ctx->r1 = ADD32(0, -0X2);
    ctx->r9 = ctx->r8 & ctx->r1;
    cop0_status_write(ctx, ctx->r9);
    ctx->r2 = ctx->r8 & 0X1;
    return;
;}

// mfc0 t0, $12; or t0, t0, a0; mtc0 t0, $12; jr ra
TIVRA_FUNC void func_boot_80222720(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r8 = cop0_status_read(ctx);
    ctx->r8 = ctx->r8 | ctx->r4;
    cop0_status_write(ctx, ctx->r8);
    return;
;}

// mtc0 a0, $12; jr ra
TIVRA_FUNC void func_boot_80220F60(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    cop0_status_write(ctx, ctx->r4);
    return;
;}

// mfc0 v0, $12; jr ra
TIVRA_FUNC void func_boot_80220F70(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = cop0_status_read(ctx);
    return;
;}

// cfc1 v0, $31; ctc1 a0, $31; jr ra
TIVRA_FUNC void func_boot_80220F80(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = get_cop1_cs();
    set_cop1_cs(ctx->r4);
    return;
;}

// Decrements the word at a0 with interrupts disabled and returns the new value:
// addiu sp, sp, -24; sw ra, 20(sp); sw s0, 16(sp); move s0, a0; jal disable;
// lw t6, 0(s0); addiu t6, t6, -1; sw t6, 0(s0); sw t6, 24(sp); jal restore (a0 = v0);
// lw v0, 24(sp); lw ra, 20(sp); lw s0, 16(sp); addiu sp, sp, 24; jr ra
TIVRA_FUNC void func_boot_802226A0(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r29 = ADD32(ctx->r29, -0X18);
    MEM_W(0X14, ctx->r29) = ctx->r31;
    MEM_W(0X10, ctx->r29) = ctx->r16;
    ctx->r16 = ctx->r4 + 0;
    func_boot_80222700(rdram, ctx);
    ctx->r14 = MEM_W(0X0, ctx->r16);
    ctx->r14 = ADD32(ctx->r14, -0X1);
    MEM_W(0X0, ctx->r16) = ctx->r14;
    MEM_W(0X18, ctx->r29) = ctx->r14;
    ctx->r4 = ctx->r2 + 0;
    func_boot_80222720(rdram, ctx);
    ctx->r2 = MEM_W(0X18, ctx->r29);
    ctx->r31 = MEM_W(0X14, ctx->r29);
    ctx->r16 = MEM_W(0X10, ctx->r29);
    ctx->r29 = ADD32(ctx->r29, 0X18);
    return;
;}
