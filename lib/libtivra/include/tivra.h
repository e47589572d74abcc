// The contract between translated MIPS code, the runtime and the natives that stand in
// for console functions: the register context, emulated-memory access and value rules.
// Generated code, hand-written natives and native mod libraries all compile against it,
// as C or C++.
#ifndef TIVRA_H
#define TIVRA_H

#include <fenv.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
#define TIVRA_EXTERN_C extern "C"
#define TIVRA_NORETURN [[noreturn]]
#else
#define TIVRA_EXTERN_C
#define TIVRA_NORETURN _Noreturn
#endif

// Every translated function, patch function and native reachable from translated code.
#define TIVRA_FUNC TIVRA_EXTERN_C

// A general register: 64 bits, with 32-bit results always held sign-extended.
typedef uint64_t gpr;

// One floating-point register slot and its views.
typedef union {
    float fl;
    double d;
    uint32_t u32l;
    uint64_t u64;
} fpr;

// Register context of one console thread. Native mod libraries and the load-time
// translator address these fields by offset, so the layout is fixed (544 bytes).
typedef struct {
    gpr r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15,
        r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
    fpr f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15,
        f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
    uint64_t hi, lo;
    // Odd register n is f_odd[(n - 1) * 2]: the upper word of slot n - 1 while FR is 0,
    // the first word of slot n while FR is 1.
    uint32_t* f_odd;
    uint32_t status;
    uint8_t float_mode;
} tivra_context;

typedef void tivra_func_t(uint8_t* rdram, tivra_context* ctx);

#ifdef __cplusplus
static_assert(offsetof(tivra_context, f0) == 0x100, "tivra_context layout");
static_assert(offsetof(tivra_context, hi) == 0x200, "tivra_context layout");
static_assert(offsetof(tivra_context, f_odd) == 0x210, "tivra_context layout");
static_assert(offsetof(tivra_context, status) == 0x218, "tivra_context layout");
static_assert(offsetof(tivra_context, float_mode) == 0x21C, "tivra_context layout");
static_assert(sizeof(tivra_context) == 544, "tivra_context layout");
#endif

// Status register bit that selects 32 floating-point registers (FR = 1) over 16 pairs.
#define TIVRA_STATUS_FR 0x04000000u

// Casts. SIGNED is used for signed comparisons of 64-bit register values.
#define S32(val) ((int32_t)(val))
#define U32(val) ((uint32_t)(val))
#define S64(val) ((int64_t)(val))
#define U64(val) ((uint64_t)(val))
#define SIGNED(val) ((int64_t)(val))

// 32-bit arithmetic on the low words, the result sign-extended into the register.
#define ADD32(a, b) ((gpr)(int32_t)((uint32_t)(a) + (uint32_t)(b)))
#define SUB32(a, b) ((gpr)(int32_t)((uint32_t)(a) - (uint32_t)(b)))

// Emulated memory. A console address A (sign-extended) lies at rdram + A + 0x80000000,
// modulo 2^64: console 0x80000000 is offset 0. RAM is kept as 32-bit words in host byte
// order, so bytes sit at A XOR 3 and halfwords at A XOR 2 within their word.
#define TIVRA_OFFSET(addr) ((uint64_t)(addr) + UINT64_C(0x80000000))
#define TIVRA_EA(offset, base) ((uint64_t)(base) + (uint64_t)(int64_t)(offset))

#define MEM_W(offset, base) (*(int32_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base))))
#define MEM_H(offset, base) (*(int16_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base) ^ 2)))
#define MEM_B(offset, base) (*(int8_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base) ^ 3)))
#define MEM_WU(offset, base) (*(uint32_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base))))
#define MEM_HU(offset, base) (*(uint16_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base) ^ 2)))
#define MEM_BU(offset, base) (*(uint8_t*)(rdram + TIVRA_OFFSET(TIVRA_EA(offset, base) ^ 3)))

// Doublewords: the more significant word at A, the less significant at A + 4.
#define SD(val, offset, base)                                                                  \
    do {                                                                                       \
        const uint64_t tivra_sd_value_ = (uint64_t)(val);                                      \
        MEM_WU((offset), (base)) = (uint32_t)(tivra_sd_value_ >> 32);                          \
        MEM_WU((int64_t)(offset) + 4, (base)) = (uint32_t)tivra_sd_value_;                     \
    } while (0)
