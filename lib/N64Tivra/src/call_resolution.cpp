/*
 * Decides how a translated jal reaches its target and writes that call. resolve_call_target
 * classifies a target address using the context's lookup settings, its functions indexed by vram
 * and its section address ranges. generate_call picks the call form from the instruction's
 * relocation, and otherwise from that classification. It then translates the delay slot, emits the
 * call through the generator and links the step. Each failure prints a message to stderr and
 * returns false.
 */
#include <N64Tivra/translate.hpp>

#include <fmt/format.h>

namespace N64Tivra {

namespace {

// Candidates of the current lookup; kept per thread so its capacity is reused.
thread_local std::vector<size_t> candidates;

// A section covers [ram_addr, ram_addr + size). The end is summed in 64 bits so it cannot wrap:
// ram_addr 0xFFFFF000 with size 0x1000 ends at 0x100000000, not at 0. An index past the section
// table gives false.
bool in_section(const SymbolContext& context, uint16_t section_index, uint32_t target) {
    if (section_index >= context.sections.size()) {
        return false;
    }
    const SectionInfo& section = context.sections[section_index];
    return target >= section.ram_addr && uint64_t(target) < uint64_t(section.ram_addr) + section.size;
}

} // namespace

// Checks in a fixed order. Lookup is forced first. A live function in the preferred section wins
// outright. A target inside the preferred section's range with no such function is a static.
// Otherwise exactly one fixed-address candidate is Found, none is NotFound and two or more need a
// lookup. func_index_out is written only when the result is Found.
CallTargetResult resolve_call_target(const SymbolContext& context, uint16_t preferred_section, uint32_t target,
                                     size_t& func_index_out) {
    if (context.use_lookup_for_all_function_calls || context.lookup_call_targets.contains(target)) {
        return CallTargetResult::UseLookup;
    }
    bool in_preferred = in_section(context, preferred_section, target);
    // The shared per-thread vector still holds the previous lookup's entries, so it must be
    // emptied before any are added.
    candidates.clear();
    auto found = context.functions_by_vram.find(target);
    if (found == context.functions_by_vram.end()) {
        return in_preferred ? CallTargetResult::StaticInSection : CallTargetResult::NotFound;
    }
    for (size_t index : found->second) {
        const FunctionInfo& func = context.functions[index];
        // Entries with no code words are passed over, so they neither match nor count as
        // candidates, unless the top byte of their vram is 0x8F.
        if (func.words.empty() && (func.vram >> 24) != 0x8F) {
            continue;
        }
        if (func.section_index == preferred_section) {
            func_index_out = index;
            return CallTargetResult::Found;
        }
        // Only functions in non-relocatable sections become candidates; a relocatable function at
        // the same vram in another section is ignored.
        if (func.section_index < context.sections.size() && !context.sections[func.section_index].relocatable) {
            candidates.push_back(index);
        }
    }
    // This takes precedence over candidates found in other sections.
    if (in_preferred) {
        return CallTargetResult::StaticInSection;
    }
    // For example, two non-relocatable sections that both hold a function at the target give size
    // 2, so the call goes through the lookup.
    switch (candidates.size()) {
    case 0: return CallTargetResult::NotFound;
    case 1: func_index_out = candidates[0]; return CallTargetResult::Found;
    default: return CallTargetResult::UseLookup;
    }
}

// Returns false, without emitting the call, for an unresolvable target or an unsupported
// relocation. Otherwise it writes the delay slot, then one call line, then links the step.
bool generate_call(const InstructionStep& step, uint32_t target, bool tail_call, bool indent) {
    const FunctionTranslation& t = step.t;
    const Generator& g = t.generator;
    const ResolvedReloc& reloc = step.reloc;

    enum class Kind { Event, Reference, Lookup, Named, Direct } kind = Kind::Direct;
    size_t func_index = 0;
    std::string name;
    // An event relocation takes priority over every other form and skips address resolution
    // entirely.
    if (reloc.present && reloc.section == section_event) {
        kind = Kind::Event;
    } else if (!reloc.reference_symbol) {
        // Only a relocation into one of this context's own sections may steer the lookup.
        uint16_t preferred = t.func.section_index;
        // Section numbers at or above 0xFFDC, and numbers beyond the context's section table,
        // leave the function's own section as the preference.
        if (reloc.present && !reloc.reference && reloc.section < 0xFFDC && reloc.section < t.context.sections.size()) {
            preferred = reloc.section;
        }
        switch (resolve_call_target(t.context, preferred, target, func_index)) {
        case CallTargetResult::Found: kind = Kind::Direct; break;
        case CallTargetResult::StaticInSection:
            kind = Kind::Named;
            // The name uses the calling function's section even when a relocation chose another
            // preferred section; section 3 and target 0x80001234 give static_3_80001234.
            name = fmt::format("static_{}_{:08X}", t.func.section_index, target);
            // Targets are appended as found, so a target called twice is recorded twice.
            if (t.static_funcs != nullptr && t.func.section_index < t.static_funcs->size()) {
                (*t.static_funcs)[t.func.section_index].push_back(target);
            }
            break;
        case CallTargetResult::UseLookup:
            // The message is printed only when the lookup came from ambiguity, not when the
            // settings forced it.
            if (!t.context.use_lookup_for_all_function_calls && !t.context.lookup_call_targets.contains(target)) {
                fmt::print(stderr, "[Info] Ambiguous jal target 0x{:08X} in function {}, falling back to function lookup\n",
                           target, t.func.name);
            }
            kind = Kind::Lookup;
            break;
        case CallTargetResult::NotFound:
            fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
            return false;
        }
    } else {
        // Calls through a reference symbol accept only relocation type 4.
        if (reloc.type != 4) {
            fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", reloc.type, t.func.name);
            return false;
        }
        size_t symbol = *reloc.reference_symbol;
        // The relocation's section picks which symbol table the index must fall within: imports,
        // events, or otherwise the reference symbols.
        size_t table_size = reloc.section == section_import  ? t.context.import_symbols.size()
                            : reloc.section == section_event ? t.context.event_symbols.size()
                                                             : t.context.reference_symbols.size();
        if (symbol >= table_size) {
            fmt::print(stderr, "Reference symbol {} of the call at 0x{:08X} in {} does not exist\n", symbol,
                       t.instructions[step.index].address(), t.func.name);
            return false;
        }
        // A symbol offset that differs from the relocation's target offset means the call carries
        // an addend, and that is refused.
        if (!t.context.skip_validating_reloc_calls) {
            uint32_t section_offset = reloc.section == section_import ? t.context.import_symbols[symbol].section_offset
                                                                      : t.context.reference_symbols[symbol].section_offset;
            if (section_offset != reloc.target_offset) {
                fmt::print(stderr, "Function {} uses a MIPS_R_26 addend, which is not supported yet\n", t.func.name);
                return false;
            }
        }
        kind = Kind::Reference;
    }

    // Set before the delay slot is translated. A tail call leaves it false so that no return link
    // is made.
    step.needs_link_branch = !tail_call;
    if (indent) {
        t.output << "    ";
    }
    // The delay slot runs before the jump takes effect on MIPS, so its code is emitted ahead of
    // the call.
    if (!translate_delay_slot(step, false)) {
        return false;
    }
    t.output << "    ";
    switch (kind) {
    // The event number comes from the relocation's symbol index, or 0 when it has none.
    case Kind::Event: g.gen_trigger_event(static_cast<uint32_t>(reloc.reference_symbol.value_or(0))); break;
    case Kind::Reference:
        g.gen_call_reference_symbol(t.context, reloc.section, *reloc.reference_symbol, reloc.target_offset);
        break;
    case Kind::Lookup: g.gen_call_by_lookup(target); break;
    case Kind::Named: g.gen_call_named(name); break;
    case Kind::Direct: g.gen_call_direct(t.context, func_index); break;
    }
    link_step(step);
    return true;
}

} // namespace N64Tivra
