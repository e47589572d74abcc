/*
 * Turns one decoded MIPS instruction into generated code: a comment with its disassembly, then the
 * operation. treat handles jumps, calls, coprocessor access and other special cases first; the
 * operation tables then cover arithmetic, branches, stores and traps. Beforehand, resolve_reloc
 * finds the relocation at the instruction's address and folds it into the operand fields, and
 * jump-table loads and linked loads are mapped to other identifiers. Branches and jumps translate
 * their delay slot by calling translate_instruction again for the next index, so the slot appears
 * inside the branch as well as in its normal place in the main walk.
 */
#include <N64Tivra/operation_tables.hpp>
#include <N64Tivra/translate.hpp>

#include <tivra.h>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace N64Tivra {

namespace {

using enum mips::InstrId;
using mips::InstrId;

bool is_reference_table(uint16_t section) { return section == section_import || section == section_event; }

// A BSS section listed in bss_section_to_section is addressed through the section it maps to; any
// other section passes through unchanged.
uint16_t remap_section(const SymbolContext& context, uint16_t section) {
    auto found = context.bss_section_to_section.find(section);
    return found == context.bss_section_to_section.end() ? section : found->second;
}

ResolvedReloc resolve_reloc(const SymbolContext& context, const FunctionInfo& func, size_t reloc_index,
                            uint32_t address) {
    ResolvedReloc out;
    const std::vector<RelocInfo>& relocs = context.sections[func.section_index].relocs;
    // Only a relocation whose address equals this instruction's address counts; otherwise present
    // stays false.
    if (relocs.empty() || reloc_index >= relocs.size() || relocs[reloc_index].address != address) {
        return out;
    }
    const RelocInfo& r = relocs[reloc_index];
    out.present = true;
    out.reference = r.reference;
    if (r.reference) {
        out.target_offset = r.target_offset;
        out.type = r.type;
        // Types 4, 5 and 6 against a reference keep the symbol index. The check below drops it
        // again for types 5 and 6 whose target is neither an import nor an event, when
        // all_reloc_sections is off and the target section is not relocatable.
        if (r.type == 4 || r.type == 5 || r.type == 6) {
            out.reference_symbol = r.symbol_index;
            bool relocatable_target = r.target_section != section_absolute &&
                                      r.target_section < context.reference_sections.size() &&
                                      context.reference_sections[r.target_section].relocatable;
            // Without base relocations the mod's linker already placed fixed base-game
            // addresses in the immediate, which then stands as it is.
            if (!is_reference_table(r.target_section) && !context.all_reloc_sections && !relocatable_target &&
                (r.type == 5 || r.type == 6)) {
                out.reference_symbol.reset();
                out.type = 0;
            }
        }
        out.section = remap_section(context, r.target_section);
    } else if (r.target_section == section_absolute) {
        out.section = section_absolute;
    } else if (r.target_section >= context.sections.size() || !context.sections[r.target_section].relocatable) {
        out.section = r.target_section;
    } else {
        out.target_offset = r.target_offset;
        out.type = r.type;
        out.section = remap_section(context, r.target_section);
    }
    return out;
}

// Treats the kinds from FdFloat through FtDoubleword as consecutive fd, fs, ft triples. For
// example, FdFloat + 4 gives remainder 1 and so fs. Any other kind names no float register.
std::optional<uint32_t> fpr_of(OperandKind kind, const InstrFields& f) {
    auto value = static_cast<uint32_t>(kind);
    if (value < static_cast<uint32_t>(OperandKind::FdFloat) || value > static_cast<uint32_t>(OperandKind::FtDoubleword)) {
        return std::nullopt;
    }
    switch ((value - static_cast<uint32_t>(OperandKind::FdFloat)) % 3) {
    case 0: return f.fd;
    case 1: return f.fs;
    default: return f.ft;
    }
}

void check_fr(const Generator& g, const InstrFields& f, std::initializer_list<OperandKind> kinds) {
    for (OperandKind kind : kinds) {
        if (auto fpr = fpr_of(kind, f)) {
            g.gen_check_fr(*fpr);
        }
    }
}

void check_nan(const Generator& g, const InstrFields& f, std::initializer_list<OperandKind> kinds) {
    for (OperandKind kind : kinds) {
        auto value = static_cast<uint32_t>(kind);
        // Only kinds up to FtDouble get NaN checks. They lie inside fpr_of's range, so the
        // dereference always has a value. Kinds from FdDouble on are checked as doubles.
        if (value >= static_cast<uint32_t>(OperandKind::FdFloat) && value <= static_cast<uint32_t>(OperandKind::FtDouble)) {
            g.gen_check_nan(*fpr_of(kind, f), value >= static_cast<uint32_t>(OperandKind::FdDouble));
        }
    }
}

// The indentation and the register-mode and NaN checks a data-flow row asks for.
void emit_checks(const FunctionTranslation& t, const InstrFields& f, bool fr, std::initializer_list<OperandKind> fr_kinds,
                 bool nan, std::initializer_list<OperandKind> nan_kinds) {
    t.output << "    ";
    if (fr) {
        check_fr(t.generator, f, fr_kinds);
    }
    if (nan) {
        check_nan(t.generator, f, nan_kinds);
        // The NaN checks end a line, so the operation starts on a new indented one.
        t.output << "\n" << "    ";
    }
}

bool outside_function(const FunctionInfo& func, uint32_t target) {
    // The range is half-open: the word just after the last instruction already counts as outside.
    return target < func.vram || target >= func.vram + 4 * static_cast<uint32_t>(func.words.size());
}

std::string branch_label(uint32_t target) { return fmt::format("L_{:08X}", target); }

// The member pointer picks which address of a table to match, such as jr_vram for the dispatch or
// addu_vram for the addend. The first match wins.
const JumpTableInfo* table_at(const std::vector<JumpTableInfo>& tables, uint32_t JumpTableInfo::*field,
                              uint32_t address) {
    for (const JumpTableInfo& table : tables) {
        if (table.*field == address) {
            return &table;
        }
    }
    return nullptr;
}

// A conditional branch that does not link: its delay slot, then the goto; a branch out
// of the function to another function is a tail call.
bool branch_step(const InstructionStep& step, uint32_t target) {
    const FunctionTranslation& t = step.t;
    if (outside_function(t.func, target)) {
        // A known function start outside the body is a tail call: the call, then a return from
        // this function. An unknown target only warns and falls through to a local goto.
        if (t.context.functions_by_vram.contains(target)) {
            fmt::print("Tail call in {} to 0x{:08X}\n", t.func.name, target);
            if (!generate_call(step, target, true, true)) {
                return false;
            }
            t.output << "    ";
            t.generator.gen_return(t.context, t.func_index);
            return true;
        }
        fmt::print(stderr, "[Warn] Function {} is branching outside of the function (to 0x{:08X})\n", t.func.name,
                   target);
    }
    if (!translate_delay_slot(step, true)) {
        return false;
    }
    t.output << "    " << "    ";
    t.generator.gen_goto(branch_label(target));
    return true;
}

// rt = a 16-bit constant, as ori rt, $zero, value.
void set_constant(const Generator& g, uint32_t rt, uint16_t value) {
    // Reuses the ori row of binary_op_table with rs set to 0.
    g.gen_binary_op(binary_op_table.at(ori),
                    InstrFields{.rs = 0, .rt = rt, .imm16 = static_cast<int16_t>(value)});
}

// The instruction's own treatment; sets handled when it covered the instruction.
bool treat(const InstructionStep& step, const mips::Instruction& instr, InstrId id, bool& handled) {
    const FunctionTranslation& t = step.t;
    const Generator& g = t.generator;
    std::ostream& out = t.output;
    uint32_t address = instr.address();
    handled = true;
    switch (id) {
    case j:
    case b: {
        uint32_t target = instr.target();
        // A jump to its own address becomes a pause, and its delay slot is not translated.
        if (target == address) {
            out << "    ";
            g.gen_pause_self();
            return true;
        }
        if (outside_function(t.func, target)) {
            // Where every call goes through the lookup, so does a tail jump to any address.
            if (!t.context.functions_by_vram.contains(target) && !t.context.use_lookup_for_all_function_calls) {
                fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", t.func.name, address, target);
                return false;
            }
            fmt::print("[Info] Tail call in {} to 0x{:08X}\n", t.func.name, target);
            if (!generate_call(step, target, true, false)) {
                return false;
            }
            out << "    ";
            g.gen_return(t.context, t.func_index);
            return true;
        }
        // A jump inside the function runs its delay slot first, then jumps to the label the main
        // walk emitted for the target.
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        out << "    ";
        g.gen_goto(branch_label(target));
        return true;
    }
    case jal: return generate_call(step, instr.target(), false, false);
    case jr: {
        // jr through register 31 is a return, emitted after its delay slot.
        if (instr.rs() == 31) {
            if (!translate_delay_slot(step, false)) {
                return false;
            }
            out << "    ";
            g.gen_return(t.context, t.func_index);
            return true;
        }
        if (const JumpTableInfo* table = table_at(t.jump_tables, &JumpTableInfo::jr_vram, address)) {
            if (!translate_delay_slot(step, false)) {
                return false;
            }
            out << "    ";
            g.gen_switch_open(t.context, *table, instr.rs());
            // Emits one case per table entry, numbered by entry position, followed by the error
            // case.
            for (size_t entry = 0; entry < table->entries.size(); entry++) {
                out << "    " << "    ";
                g.gen_switch_case(static_cast<uint32_t>(entry), branch_label(table->entries[entry]));
            }
            out << "    " << "    ";
            g.gen_switch_error(address, table->vram);
            out << "    ";
            g.gen_switch_close();
            return true;
        }
        fmt::print("[Info] Indirect tail call in {}\n", t.func.name);
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        out << "    ";
        g.gen_call_by_register(instr.rs());
        // needs_link_branch was reset at the top of translate_instruction and only jalr sets it,
        // so no goto is emitted here.
        link_step(step);
        out << "    ";
        g.gen_return(t.context, t.func_index);
        return true;
    }
    case jalr:
        // Only register 31 is accepted as the link register.
        if (instr.rd() != 31) {
            fmt::print(stderr, "Invalid return address reg for jalr: f{}\n", instr.rd());
            return false;
        }
        // The flag is written through the step to the caller. The main walk then labels the delay
        // slot's normal copy with after_N, and the goto from link_step jumps past that copy after
        // the call.
        step.needs_link_branch = true;
        if (!translate_delay_slot(step, false)) {
            return false;
        }
        out << "    ";
        g.gen_call_by_register(instr.rs());
        link_step(step);
        return true;
    case syscall:
        out << "    ";
        g.gen_syscall(address);
        out << "    ";
        // The system call ends the function, so a return follows it.
        g.gen_return(t.context, t.func_index);
        return true;
    case break_:
        out << "    ";
        g.gen_break(address);
        return true;
    // No caches or other processors here: cache maintenance and ordering do nothing.
    case nop:
    case sync:
    case cache: out << "\n"; return true;
    case mfc0:
    case dmfc0:
        out << "    ";
        // Status register 12 has its own read. Any other register is read only when the
        // destination is not register 0.
        if (instr.cop0_register() == 12) {
            g.gen_cop0_status_read(instr.rt());
        } else if (instr.rt() != 0) {
            g.gen_cop0_read(instr.rt(), instr.cop0_register());
        }
        return true;
    case mtc0:
        if (instr.cop0_register() != 12) {
            fmt::print(stderr, "Unhandled cop0 register in mtc0: {}\n", instr.cop0_register());
            return false;
        }
        out << "    ";
        g.gen_cop0_status_write(instr.rt());
        return true;
    case cfc1:
        // Control register 0 reads as the constant TIVRA_COP1_IMPLEMENTATION. Every other cfc1
        // falls through to the check shared with ctc1, which accepts only register 31.
        if (instr.cop1_control_register() == 0) {
            out << "    ";
            set_constant(g, instr.rt(), TIVRA_COP1_IMPLEMENTATION);
            return true;
        }
        [[fallthrough]];
    case ctc1:
        if (instr.cop1_control_register() != 31) {
            fmt::print(stderr, "Invalid FP control register for {}: {}\n", id == cfc1 ? "cfc1" : "ctc1",
                       instr.cop1_control_register());
            return false;
        }
        out << "    ";
        id == cfc1 ? g.gen_cop1_cs_read(instr.rt()) : g.gen_cop1_cs_write(instr.rt());
        return true;
    case div:
    case divu:
    case ddiv:
    case ddivu:
    case mult:
    case multu:
    case dmult:
    case dmultu:
        out << "    ";
        g.gen_muldiv(id, instr.rs(), instr.rt());
        return true;
    case add:
    case addu:
        // For the addition that forms a jump-table address, the addend is emitted before the
        // ordinary addition.
        if (const JumpTableInfo* table = table_at(t.jump_tables, &JumpTableInfo::addu_vram, address)) {
            out << "    ";
            g.gen_jump_table_addend(*table, table->addend_reg);
        }
        handled = false; // the binary table emits the addition itself
        return true;
    // Anything else is left to the operation tables.
    default: handled = false; return true;
    }
}

// Emits the row found for the identifier, if any; sets handled when one was.
bool emit_table_row(const InstructionStep& step, const mips::Instruction& instr, InstrId id, const InstrFields& f,
                    bool& handled, bool& is_branch_likely) {
    const FunctionTranslation& t = step.t;
    const Generator& g = t.generator;
    std::ostream& out = t.output;
    // Tables are tried in the order binary, unary, branch, store, trap, and the first one holding
    // the identifier emits it. If none does, handled stays false and the caller reports the
    // instruction.
    if (auto found = binary_op_table.find(id); found != binary_op_table.end()) {
        const BinaryOpEntry& row = found->second;
        handled = true;
        const auto& [first, second] = row.operands.operands;
        // Register-mode checks cover the output and both inputs; NaN checks cover only the inputs.
        emit_checks(t, f, row.check_fr, {row.output, first, second}, row.check_nan, {first, second});
        g.gen_binary_op(row, f);
        return true;
    }
    if (auto found = unary_op_table.find(id); found != unary_op_table.end()) {
        const UnaryOpEntry& row = found->second;
        handled = true;
        emit_checks(t, f, row.check_fr, {row.output, row.input}, row.check_nan, {row.input});
        g.gen_unary_op(row, f);
        return true;
    }
    if (auto found = branch_op_table.find(id); found != branch_op_table.end()) {
        const BranchOpEntry& row = found->second;
        handled = true;
        out << "    ";
        g.gen_branch_open(row, f);
        out << "    ";
        // A linking branch emits the call inside the condition. Other branches go through
        // branch_step, which emits the delay slot and the goto.
        bool ok = row.link ? generate_call(step, instr.target(), false, false) : branch_step(step, instr.target());
        if (!ok) {
            return false;
        }
        out << "    ";
        g.gen_branch_close();
        // Tells the main walk to skip the delay slot on fall-through.
        is_branch_likely = row.likely;
        return true;
    }
    // A store conditional always succeeds: one processor, nothing else writes between.
    const bool conditional_store = id == sc || id == scd;
    // sc and scd use the sw and sd rows, then write 1 to rt unless rt is register 0.
    if (auto found = store_op_table.find(id == sc ? sw : id == scd ? sd : id); found != store_op_table.end()) {
        const StoreOpEntry& row = found->second;
        handled = true;
        out << "    ";
        // Doubleword FPU stores first check the register mode of the value register.
        if (row.kind == StoreOpKind::Cop1Doubleword) {
            check_fr(g, f, {row.value});
        }
        g.gen_store(row, f);
        if (conditional_store && f.rt != 0) {
            out << "    ";
            set_constant(g, f.rt, 1);
        }
        return true;
    }
    if (auto found = trap_op_table.find(id); found != trap_op_table.end()) {
        handled = true;
        out << "    ";
        // A trap becomes a conditional break at this address.
        g.gen_branch_open(found->second, f);
        out << "    " << "    ";
        g.gen_break(instr.address());
        out << "    ";
        g.gen_branch_close();
        return true;
    }
    return true;
}

} // namespace

