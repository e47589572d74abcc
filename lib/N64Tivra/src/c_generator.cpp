// The C text of translated functions. Every string here is part of the output format.
#include <N64Tivra/c_generator.hpp>

#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace N64Tivra {

// Writes the C text of each generator operation to output_file with fmt::print. Operands are
// assembled in thread-local scratch strings: append_operand writes a register, a float-register
// view, an immediate or a relocation macro; build_operand wraps that text in a conversion;
// build_expression joins two operands using the row of c_op_texts for the binary kind. The table
// is indexed by the numeric value of BinaryOpKind, so its rows must stay in the enum's order; each
// row is {function name, infix operator}, and either may be empty. The returned expression and the
// operand texts live in the shared scratch strings, so each one is valid only until the next build
// on the same thread.
const std::vector<std::pair<std::string, std::string>> c_op_texts = {
    {"ADD32", ""}, {"SUB32", ""},  {"", "+"},      {"", "-"},       {"", "+"},       {"", "+"},     {"", "-"},
    {"", "-"},     {"MUL_S", ""},  {"MUL_D", ""},  {"DIV_S", ""},   {"DIV_D", ""},   {"", "&"},     {"", "|"},
    {"~", "|"},    {"", "^"},      {"S32", "<<"},  {"", "<<"},      {"S32", ">>"},   {"", ">>"},    {"S32", ">>"},
    {"", ">>"},    {"", "=="},     {"", "!="},     {"", "<"},       {"", "<="},      {"", ">"},     {"", ">="},
    {"", "=="},    {"", "<"},      {"", "<="},     {"", "=="},      {"", "<"},       {"", "<="},    {"LD", ""},
    {"MEM_W", ""}, {"MEM_WU", ""}, {"MEM_H", ""},  {"MEM_HU", ""},  {"MEM_B", ""},   {"MEM_BU", ""}, {"do_ldl", ""},
    {"do_ldr", ""}, {"do_lwl", ""}, {"do_lwr", ""}, {"", ""},       {"", ""},
    {"isunordered", ""}, {"!islessgreater", ""}, {"!isgreaterequal", ""}, {"!isgreater", ""},
    {"isunordered", ""}, {"!islessgreater", ""}, {"!isgreaterequal", ""}, {"!isgreater", ""},
};