#define LD(offset, base) (((uint64_t)MEM_WU((offset), (base)) << 32) | (uint64_t)MEM_WU((int64_t)(offset) + 4, (base)))

static inline uint32_t* tivra_word_at(uint8_t* rdram, uint64_t address) {
    return (uint32_t*)(rdram + TIVRA_OFFSET(address & ~(uint64_t)3));
}

static inline uint64_t tivra_read_dword(uint8_t* rdram, uint64_t address) {
    return ((uint64_t)*tivra_word_at(rdram, address) << 32) | *tivra_word_at(rdram, address + 4);
}

static inline void tivra_write_dword(uint8_t* rdram, uint64_t address, uint64_t value) {
    *tivra_word_at(rdram, address) = (uint32_t)(value >> 32);
    *tivra_word_at(rdram, address + 4) = (uint32_t)value;
}

// Unaligned word and doubleword access by the console's big-endian rules, on the aligned
// word (doubleword) that holds A = base + offset. Load results are sign-extended.
static inline gpr do_lwl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    const uint32_t word = *tivra_word_at(rdram, address);
    const unsigned shift = (unsigned)(address & 3) * 8;
    return (gpr)(int32_t)((word << shift) | ((uint32_t)value & ~(UINT32_C(0xFFFFFFFF) << shift)));
}

static inline gpr do_lwr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    const uint32_t word = *tivra_word_at(rdram, address);
    const unsigned shift = (3 - (unsigned)(address & 3)) * 8;
    return (gpr)(int32_t)((word >> shift) | ((uint32_t)value & ~(UINT32_C(0xFFFFFFFF) >> shift)));
}

static inline void do_swl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    uint32_t* word = tivra_word_at(rdram, address);
    const unsigned shift = (unsigned)(address & 3) * 8;
    *word = (*word & ~(UINT32_C(0xFFFFFFFF) >> shift)) | ((uint32_t)value >> shift);
}

static inline void do_swr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    uint32_t* word = tivra_word_at(rdram, address);
    const unsigned shift = (3 - (unsigned)(address & 3)) * 8;
    *word = (*word & ~(UINT32_C(0xFFFFFFFF) << shift)) | ((uint32_t)value << shift);
}

static inline gpr do_ldl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    const uint64_t dword = tivra_read_dword(rdram, address & ~(uint64_t)7);
    const unsigned shift = (unsigned)(address & 7) * 8;
    return (dword << shift) | (value & ~(UINT64_MAX << shift));
}

static inline gpr do_ldr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base);
    const uint64_t dword = tivra_read_dword(rdram, address & ~(uint64_t)7);
    const unsigned shift = (7 - (unsigned)(address & 7)) * 8;
    return (dword >> shift) | (value & ~(UINT64_MAX >> shift));
}

static inline void do_sdl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base) & ~(uint64_t)7;
    const unsigned shift = (unsigned)(TIVRA_EA(offset, base) & 7) * 8;
    const uint64_t dword = tivra_read_dword(rdram, address);
    tivra_write_dword(rdram, address, (dword & ~(UINT64_MAX >> shift)) | (value >> shift));
}

static inline void do_sdr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = TIVRA_EA(offset, base) & ~(uint64_t)7;
    const unsigned shift = (7 - (unsigned)(TIVRA_EA(offset, base) & 7)) * 8;
    const uint64_t dword = tivra_read_dword(rdram, address);
    tivra_write_dword(rdram, address, (dword & ~(UINT64_MAX << shift)) | (value << shift));
}

// 32-bit divide by the console's rules, for natives and for generated code that wants the
// zero-divisor rule without a host fault: lo = quotient, hi = remainder, both sign-extended.
// A zero divisor gives hi = dividend and lo = -1 (unsigned, or a dividend >= 0) or 1.
static inline void DIV(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    const int64_t dividend = (int32_t)a;
    const int64_t divisor = (int32_t)b;
    if (divisor == 0) {
        *lo = (gpr)(int64_t)(dividend >= 0 ? -1 : 1);
        *hi = (gpr)dividend;
        return;
    }
    *lo = (gpr)(int64_t)(int32_t)(dividend / divisor);
    *hi = (gpr)(int64_t)(int32_t)(dividend % divisor);
}

