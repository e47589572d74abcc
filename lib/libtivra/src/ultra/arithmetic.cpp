// 64-bit arithmetic of the console compiler's run-time support. x is a0:a1, y is a2:a3.
#include "native_abi.hpp"
#include "tivra/os_natives.hpp"

#include <cmath>
#include <limits>

using namespace tivra::ultra;

namespace {

uint64_t x_of(const tivra_context* ctx) {
    return pair(ctx->r4, ctx->r5);
}

uint64_t y_of(const tivra_context* ctx) {
    return pair(ctx->r6, ctx->r7);
}

uint32_t shift_of(const tivra_context* ctx) {
    return a3(ctx) & 63u;
}

// The console routines left these undefined; the results follow the processor's own 32-bit
// divide: a zero divisor gives all ones (or 1 for a negative signed dividend) and the
// dividend as the remainder, and INT64_MIN / -1 gives INT64_MIN. None raises a host signal.
uint64_t divide_unsigned(uint64_t x, uint64_t y) {
    return y == 0 ? ~uint64_t{0} : x / y;
}

uint64_t remainder_unsigned(uint64_t x, uint64_t y) {
    return y == 0 ? x : x % y;
}

int64_t divide_signed(int64_t x, int64_t y) {
    if (y == 0) {
        return x < 0 ? 1 : -1;
    }
    if (y == -1) {
        return static_cast<int64_t>(0 - static_cast<uint64_t>(x));
    }
    return x / y;
}

} // namespace

TIVRA_FUNC void divide_u64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, divide_unsigned(x_of(ctx), y_of(ctx)));
}

TIVRA_FUNC void divide_s64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, static_cast<uint64_t>(divide_signed(static_cast<int64_t>(x_of(ctx)), static_cast<int64_t>(y_of(ctx)))));
}

TIVRA_FUNC void remainder_u64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, remainder_unsigned(x_of(ctx), y_of(ctx)));
}

TIVRA_FUNC void multiply_64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, x_of(ctx) * y_of(ctx));
}

TIVRA_FUNC void u64_to_double_tivra(uint8_t*, tivra_context* ctx) {
    ctx->f0.d = static_cast<double>(x_of(ctx));
}

TIVRA_FUNC void u64_to_float_tivra(uint8_t*, tivra_context* ctx) {
    ctx->f0.fl = static_cast<float>(x_of(ctx));
}

TIVRA_FUNC void s64_to_float_tivra(uint8_t*, tivra_context* ctx) {
    ctx->f0.fl = static_cast<float>(static_cast<int64_t>(x_of(ctx)));
}

TIVRA_FUNC void shift_right_u64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, x_of(ctx) >> shift_of(ctx));
}

TIVRA_FUNC void shift_left_64_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, x_of(ctx) << shift_of(ctx));
}

TIVRA_FUNC void float_to_s64_tivra(uint8_t*, tivra_context* ctx) {
    // Out-of-range values and NaN saturate instead of leaving the result undefined.
    constexpr float limit = 9223372036854775808.0f;
    const float value = ctx->f12.fl;
    int64_t result;
    if (std::isnan(value) || value >= limit) {
        result = std::numeric_limits<int64_t>::max();
    } else if (value < -limit) {
        result = std::numeric_limits<int64_t>::min();
    } else {
        result = static_cast<int64_t>(value);
    }
    return_u64(ctx, static_cast<uint64_t>(result));
}