namespace {

// Scratch texts reused from call to call on each thread.
thread_local std::string operand_scratch[3];
thread_local std::string expression_scratch;

// Types 5 and 6 are the MIPS ELF HI16 and LO16 relocations. Any other type throws. For example,
// type 5 with section 3 and offset 0x1A0 gives "RELOC_HI16(3, 0X1A0)", or "REF_RELOC_HI16(3,
// 0X1A0)" when the record is tagged as a reference.
void append_reloc(std::string& out, const InstrFields& fields) {
    const char* prefix = fields.reloc_tag_as_reference ? "REF_" : "";
    switch (fields.reloc_type) {
    case 5:
        fmt::format_to(std::back_inserter(out), "{}RELOC_HI16({}, {:#X})", prefix, fields.reloc_section_index,
                       fields.reloc_target_section_offset);
        return;
    case 6:
        fmt::format_to(std::back_inserter(out), "{}RELOC_LO16({}, {:#X})", prefix, fields.reloc_section_index,
                       fields.reloc_target_section_offset);
        return;
    default: throw std::runtime_error(fmt::format("Unexpected reloc type {}\n", fields.reloc_type));
    }
}

// Names one view of the register's union, e.g. fpr 4 with view "fl" gives "ctx->f4.fl".
void append_fpr(std::string& out, uint32_t fpr, const char* view) { fmt::format_to(std::back_inserter(out), "ctx->f{}.{}", fpr, view); }

// Register 0 is written as the literal 0 instead of a context field.
void append_gpr(std::string& out, uint32_t reg) {
    if (reg == 0) {
        out += '0';
    } else {
        fmt::format_to(std::back_inserter(out), "ctx->r{}", reg);
    }
}

// Even registers use the u32l view of their own field. Odd registers are written as an index into
// f_odd, e.g. fpr 5 gives "ctx->f_odd[(5 - 1) * 2]".
void append_fpr_word(std::string& out, uint32_t fpr) {
    if (fpr % 2 == 0) {
        append_fpr(out, fpr, "u32l");
    } else {
        fmt::format_to(std::back_inserter(out), "ctx->f_odd[({} - 1) * 2]", fpr);
    }
}

// Appends to out without clearing it, so callers can put a prefix first. The reserved kinds append
// nothing.
void append_operand(std::string& out, OperandKind kind, const InstrFields& f) {
    using O = OperandKind;
    switch (kind) {
    case O::Rd: append_gpr(out, f.rd); break;
    case O::Rs: append_gpr(out, f.rs); break;
    case O::Rt: append_gpr(out, f.rt); break;
    case O::FdFloat: append_fpr(out, f.fd, "fl"); break;
    case O::FsFloat: append_fpr(out, f.fs, "fl"); break;
    case O::FtFloat: append_fpr(out, f.ft, "fl"); break;
    case O::FdDouble: append_fpr(out, f.fd, "d"); break;
    case O::FsDouble: append_fpr(out, f.fs, "d"); break;
    case O::FtDouble: append_fpr(out, f.ft, "d"); break;
    case O::FdWord: append_fpr_word(out, f.fd); break;
    case O::FsWord: append_fpr_word(out, f.fs); break;
    case O::FtWord: append_fpr_word(out, f.ft); break;
    case O::FdReserved:
    case O::FsReserved:
    case O::FtReserved: break;
    case O::FdDoubleword: append_fpr(out, f.fd, "u64"); break;
    case O::FsDoubleword: append_fpr(out, f.fs, "u64"); break;
    case O::FtDoubleword: append_fpr(out, f.ft, "u64"); break;
    // Without a relocation the value is cast to uint16_t before formatting, so an imm16 of -1
    // prints as "0XFFFF" and not "-0X1".
    case O::ImmUnsigned16:
        if (f.reloc_type == 0) {
            fmt::format_to(std::back_inserter(out), "{:#X}", static_cast<uint16_t>(f.imm16));
        } else {
            append_reloc(out, f);
        }
        break;
    // A signed immediate prints with its sign, e.g. -16 gives "-0X10". A relocated one gets an
    // (int16_t) cast so the LO16 value is sign-extended the way the instruction treats it.
    case O::ImmSigned16:
        if (f.reloc_type == 0) {
            fmt::format_to(std::back_inserter(out), "{:#X}", f.imm16);
        } else {
            out += "(int16_t)";
            append_reloc(out, f);
        }
        break;
    case O::ShiftAmount: fmt::format_to(std::back_inserter(out), "{}", f.sa); break;
    // Covers shift amounts of 32 to 63, e.g. sa 4 gives "(4 + 32)".
    case O::ShiftAmountPlus32: fmt::format_to(std::back_inserter(out), "({} + 32)", f.sa); break;
    case O::Cop1Condition: out += "c1cs"; break;
    case O::Hi: out += "hi"; break;
    case O::Lo: out += "lo"; break;
    case O::Zero: out += '0'; break;
    }
}

// {prefix, suffix} that wrap an operand for a conversion.
std::pair<const char*, const char*> conversion_wrap(UnaryOpKind kind) {
    using U = UnaryOpKind;
    // Returns constant strings, so the pair needs no storage. A value outside the listed kinds
    // falls through to the empty wrap after the switch.
    switch (kind) {
    case U::None: return {"", ""};
    case U::Unsigned64: return {"U64(", ")"};
    case U::S32: return {"S32(", ")"};
    case U::U32: return {"U32(", ")"};
    case U::Signed: return {"SIGNED(", ")"};
    // Builds a shifted upper half sign-extended from 32 bits, e.g. "S32(U32(0X1234) << 16)".
    case U::ShiftLeft16: return {"S32(U32(", ") << 16)"};
    case U::Mask31: return {"(", " & 31)"};
    case U::Mask63: return {"(", " & 63)"};
    case U::Int32Cast: return {"(int32_t)", ""};
    case U::NegateFloat:
    case U::NegateDouble: return {"-", ""};
    case U::AbsFloat: return {"fabsf(", ")"};
    case U::AbsDouble: return {"fabs(", ")"};
    case U::SqrtFloat: return {"sqrtf(", ")"};
    case U::SqrtDouble: return {"sqrt(", ")"};
    case U::CvtSW: return {"CVT_S_W(", ")"};
    case U::CvtWS: return {"CVT_W_S(", ")"};
    case U::CvtDW: return {"CVT_D_W(", ")"};
    case U::CvtWD: return {"CVT_W_D(", ")"};
    case U::CvtDS: return {"CVT_D_S(", ")"};
    case U::CvtSD: return {"CVT_S_D(", ")"};
    case U::CvtDL: return {"CVT_D_L(", ")"};
    case U::CvtLD: return {"CVT_L_D(", ")"};
    case U::CvtSL: return {"CVT_S_L(", ")"};
    case U::CvtLS: return {"CVT_L_S(", ")"};
    case U::TruncWS: return {"TRUNC_W_S(", ")"};
    case U::TruncWD: return {"TRUNC_W_D(", ")"};
    case U::TruncLS: return {"TRUNC_L_S(", ")"};
    case U::TruncLD: return {"TRUNC_L_D(", ")"};
    case U::RoundWS: return {"ROUND_W_S(", ")"};
    case U::RoundWD: return {"ROUND_W_D(", ")"};
    case U::RoundLS: return {"ROUND_L_S(", ")"};
    case U::RoundLD: return {"ROUND_L_D(", ")"};
    case U::CeilWS: return {"CEIL_W_S(", ")"};
    case U::CeilWD: return {"CEIL_W_D(", ")"};
    case U::CeilLS: return {"CEIL_L_S(", ")"};
    case U::CeilLD: return {"CEIL_L_D(", ")"};
    case U::FloorWS: return {"FLOOR_W_S(", ")"};
    case U::FloorWD: return {"FLOOR_W_D(", ")"};
    case U::FloorLS: return {"FLOOR_L_S(", ")"};
    case U::FloorLD: return {"FLOOR_L_D(", ")"};
    }
    return {"", ""};
}

// Clears out first, so one scratch string can be reused for every operand.
void build_operand(std::string& out, OperandKind kind, UnaryOpKind conversion, const InstrFields& fields) {
    auto [prefix, suffix] = conversion_wrap(conversion);
    out.clear();
    out += prefix;
    append_operand(out, kind, fields);
    out += suffix;
}

// True only when the second operand is the bare literal 0, with no conversion that could change
// its text.
bool is_plain_zero(const BinaryOperands& operands) {
    return operands.operands[1] == OperandKind::Zero && operands.conversions[1] == UnaryOpKind::None;
}

// The C expression of a binary kind over the row's two operands, into expression_scratch.
const std::string& build_expression(BinaryOpKind kind, const BinaryOperands& operands, OperandKind output,
                                    const InstrFields& fields) {
    // The two operands take scratch slots 0 and 1. Slot 2 is free for the destination of a partial
    // load.
    std::string& a = operand_scratch[0];
    std::string& b = operand_scratch[1];
    build_operand(a, operands.operands[0], operands.conversions[0], fields);
    build_operand(b, operands.operands[1], operands.conversions[1], fields);
    const auto& [func, infix] = c_op_texts[static_cast<size_t>(kind)];
    std::string& out = expression_scratch;
    out.clear();
    auto it = std::back_inserter(out);
    bool plain_zero = is_plain_zero(operands);
    bool float_first = operands.operands[0] == OperandKind::FsFloat || operands.operands[0] == OperandKind::FsDouble;
    // A comparison against plain zero collapses to the first operand or its negation, e.g.
    // "!ctx->r4".
    if (kind == BinaryOpKind::Equal && plain_zero) {
        fmt::format_to(it, "!{}", a);
    } else if (kind == BinaryOpKind::NotEqual && plain_zero) {
        out += a;
    } else if (kind == BinaryOpKind::Less && !plain_zero && !float_first) {
        fmt::format_to(it, "{} {} {} ? 1 : 0", a, infix, b);
    } else if (kind >= BinaryOpKind::LoadDoublewordLeft && kind <= BinaryOpKind::LoadWordRight) {
        std::string& dest = operand_scratch[2];
        dest.clear();
        append_operand(dest, output, fields);
        // The contract's partial loads take (rdram, offset, base, current value), as the stores do.
        fmt::format_to(it, "{}(rdram, {}, {}, {})", func, b, a, dest);
    } else if (!func.empty() && !infix.empty()) {
        // A row with both parts wraps the infix form, e.g. {"S32", "<<"} gives "S32(ctx->r4 <<
        // 2)".
        fmt::format_to(it, "{}({} {} {})", func, a, infix, b);
    } else if (!infix.empty()) {
        fmt::format_to(it, "{} {} {}", a, infix, b);
    } else if (!func.empty()) {
        // A function-only row takes the operands as arguments, e.g. "MUL_S(ctx->f0.fl,
        // ctx->f2.fl)".
        fmt::format_to(it, "{}({}, {})", func, a, b);
    } else {
        // A row with neither part is a constant comparison: "1" for True and "0" for every other
        // kind.
        out += kind == BinaryOpKind::True ? "1" : "0";
    }
    return out;
}

// Same text as append_gpr, returned as its own string for the calls that build their text in one
// format call.
std::string gpr_text(uint32_t reg) { return reg == 0 ? "0" : fmt::format("ctx->r{}", reg); }

} // namespace

