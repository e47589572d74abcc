// Console routines that this program serves with a fixed result.
#include "native_abi.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

#define TIVRA_OS_NOOP(address) \
    TIVRA_FUNC void os_noop_##address(uint8_t*, tivra_context*) {}
#define TIVRA_OS_RETURN(name, value) \
    TIVRA_FUNC void name(uint8_t*, tivra_context* ctx) { return_s32(ctx, value); }

namespace tivra {

TIVRA_OS_NOOP(802D4560)
TIVRA_OS_NOOP(802D4EA0)
TIVRA_OS_NOOP(802D6740)
TIVRA_OS_NOOP(802DB730)
TIVRA_OS_NOOP(802D6710)
TIVRA_OS_NOOP(802D7660)
TIVRA_OS_NOOP(802DC330)
TIVRA_OS_NOOP(802DC350)
TIVRA_OS_NOOP(802DAE1C)
TIVRA_OS_NOOP(802DAFC0)
TIVRA_OS_NOOP(802DA610)
TIVRA_OS_NOOP(802E2660)
// The OS initialisation: the emulation needs none.
TIVRA_OS_NOOP(802D4020)

TIVRA_OS_RETURN(os_return_zero_802DB9B0, 0)
TIVRA_OS_RETURN(os_return_zero_802DAC80, 0)
TIVRA_OS_RETURN(os_return_one_80202730, 1)
TIVRA_OS_RETURN(os_return_one_80203510, 1)
TIVRA_OS_RETURN(os_return_one_80203CC0, 1)
TIVRA_OS_RETURN(os_return_one_802053F0, 1)
TIVRA_OS_RETURN(os_return_one_80204550, 1)
TIVRA_OS_RETURN(os_return_one_8020480C, 1)

// Stores 0 into the words at a1 and a2, then answers 1.
TIVRA_FUNC void os_return_one_clearing_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::store_word(rdram, a1(ctx), 0);
    sorvane::store_word(rdram, a2(ctx), 0);
    return_s32(ctx, 1);
}

} // namespace tivra
