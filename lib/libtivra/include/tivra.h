// The contract between translated MIPS code, the runtime and the natives that stand in
// for console functions: the register context, emulated-memory access and value rules.
// Generated code, hand-written natives and native mod libraries all compile against it.
#ifndef TIVRA_H
#define TIVRA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TIVRA_EXTERN_C extern "C"
#else
#define TIVRA_EXTERN_C
#endif

// Every translated function, patch function and native reachable from translated code.
#define TIVRA_FUNC TIVRA_EXTERN_C

typedef uint64_t gpr;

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

#endif