void CGenerator::gen_binary_op(const BinaryOpEntry& op, const InstrFields& fields) const {
    // The expression must be built before slot 2 is reused for the output. The partial-load case
    // reads its destination from that slot while it formats, and the finished text is already
    // copied into expression_scratch.
    const std::string& expression = build_expression(op.kind, op.operands, op.output, fields);
    std::string& output = operand_scratch[2];
    output.clear();
    append_operand(output, op.output, fields);
    fmt::print(output_file, "{} = {};\n", output, expression);
}

// The kind of the row acts as the conversion that wraps the input, e.g. "ctx->f0.fl =
// sqrtf(ctx->f2.fl);".
void CGenerator::gen_unary_op(const UnaryOpEntry& op, const InstrFields& fields) const {
    std::string& output = operand_scratch[0];
    output.clear();
    append_operand(output, op.output, fields);
    std::string& input = operand_scratch[1];
    build_operand(input, op.input, op.kind, fields);
    fmt::print(output_file, "{} = {};\n", output, input);
}

void CGenerator::gen_store(const StoreOpEntry& op, const InstrFields& fields) const {
    std::string& base = operand_scratch[0];
    std::string& offset = operand_scratch[1];
    std::string& value = operand_scratch[2];
    build_operand(base, OperandKind::Rs, UnaryOpKind::None, fields);
    // The offset goes through the signed-immediate path, so a LO16 relocation on the store offset
    // appears here too.
    build_operand(offset, OperandKind::ImmSigned16, UnaryOpKind::None, fields);
    build_operand(value, op.value, UnaryOpKind::None, fields);
    switch (op.kind) {
    case StoreOpKind::Doubleword:
    // Doubleword stores take the value first. The word, half and byte forms assign to the MEM_
    // lvalue as (offset, base) = value.
    case StoreOpKind::Cop1Doubleword: fmt::print(output_file, "{}({}, {}, {});\n", "SD", value, offset, base); return;
    case StoreOpKind::Word:
    case StoreOpKind::Cop1Word: fmt::print(output_file, "{}({}, {}) = {};\n", "MEM_W", offset, base, value); return;
    case StoreOpKind::Half: fmt::print(output_file, "{}({}, {}) = {};\n", "MEM_H", offset, base, value); return;
    case StoreOpKind::Byte: fmt::print(output_file, "{}({}, {}) = {};\n", "MEM_B", offset, base, value); return;
    case StoreOpKind::DoublewordLeft:
        fmt::print(output_file, "{}(rdram, {}, {}, {});\n", "do_sdl", offset, base, value);
        return;
    case StoreOpKind::DoublewordRight:
        fmt::print(output_file, "{}(rdram, {}, {}, {});\n", "do_sdr", offset, base, value);
        return;
    case StoreOpKind::WordLeft: fmt::print(output_file, "{}(rdram, {}, {}, {});\n", "do_swl", offset, base, value); return;
    case StoreOpKind::WordRight:
        fmt::print(output_file, "{}(rdram, {}, {}, {});\n", "do_swr", offset, base, value);
        return;
    }
    // Reached only for a kind that no case returns from.
    throw std::runtime_error("Unhandled store op");
}

