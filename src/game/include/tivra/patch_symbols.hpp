// The manual patch symbols: the fixed console addresses from 0x8F000000 on through which
// the patch code calls natives. Each record binds exactly its own address.
#pragma once

#include "tivra/overlays.hpp"

#include <array>

namespace tivra {

// Targets that live in generated code and the mod UI rather than in the natives.
struct PatchSymbolTargets {
    tivra_func_t* game_802DB7B0;
    tivra_func_t* game_802DDD40;
    tivra_func_t* game_802DDD6C;
    tivra_func_t* game_802D6320;
    tivra_func_t* game_802D68F0;
    tivra_func_t* game_802E2340;
    tivra_func_t* mod_ui_callback_pump;
};

inline constexpr std::size_t manual_patch_symbol_count = 67;

// The 67 records followed by the record with a null native that ends the list.
std::array<overlays::ManualPatchSymbol, manual_patch_symbol_count + 1>
make_manual_patch_symbols(const PatchSymbolTargets& targets);

} // namespace tivra
