// Translation of mod functions into generator operations: whole functions, single
// instructions and the calls among them.
#pragma once

#include <N64Tivra/generator.hpp>
#include <N64Tivra/mips/instruction.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace N64Tivra {

// Per section, the addresses that calls reached where no function starts.
using StaticFunctionLists = std::vector<std::vector<uint32_t>>;

enum class CallTargetResult {
    NotFound,
    Found,
    StaticInSection,
    UseLookup,
};

CallTargetResult resolve_call_target(const SymbolContext& context, uint16_t preferred_section, uint32_t target,
                                     size_t& func_index_out);

// The relocation that applies to one instruction, as the translation resolved it.
struct ResolvedReloc {
    bool present = false;
    bool reference = false; // the record targets a base-game section, an import or an event
    uint16_t section = 0;
    uint32_t target_offset = 0;
    uint8_t type = 0;
    std::optional<size_t> reference_symbol;
};

// What stays the same for every instruction of one function translation.
struct FunctionTranslation {
    const Generator& generator;
    const SymbolContext& context;
    const FunctionInfo& func;
    size_t func_index;
    const std::vector<JumpTableInfo>& jump_tables;
    const std::unordered_set<uint32_t>& skipped_loads;
    const std::vector<mips::Instruction>& instructions;
    std::ostream& output;
    bool tag_reference_relocs;
    StaticFunctionLists* static_funcs; // may be null
};

// The state of one instruction's translation that the call step reads and writes.
struct InstructionStep {
    const FunctionTranslation& t;
    size_t index;
    int link_index;
    size_t reloc_index;
    ResolvedReloc reloc;
    bool& needs_link_branch;
};

bool translate_instruction(const FunctionTranslation& t, size_t instr_index, bool indent, bool emit_link_label,
                           int link_index, size_t reloc_index, bool& needs_link_branch, bool& is_branch_likely);

// Translates the delay slot after the step's instruction; succeeds at once when there is none.
bool translate_delay_slot(const InstructionStep& step, bool indent);

// Writes the goto to the next "after_" label when the instruction called and returns.
void link_step(const InstructionStep& step);

bool generate_call(const InstructionStep& step, uint32_t target, bool tail_call, bool indent);

bool translate_function(const Generator& generator, const SymbolContext& context, size_t func_index,
                        std::ostream& output, StaticFunctionLists* static_funcs, bool tag_reference_relocs);

// The C text form: a CGenerator on the output stream.
bool translate_function(const SymbolContext& context, size_t func_index, std::ostream& output,
                        StaticFunctionLists* static_funcs, bool tag_reference_relocs);

} // namespace N64Tivra
