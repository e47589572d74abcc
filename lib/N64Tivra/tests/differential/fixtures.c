/*
 * Plain C functions that read operands from an Io record and write results back into it. The
 * harness runs them natively as the oracle and also compares their translated form. Between them
 * they cover 32- and 64-bit integer arithmetic, shifts, single and double floats, conversions,
 * unaligned and byte or halfword access, a switch, direct, tail, imported and indirect calls,
 * loops, and values kept across calls.
 */
#include "fixtures.h"

void FIXTURE(int_arith)(struct Io* io) {
    int32_t a = io->w[0], b = io->w[1];
    uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
    io->w[2] = a + b * 7 - 3;
    /* Relies on make_inputs keeping w1 away from 0 and -1. */
    io->w[3] = a / b + a % b;
    io->w[4] = (int32_t)(ua / ub + ua % ub);
    /* Packs five comparisons into bits 0 to 4, mixing signed and unsigned, so a wrong signedness
       shows up as a changed bit. */
    io->w[5] = (a < b) | ((ua < ub) << 1) | ((a == b) << 2) | ((a > 100) << 3) | ((ua >= 0x9000u) << 4);
    io->w[6] = ~(a | b) ^ (a & 0x0F0F) ^ (b | 0x1234);
    io->w[7] = a * b;
}

void FIXTURE(shifts)(struct Io* io) {
    int32_t a = io->w[0];
    uint32_t u = (uint32_t)io->w[1];
    /* Masking to 0..31 keeps every shift below defined. */
    uint32_t n = (uint32_t)io->w[2] & 31;
    io->w[3] = a >> n;
    io->w[4] = (int32_t)(u >> n);
    io->w[5] = (int32_t)(u << n);
    io->w[6] = (a >> 7) + (int32_t)(u >> 3) + (int32_t)(u << 13);
    /* Rotates left by n. The & 31 turns n = 0 into a shift of 0 rather than 32, giving u | u = u. */
    io->w[7] = (int32_t)((u << n) | (u >> ((32 - n) & 31)));
}

void FIXTURE(wide_arith)(struct Io* io) {
    int64_t a = io->l[0], b = io->l[1];
    io->l[2] = a + b;
    io->l[3] = a - b * 3;
    io->l[4] = a * b;
    io->l[5] = (a < b) ? a : b;
    io->l[6] = (int64_t)((uint64_t)a >> 5) ^ (a << 9) ^ (b >> 40);
    /* Combines a signed and an unsigned 32 × 32 → 64 product of the same two words. */
    io->l[7] = (int64_t)io->w[0] * io->w[1] + (int64_t)((uint64_t)(uint32_t)io->w[0] * (uint32_t)io->w[1]);
}

void FIXTURE(float_arith)(struct Io* io) {
    float a = io->s[0], b = io->s[1];
    io->s[2] = a + b;
    io->s[3] = a * b - a / b;
    io->s[4] = a < b ? -a : (a <= b ? b : a - b);
    io->s[5] = a == b ? 1.0f : __builtin_sqrtf(a * a + b * b);
    io->s[6] = __builtin_fabsf(a - b * 2.0f);
}

void FIXTURE(double_arith)(struct Io* io) {
    double a = io->d[0], b = io->d[1];
    io->d[2] = a + b;
    io->d[3] = a * b - a / b;
    io->d[4] = a < b ? -a : (a <= b ? b : a - b);
    io->d[5] = a == b ? 1.0 : __builtin_sqrt(a * a + b * b);
    io->d[6] = __builtin_fabs(a - b * 2.0);
}

void FIXTURE(conversions)(struct Io* io) {
    /* Truncates toward zero; make_inputs keeps s0 within ±625 and d0 within ±15625, so every
       result fits in int32_t. */
    io->w[1] = (int32_t)io->s[0];
    io->w[2] = (int32_t)io->d[0];
    io->s[1] = (float)io->w[0];
    io->d[1] = (double)io->w[0];
    io->d[2] = (double)io->s[0];
    io->s[2] = (float)io->d[0];
}

/* The packed attribute lets the member sit at any byte address, so its loads and stores are
   unaligned accesses. */
struct __attribute__((packed)) Unaligned {
    uint32_t w;
};

