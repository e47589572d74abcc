/*
 * Translates one function into generated code through a Generator. It decodes the stored words and
 * collects branch and jump-table targets as labels. It then walks the instructions in order,
 * emitting labels before each address and passing each instruction to translate_instruction. State
 * carried between instructions includes the current relocation index, whether the previous
 * instruction was a branch-likely whose delay slot must be skipped on fall-through, and whether a
 * register call left a link label pending. The second overload writes C through a CGenerator on
 * the same stream.
 */
#include <N64Tivra/c_generator.hpp>
#include <N64Tivra/jump_tables.hpp>
#include <N64Tivra/translate.hpp>

#include <set>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace N64Tivra {

namespace {

uint32_t byteswap32(uint32_t word) {
    // Reverses the byte order before each word is decoded, so 0x12345678 becomes 0x78563412.
    return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

} // namespace

bool translate_function(const Generator& generator, const SymbolContext& context, size_t func_index,
                        std::ostream& output, StaticFunctionLists* static_funcs, bool tag_reference_relocs) {
    const FunctionInfo& func = context.functions[func_index];
    generator.gen_function_prologue(func.name, func_index);
    if (context.trace_mode) {
        output << "    TRACE_ENTRY()\n";
    }
    // A function marked empty_body produces only the prologue, the optional trace line and the
    // epilogue.
    if (func.empty_body) {
        generator.gen_function_epilogue();
        return true;
    }
    if (auto entry = func.function_hooks.find(function_entry_position); entry != func.function_hooks.end()) {
        fmt::print(output, "    {}\n", entry->second);
    }

    std::vector<mips::Instruction> instructions;
    instructions.reserve(func.words.size());
    std::set<uint32_t> branch_labels;
    for (size_t i = 0; i < func.words.size(); i++) {
        const mips::Instruction& instr =
            instructions.emplace_back(byteswap32(func.words[i]), func.vram + 4 * static_cast<uint32_t>(i));
        if (instr.is_branch() || instr.id() == mips::InstrId::j) {
            branch_labels.insert(instr.target());
        }
    }

    std::vector<JumpTableInfo> jump_tables;
    if (!find_jump_tables(context, func, instructions, jump_tables)) {
        fmt::print(stderr, "Failed to analyze {}\n", func.name);
        output.clear();
        return false;
    }
    std::unordered_set<uint32_t> skipped_loads;
    // Table loads are later translated as address computations, and every table entry becomes a
    // label target.
    for (const JumpTableInfo& table : jump_tables) {
        skipped_loads.insert(table.lw_vram);
        branch_labels.insert(table.entries.begin(), table.entries.end());
    }

    const FunctionTranslation t{generator, context,      func,   func_index,           jump_tables,
                                skipped_loads, instructions, output, tag_reference_relocs, static_funcs};
    const std::vector<RelocInfo>& relocs = context.sections[func.section_index].relocs;
    size_t reloc_index = 0;
    int likely_counter = 0;
    int link_counter = 0;
    bool in_likely_delay_slot = false;
    bool needs_link_branch = false;
    bool is_branch_likely = false;
    auto next_label = branch_labels.begin();
    for (size_t i = 0; i < instructions.size(); i++) {
        uint32_t address = instructions[i].address();
        bool had_link = needs_link_branch;
        is_branch_likely = false;
        if (in_likely_delay_slot) {
            // After a branch-likely, the delay slot was already emitted inside the taken branch.
            // The fall-through path jumps over this copy to skip_N, while labels emitted after the
            // goto still let branches into this address run it.
            generator.gen_goto(fmt::format("skip_{}", likely_counter));
        }
        // The labels are sorted, so one iterator walks forward and emits each label at or below
        // the current address exactly once.
        while (next_label != branch_labels.end() && *next_label <= address) {
            generator.gen_label(fmt::format("L_{:08X}", *next_label));
            ++next_label;
        }
        // Moves to the first relocation at or after this address, or to the last one. This relies
        // on section relocations being sorted by address.
        while (reloc_index + 1 < relocs.size() && relocs[reloc_index].address < address) {
            reloc_index++;
        }
        if (!translate_instruction(t, i, false, had_link, link_counter, reloc_index, needs_link_branch,
                                   is_branch_likely)) {
            fmt::print(stderr, "Error in tivrailing {}, clearing output file\n", func.name);
            output.clear();
            return false;
        }
        if (in_likely_delay_slot) {
            output << "    ";
            generator.gen_label(fmt::format("skip_{}", likely_counter));
            likely_counter++;
        }
        // had_link means the previous instruction was a register call that emitted goto after_N.
        // This instruction, its delay slot, received the label after_N, so the counter moves on to
        // the next pair.
        if (had_link) {
            link_counter++;
        }
        in_likely_delay_slot = is_branch_likely;
    }
    generator.gen_function_epilogue();
    return true;
}

bool translate_function(const SymbolContext& context, size_t func_index, std::ostream& output,
                        StaticFunctionLists* static_funcs, bool tag_reference_relocs) {
    CGenerator generator(output);
    return translate_function(generator, context, func_index, output, static_funcs, tag_reference_relocs);
}

} // namespace N64Tivra