bool translate_delay_slot(const InstructionStep& step, bool indent) {
    const FunctionTranslation& t = step.t;
    size_t next = step.index + 1;
    // An instruction in the last word has no delay slot to emit.
    if (next >= t.instructions.size()) {
        return true;
    }
    const std::vector<RelocInfo>& relocs = t.context.sections[t.func.section_index].relocs;
    size_t reloc_index = step.reloc_index;
    // Moves to the next relocation only when the current one lies before the delay slot's address.
    // For example, a relocation on the branch itself gives way to one on the slot.
    if (reloc_index + 1 < relocs.size() && relocs[reloc_index].address < t.instructions[step.index].address() + 4) {
        reloc_index++;
    }
    bool unused_link = false;
    bool unused_likely = false;
    // The slot never emits a link label, and its link and likely results are discarded so they
    // leave the caller's flags untouched.
    return translate_instruction(t, next, indent, false, step.link_index, reloc_index, unused_link, unused_likely);
}

void link_step(const InstructionStep& step) {
    if (step.needs_link_branch) {
        step.t.output << "    ";
        // Pairs with the after_N label that the main walk emits after the delay slot's normal
        // copy.
        step.t.generator.gen_goto(fmt::format("after_{}", step.link_index));
    }
}

bool translate_instruction(const FunctionTranslation& t, size_t instr_index, bool indent, bool emit_link_label,
                           int link_index, size_t reloc_index, bool& needs_link_branch, bool& is_branch_likely) {
    needs_link_branch = false;
    is_branch_likely = false;
    const mips::Instruction& instr = t.instructions[instr_index];
    uint32_t address = instr.address();

    // Hooks are keyed by instruction index and printed before the instruction. With indent, the
    // instruction keeps its extra indentation after the hook line.
    if (auto hook = t.func.function_hooks.find(static_cast<uint32_t>(instr_index)); hook != t.func.function_hooks.end()) {
        fmt::print(t.output, "    {}\n", hook->second);
        if (indent) {
            t.output << "    ";
        }
    }
    t.output << "    ";
    std::string text;
    // Branch and j targets appear as the local label; jal targets appear as a hex address.
    if (instr.id() == j || instr.is_branch()) {
        text = instr.text(branch_label(instr.target()));
    } else if (instr.id() == jal) {
        text = instr.text(fmt::format("0x{:08X}", instr.target()));
    } else {
        text = instr.text();
    }
    t.generator.gen_comment(fmt::format("0x{:08X}: {}", address, text));

    // A jump table's load computes the entry's address instead of reading it. A linked
    // load is a plain load: nothing can break the link between it and its store.
    InstrId id = t.skipped_loads.contains(address) ? addiu : instr.id() == ll ? lw : instr.id() == lld ? ld : instr.id();

    // The step is shared by treat and emit_table_row. Its needs_link_branch is bound to the
    // caller's flag so that jalr can set it.
    InstructionStep step{t, instr_index, link_index, reloc_index, resolve_reloc(t.context, t.func, reloc_index, address),
                         needs_link_branch};
    InstrFields fields;
    fields.rd = instr.rd();
    fields.rs = instr.rs();
    fields.rt = instr.rt();
    fields.sa = instr.sa();
    fields.fd = instr.fd();
    fields.fs = instr.fs();
    fields.ft = instr.ft();
    fields.cop1_cs = instr.cop1_control_register();
    fields.imm16 = instr.signed_immediate();
    // Tagging applies only when it is requested and resolve_reloc kept a reference symbol.
    fields.reloc_tag_as_reference = t.tag_reference_relocs && step.reloc.reference_symbol.has_value();
    fields.reloc_type = step.reloc.type;
    fields.reloc_section_index = step.reloc.section;
    fields.reloc_target_section_offset = step.reloc.target_offset;

    if (indent) {
        t.output << "    ";
    }
    bool handled = false;
    // treat covers control flow and special cases. A false return is an error, while handled left
    // false passes the instruction on to the tables.
    if (!treat(step, instr, id, handled)) {
        return false;
    }
    if (!handled && !emit_table_row(step, instr, id, fields, handled, is_branch_likely)) {
        return false;
    }
    if (!handled) {
        fmt::print(stderr, "Unhandled instruction: {}\n", instr.mnemonic());
        return false;
    }
    // Set when the previous instruction was a register call. The label marks the end of the delay
    // slot's normal copy, where that call's goto lands.
    if (emit_link_label) {
        t.output << "    ";
        t.generator.gen_label(fmt::format("after_{}", link_index));
    }
    return true;
}

} // namespace N64Tivra