static inline void DIVU(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    const uint32_t dividend = (uint32_t)a;
    const uint32_t divisor = (uint32_t)b;
    if (divisor == 0) {
        *lo = UINT64_MAX;
        *hi = (gpr)(int64_t)(int32_t)dividend;
        return;
    }
    *lo = (gpr)(int64_t)(int32_t)(dividend / divisor);
    *hi = (gpr)(int64_t)(int32_t)(dividend % divisor);
}

// 64-bit multiply: lo = low 64 bits of the 128-bit product, hi = high 64 bits.
__extension__ typedef __int128 tivra_int128;
__extension__ typedef unsigned __int128 tivra_uint128;

static inline void DMULT(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    const tivra_int128 product = (tivra_int128)(int64_t)a * (tivra_int128)(int64_t)b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)((tivra_uint128)product >> 64);
}

static inline void DMULTU(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    const tivra_uint128 product = (tivra_uint128)a * (tivra_uint128)b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)(product >> 64);
}

// 64-bit divide: lo = quotient, hi = remainder. Never faults the host: a zero divisor
// follows the 32-bit rule (hi = dividend, lo = -1 or 1), and INT64_MIN / -1 gives
// lo = INT64_MIN, hi = 0 as the 32-bit divide does for its own minimum.
static inline void DDIV(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    const int64_t dividend = (int64_t)a;
    const int64_t divisor = (int64_t)b;
    if (divisor == 0) {
        *lo = (uint64_t)(dividend >= 0 ? INT64_C(-1) : INT64_C(1));
        *hi = (uint64_t)dividend;
    } else if (dividend == INT64_MIN && divisor == -1) {
        *lo = (uint64_t)INT64_MIN;
        *hi = 0;
    } else {
        *lo = (uint64_t)(dividend / divisor);
        *hi = (uint64_t)(dividend % divisor);
    }
}

static inline void DDIVU(gpr a, gpr b, uint64_t* lo, uint64_t* hi) {
    if (b == 0) {
        *lo = UINT64_MAX;
        *hi = a;
        return;
    }
    *lo = a / b;
    *hi = a % b;
}

// Floating-point arithmetic: plain host arithmetic in the thread's current rounding mode.
#define MUL_S(a, b) ((a) * (b))
#define DIV_S(a, b) ((a) / (b))
#define MUL_D(a, b) ((a) * (b))
#define DIV_D(a, b) ((a) / (b))

// Float-to-integer conversions. A NaN or a value whose integral result does not fit the
// target gives the integer minimum (INT32_MIN, INT64_MIN), the value x86 conversions
// produce; casting such a value in C would be undefined.
static inline int32_t tivra_to_s32(double integral) {
    return integral >= -2147483648.0 && integral < 2147483648.0 ? (int32_t)integral : INT32_MIN;
}

static inline int64_t tivra_to_s64(double integral) {
    return integral >= -9223372036854775808.0 && integral < 9223372036854775808.0 ? (int64_t)integral
                                                                                   : INT64_MIN;
}

