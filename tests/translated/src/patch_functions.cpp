#include "stand_in.hpp"

// The port's replacement of game function 0x80222800 (which returned 7): returns 700.
TIVRA_FUNC void patch_80801000(uint8_t* rdram, tivra_context* ctx) {
    uint64_t hi = 0, lo = 0, result = 0;
    int c1cs = 0;
    ctx->r2 = ADD32(0, 0X2BC);
    return;
;}
