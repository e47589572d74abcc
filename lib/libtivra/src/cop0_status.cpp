// The console's status register as translated code sees it. Only the FR bit has an effect:
// it decides where odd floating-point registers live.
#include "tivra/context.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int64_t cop0_status_read(tivra_context* ctx) {
    return static_cast<int32_t>(ctx->status);
}

extern "C" void cop0_status_write(tivra_context* ctx, gpr value) {
    const uint32_t new_status = static_cast<uint32_t>(value);
    uint32_t changed = ctx->status ^ new_status;
    if ((changed & TIVRA_STATUS_FR) != 0) {
        tivra::set_float_mode(*ctx, (new_status & TIVRA_STATUS_FR) != 0);
        changed &= ~TIVRA_STATUS_FR;
    }
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::exit(1);
    }
    ctx->status = new_status;
}
