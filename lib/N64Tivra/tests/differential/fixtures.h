/* The functions run through every translation path and natively as the oracle. Each
 * takes one record of inputs and outputs whose layout is the same on both machines.
 * Built for the host with FIXTURE(name) = host_##name, for MIPS with the plain name. */
#ifndef DIFFERENTIAL_FIXTURES_H
#define DIFFERENTIAL_FIXTURES_H

#include <stdint.h>

#ifndef FIXTURE
#define FIXTURE(name) name
#endif

struct Io {
    int64_t l[8];
    double d[8];
    float s[8];
    int32_t w[8];
    uint16_t h[8];
    uint8_t b[32];
};

/* Provided by the host through the import slot: v = v * 3 + 1. */
int32_t FIXTURE(scale_import)(int32_t v);

#define FIXTURE_LIST(X) \
    X(int_arith)        \
    X(shifts)           \
    X(wide_arith)       \
    X(float_arith)      \
    X(double_arith)     \
    X(conversions)      \
    X(unaligned_copy)   \
    X(byte_lanes)       \
    X(dispatch)         \
    X(calls)            \
    X(indirect_call)    \
    X(loops)            \
    X(loop_calls)

#define DECLARE_FIXTURE(name) void FIXTURE(name)(struct Io* io);
FIXTURE_LIST(DECLARE_FIXTURE)
#undef DECLARE_FIXTURE

#endif
