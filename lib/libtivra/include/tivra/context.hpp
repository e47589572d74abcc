// Helpers for building and switching register contexts on the host side.
#pragma once

#include "tivra.h"

#include <cstring>

namespace tivra {

// Points the odd floating-point registers at the upper word of the even slot before them
// (FR = 0, 16 double registers) or at the first word of their own slot (FR = 1).
inline void set_float_mode(tivra_context& ctx, bool fr) {
    ctx.f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&ctx) + offsetof(tivra_context, f0) + 4 +
                                            (fr ? 4 : 0));
    ctx.float_mode = fr ? 1 : 0;
}

// A fresh context: everything zero, FR = 0.
inline void reset_context(tivra_context& ctx) {
    std::memset(&ctx, 0, sizeof(ctx));
    set_float_mode(ctx, false);
}

} // namespace tivra
