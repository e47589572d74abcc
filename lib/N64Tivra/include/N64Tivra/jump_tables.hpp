// Detection of the jump tables a function dispatches through with jr.
#pragma once

#include <N64Tivra/generator.hpp>
#include <N64Tivra/mips/instruction.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <cstdint>
#include <vector>

namespace N64Tivra {

// How far an address computation has got in one register or stack word.
struct RegTrack {
    uint32_t lui_value = 0;
    int32_t addiu_offset = 0;
    uint32_t addu_vram = 0;
    uint8_t addend_reg = 0;
    uint32_t got_offset = 0;
    bool has_lui = false;
    bool has_addiu = false;
    bool has_addend = false;
    bool has_got_offset = false;
    uint32_t loaded_lw_vram = 0;
    uint32_t loaded_addu_vram = 0;
    uint32_t loaded_address = 0;
    uint8_t loaded_addend_reg = 0;
    bool has_loaded_address = false;
    bool has_loaded_got_entry = false;
};

bool track_instruction(const mips::Instruction& instr, std::vector<JumpTableInfo>& jump_tables,
                       std::vector<RegTrack>& registers, std::vector<RegTrack>& stack, bool has_got);

bool find_jump_tables(const SymbolContext& context, const FunctionInfo& func,
                      const std::vector<mips::Instruction>& instructions, std::vector<JumpTableInfo>& jump_tables);

} // namespace N64Tivra
