// The patch image's functions that the game glue names. This build has no patch image
// yet, so the debug print that stands for the game's own print routine prints nothing.
#include "tivra/generated_code.hpp"

TIVRA_FUNC void patch_func_80801B14(uint8_t*, tivra_context*) {}