void FIXTURE(unaligned_copy)(struct Io* io) {
    /* With offset 3, src covers b[3..6] and dst covers b[17..20]. The last store reaches at most
       b[28..31], inside the 32-byte array. */
    uint32_t offset = (uint32_t)io->w[0] & 7;
    const struct Unaligned* src = (const struct Unaligned*)(io->b + offset);
    struct Unaligned* dst = (struct Unaligned*)(io->b + 16 + ((offset * 3) & 7));
    uint32_t mixed = src->w ^ ((const struct Unaligned*)(io->b + 5))->w;
    dst->w = src->w;
    /* Stored back as bytes, so the result does not depend on the byte order. */
    ((struct Unaligned*)(io->b + 25 + (offset & 3)))->w = mixed;
}

void FIXTURE(byte_lanes)(struct Io* io) {
    int32_t sum = 0;
    for (int i = 0; i < 16; i++) {
        sum = sum * 31 + (int8_t)io->b[i];
        io->b[16 + i] = (uint8_t)(io->b[i] + i);
    }
    for (int i = 0; i < 4; i++) {
        /* The int16_t cast makes the division signed on the halfword's value. */
        io->h[4 + i] = (uint16_t)(io->h[i] * 3 + (int16_t)io->h[i] / 5);
    }
    io->w[0] = sum;
}

/* Dense cases 0 to 7; other selectors, such as the -2..9 make_inputs gives on even seeds, return
   77. */
__attribute__((noinline)) static int32_t pick(int32_t selector, int32_t v) {
    switch (selector) {
    case 0: return v + 1;
    case 1: return v * 5;
    case 2: return v - 9;
    case 3: return v ^ 0x55;
    case 4: return v << 2;
    case 5: return -v;
    case 6: return v / 3;
    case 7: return v | 0x100;
    default: return 77;
    }
}

void FIXTURE(dispatch)(struct Io* io) {
    int32_t total = 0;
    for (int i = 0; i < 4; i++) {
        /* Each call's input depends on the running total, so any wrong case changes every later
           result. */
        total += pick(io->w[i], total + i);
    }
    io->w[4] = total;
}

__attribute__((noinline)) static int32_t leaf(int32_t a, int32_t b) { return a * 2 + b; }

/* Returns leaf's result directly, so the call to leaf is this function's last action. */
__attribute__((noinline)) int32_t FIXTURE(tail)(int32_t a) { return leaf(a, 11); }

void FIXTURE(calls)(struct Io* io) {
    io->w[1] = leaf(io->w[0], 3);
    io->w[2] = FIXTURE(tail)(io->w[0]);
    /* The host side computes v * 3 + 1 with wrapping; translated code reaches the same arithmetic
       through scale_import. */
    io->w[3] = FIXTURE(scale_import)(io->w[0]);
}

typedef int32_t (*unary_fn)(int32_t);

__attribute__((noinline)) int32_t FIXTURE(negate)(int32_t v) { return -v; }

void FIXTURE(indirect_call)(struct Io* io) {
    /* The volatile pointer keeps the call indirect: positive w0 picks negate, any other picks
       tail. */
    unary_fn volatile fn = io->w[0] > 0 ? FIXTURE(negate) : FIXTURE(tail);
    io->w[1] = fn(io->w[0]);
}

void FIXTURE(loops)(struct Io* io) {
    uint32_t hash = 2166136261u;
    /* Runs 0 to 255 iterations, taken from the low byte of w0. */
    for (int i = 0; i < (io->w[0] & 255); i++) {
        hash = (hash ^ (uint32_t)i) * 16777619u;
        if (hash & 1) {
            continue;
        }
        hash += (uint32_t)io->w[1];
    }
    io->w[2] = (int32_t)hash;
}

/* Both functions keep values in callee-saved registers across calls, and the callee saves
 * and restores the caller's: values held outside the register record must reach it before
 * every call and be taken back after. */
__attribute__((noinline)) static uint32_t churn(uint32_t a, uint32_t b) {
    /* Calls leaf three times per call, and churn is called six times per loop_calls. */
    uint32_t x = a;
    for (int i = 0; i < 3; i++) {
        x = (uint32_t)leaf((int32_t)x, (int32_t)(b + (uint32_t)i)) ^ (x >> 3);
    }
    return x + b;
}

void FIXTURE(loop_calls)(struct Io* io) {
    uint32_t acc = (uint32_t)io->w[0];
    /* OR 1 makes the initial step odd. */
    uint32_t step = (uint32_t)io->w[1] | 1;
    for (int i = 0; i < 6; i++) {
        /* Two calls per iteration, the local churn and the import, each needing acc and step to
           survive. */
        acc = churn(acc, step + (uint32_t)i) ^ (uint32_t)FIXTURE(scale_import)((int32_t)acc);
        step = step * 3 + acc;
    }
    io->w[2] = (int32_t)acc;
    io->w[3] = (int32_t)step;
}