// trunc.*: toward zero.
#define TRUNC_W_S(val) tivra_to_s32(truncf(val))
#define TRUNC_W_D(val) tivra_to_s32(trunc(val))
#define TRUNC_L_S(val) tivra_to_s64(truncf(val))
#define TRUNC_L_D(val) tivra_to_s64(trunc(val))
// cvt.w/l.*: in the current rounding mode (the lrint family's rule).
#define CVT_W_S(val) tivra_to_s32(rintf(val))
#define CVT_W_D(val) tivra_to_s32(rint(val))
#define CVT_L_S(val) tivra_to_s64(rintf(val))
#define CVT_L_D(val) tivra_to_s64(rint(val))
// round.*: to nearest with halves to even, whatever the mode, as the processor rounds.
// A single widens to double exactly, so one form serves both.
static inline double tivra_round_even(double value) {
    if (fabs(value - trunc(value)) == 0.5) {
        return 2.0 * round(value * 0.5);
    }
    return round(value);
}
#define ROUND_W_S(val) tivra_to_s32(tivra_round_even((double)(val)))
#define ROUND_W_D(val) tivra_to_s32(tivra_round_even(val))
#define ROUND_L_S(val) tivra_to_s64(tivra_round_even((double)(val)))
#define ROUND_L_D(val) tivra_to_s64(tivra_round_even(val))
// ceil.* and floor.*.
#define CEIL_W_S(val) tivra_to_s32(ceilf(val))
#define CEIL_W_D(val) tivra_to_s32(ceil(val))
#define CEIL_L_S(val) tivra_to_s64(ceilf(val))
#define CEIL_L_D(val) tivra_to_s64(ceil(val))
#define FLOOR_W_S(val) tivra_to_s32(floorf(val))
#define FLOOR_W_D(val) tivra_to_s32(floor(val))
#define FLOOR_L_S(val) tivra_to_s64(floorf(val))
#define FLOOR_L_D(val) tivra_to_s64(floor(val))
// cvt.s/d.* from integers and between precisions: in the current rounding mode.
#define CVT_S_W(val) ((float)(int32_t)(val))
#define CVT_D_W(val) ((double)(int32_t)(val))
#define CVT_S_L(val) ((float)(int64_t)(val))
#define CVT_D_L(val) ((double)(int64_t)(val))
#define CVT_D_S(val) ((double)(val))
#define CVT_S_D(val) ((float)(val))

// The floating-point implementation register (control register 0): the VR4300's
// implementation number 0x0A, revision 0.
#define TIVRA_COP1_IMPLEMENTATION 0x00000A00u

// Coprocessor-0 registers other than Status. Nothing here takes exceptions or maps pages,
// so those registers read 0; Count runs at half the processor clock (46.875 MHz) from the
// host's monotonic clock; PRId and Config read the VR4300's values.
static inline gpr cop0_register_read(uint32_t reg) {
    switch (reg) {
    case 9: {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ns = (uint64_t)now.tv_sec * UINT64_C(1000000000) + (uint64_t)now.tv_nsec;
        return (gpr)(int64_t)(int32_t)(uint32_t)(ns * 3 / 64);
    }
    case 15:
        return 0x00000B22u;
    case 16:
        return (gpr)(int64_t)(int32_t)UINT32_C(0x7006E463);
    default:
        return 0;
    }
}

// Floating-point control word: only its rounding-mode field (bits 0-1) exists. The mode is
// the host thread's own. Cause and flag bits always read 0.
static inline int get_cop1_cs(void) {
    switch (fegetround()) {
    case FE_TOWARDZERO:
        return 1;
    case FE_UPWARD:
        return 2;
    case FE_DOWNWARD:
        return 3;
    default:
        return 0;
    }
}

static inline void set_cop1_cs(gpr value) {
    static const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    fesetround(host_modes[value & 3]);
}

// Checking and tracing hooks: empty in this system.
#define CHECK_FR(ctx, reg) ((void)0)
#define NAN_CHECK(val) ((void)0)
#define TRACE_RETURN()

// Runtime entry points. Also handed to native mod libraries under these names.
// The native function for a console address (low 32 bits); ends the program on a miss.
TIVRA_EXTERN_C tivra_func_t* get_function(int32_t vram);
// The status register, sign-extended.
TIVRA_EXTERN_C int64_t cop0_status_read(tivra_context* ctx);
// Writes the status register; only FR may change, any other change ends the program.
TIVRA_EXTERN_C void cop0_status_write(tivra_context* ctx, gpr value);
// A jump-table index without a case: prints and exits with status 1.
TIVRA_EXTERN_C TIVRA_NORETURN void switch_error(const char* func, uint32_t vram, uint32_t jtbl);
// A break instruction: prints and exits with status 1.
TIVRA_EXTERN_C TIVRA_NORETURN void do_break(uint32_t vram);
// Current load address of each base code section, by section index.
#ifdef __cplusplus
extern "C" {
#endif
extern int32_t* section_addresses;
#ifdef __cplusplus
}
#endif

#define LOOKUP_FUNC(val) get_function((int32_t)(val))

#endif
