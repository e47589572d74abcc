// Functions of the generated game and patch code that the game entry names. The code
// translator's output defines them; the game glue only declares them.
#pragma once

#include "tivra.h"

// The game's entry routine: the first function of the game's first code section.
TIVRA_FUNC void game_entrypoint(uint8_t* rdram, tivra_context* ctx);
// The game's entry address (sign-extended console address).
TIVRA_FUNC int64_t get_entrypoint_address(void);
// The patch's debug print, which stands for the game's own print routine.
TIVRA_FUNC void patch_func_80801B14(uint8_t* rdram, tivra_context* ctx);