// The second parameter is unused. hi, lo and result serve the multiply and divide text, and c1cs
// holds the condition that float compares set and branches read.
void CGenerator::gen_function_prologue(const std::string& name, size_t) const {
    fmt::print(output_file,
               "TIVRA_FUNC void {}(uint8_t* rdram, tivra_context* ctx) {{\n"
               "    uint64_t hi = 0, lo = 0, result = 0;\n"
               "    int c1cs = 0;\n",
               name);
}

// The empty statement lets a label that ends the body stand before the closing brace.
void CGenerator::gen_function_epilogue() const { fmt::print(output_file, ";}}\n"); }

// The address is always printed as eight hex digits, e.g. "LOOKUP_FUNC(0x80001234)(rdram, ctx);".
void CGenerator::gen_call_by_lookup(uint32_t target) const {
    fmt::print(output_file, "LOOKUP_FUNC(0x{:08X})(rdram, ctx);\n", target);
}

void CGenerator::gen_call_by_register(uint32_t reg) const {
    fmt::print(output_file, "LOOKUP_FUNC({})(rdram, ctx);\n", gpr_text(reg));
}

// The section index decides which list symbol_index is read from: imports, events, or else the
// base-game reference symbols.
void CGenerator::gen_call_reference_symbol(const SymbolContext& context, uint16_t section_index, size_t symbol_index,
                                           uint32_t) const {
    const std::string& name = section_index == section_import  ? context.import_symbols[symbol_index].name
                              : section_index == section_event ? context.event_symbols[symbol_index].name
                                                               : context.reference_symbols[symbol_index].name;
    fmt::print(output_file, "{}(rdram, ctx);\n", name);
}

void CGenerator::gen_call_direct(const SymbolContext& context, size_t func_index) const {
    fmt::print(output_file, "{}(rdram, ctx);\n", context.functions[func_index].name);
}

void CGenerator::gen_call_named(const std::string& name) const { fmt::print(output_file, "{}(rdram, ctx);\n", name); }

void CGenerator::gen_goto(const std::string& label) const { fmt::print(output_file, "    goto {};\n", label); }

void CGenerator::gen_label(const std::string& label) const { fmt::print(output_file, "{}:\n", label); }

// Saves the register in a local named after the jr address, which gen_switch_open reads. This text
// must therefore come first within the same function body.
void CGenerator::gen_jump_table_addend(const JumpTableInfo& table, uint32_t reg) const {
    fmt::print(output_file, "gpr {} = {};\n", fmt::format("jr_addend_{:08X}", table.jr_vram), gpr_text(reg));
}

// Leaves the brace open. The translated body of the branch follows, and gen_branch_close ends it.
void CGenerator::gen_branch_open(const BranchOpEntry& op, const InstrFields& fields) const {
    fmt::print(output_file, "if ({}) {{\n", build_expression(op.comparison, op.operands, OperandKind::Zero, fields));
}

void CGenerator::gen_branch_close() const { fmt::print(output_file, "}}\n"); }

void CGenerator::gen_switch_open(const SymbolContext&, const JumpTableInfo& table, uint32_t) const {
    // The addend is a byte offset into a table of 4-byte entries, so an addend of 12 selects case
    // 3.
    fmt::print(output_file, "switch ({} >> 2) {{\n", fmt::format("jr_addend_{:08X}", table.jr_vram));
}

// Each case jumps to the label of its target. The break after the goto is never reached.
void CGenerator::gen_switch_case(uint32_t case_index, const std::string& label) const {
    fmt::print(output_file, "case {}: goto {}; break;\n", case_index, label);
}

void CGenerator::gen_switch_error(uint32_t jr_vram, uint32_t table_vram) const {
    fmt::print(output_file, "default: switch_error(__func__, 0x{:08X}, 0x{:08X});\n", jr_vram, table_vram);
}

void CGenerator::gen_switch_close() const { fmt::print(output_file, "}}\n"); }

// In trace mode TRACE_RETURN() comes first, on its own line, and the return follows indented.
void CGenerator::gen_return(const SymbolContext& context, size_t) const {
    if (context.trace_mode) {
        fmt::print(output_file, "TRACE_RETURN()\n    ");
    }
    fmt::print(output_file, "return;\n");
}

// Ends with a newline and indent so the next statement lines up. gen_check_nan ends with a space,
// so its statement continues on the same line.
void CGenerator::gen_check_fr(uint32_t fpr) const { fmt::print(output_file, "CHECK_FR(ctx, {});\n    ", fpr); }

void CGenerator::gen_check_nan(uint32_t fpr, bool is_double) const {
    fmt::print(output_file, "NAN_CHECK(ctx->f{}.{}); ", fpr, is_double ? "d" : "fl");
}

void CGenerator::gen_cop0_status_read(uint32_t reg) const {
    fmt::print(output_file, "{} = cop0_status_read(ctx);\n", gpr_text(reg));
}

void CGenerator::gen_cop0_read(uint32_t reg, uint32_t cop0_reg) const {
    fmt::print(output_file, "{} = cop0_register_read({});\n", gpr_text(reg), cop0_reg);
}

void CGenerator::gen_cop0_status_write(uint32_t reg) const {
    fmt::print(output_file, "cop0_status_write(ctx, {});", gpr_text(reg));
}

void CGenerator::gen_cop1_cs_read(uint32_t reg) const { fmt::print(output_file, "{} = get_cop1_cs();\n", gpr_text(reg)); }

void CGenerator::gen_cop1_cs_write(uint32_t reg) const { fmt::print(output_file, "set_cop1_cs({});\n", gpr_text(reg)); }

// mult and multu form the 64-bit product and sign-extend each 32-bit half into lo and hi. The
// divides and 64-bit forms pass &lo and &hi to macros. Any other id writes nothing.
void CGenerator::gen_muldiv(mips::InstrId id, uint32_t rs, uint32_t rt) const {
    std::string r = gpr_text(rs);
    std::string t = gpr_text(rt);
    using enum mips::InstrId;
    switch (id) {
    case mult:
        fmt::print(output_file, "result = S64(S32({})) * S64(S32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                   r, t);
        return;
    case multu:
        fmt::print(output_file, "result = U64(U32({})) * U64(U32({})); lo = S32(result >> 0); hi = S32(result >> 32);\n",
                   r, t);
        return;
    case div: fmt::print(output_file, "DIV({}, {}, &lo, &hi);\n", r, t); return;
    case divu: fmt::print(output_file, "DIVU({}, {}, &lo, &hi);\n", r, t); return;
    case dmult: fmt::print(output_file, "DMULT(S64({}), S64({}), &lo, &hi);\n", r, t); return;
    case dmultu: fmt::print(output_file, "DMULTU(U64({}), U64({}), &lo, &hi);\n", r, t); return;
    case ddiv: fmt::print(output_file, "DDIV(S64({}), S64({}), &lo, &hi);\n", r, t); return;
    case ddivu: fmt::print(output_file, "DDIVU(U64({}), U64({}), &lo, &hi);\n", r, t); return;
    default: return;
    }
}

void CGenerator::gen_syscall(uint32_t instr_vram) const {
    fmt::print(output_file, "tivra_syscall_handler(rdram, ctx, 0x{:08X});\n", instr_vram);
}

void CGenerator::gen_break(uint32_t instr_vram) const { fmt::print(output_file, "do_break({});\n", instr_vram); }

void CGenerator::gen_pause_self() const { fmt::print(output_file, "pause_self(rdram);\n"); }

// The index is relative, and base_event_index in the generated code offsets it.
void CGenerator::gen_trigger_event(uint32_t event_index) const {
    fmt::print(output_file, "tivra_trigger_event(rdram, ctx, base_event_index + {});\n", event_index);
}

void CGenerator::gen_comment(const std::string& comment) const { fmt::print(output_file, "// {}\n", comment); }

} // namespace N64Tivra
