// Disassembly text: the mnemonic left-justified in a column of 11, then the operands
// with ABI register names and hexadecimal immediates.
#include <N64Tivra/mips/instruction.hpp>

#include <array>

#include <fmt/format.h>

namespace N64Tivra::mips {

namespace {

// Indexed by a 5-bit register field, so every possible value has a name.
constexpr std::array<std::string_view, 32> gpr_names = {
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2",
    "$t3",   "$t4", "$t5", "$t6", "$t7", "$s0", "$s1", "$s2", "$s3", "$s4", "$s5",
    "$s6",   "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra",
};

std::string immediate_text(const Instruction& instr, std::string_view override_text) {
    // A non-empty override replaces the number entirely.
    if (!override_text.empty()) {
        return std::string(override_text);
    }
    if (flags(instr.id()) & SignedImm) {
        int value = instr.signed_immediate();
        // Negative values print with a minus sign, so -16 appears as -0x10 rather than in two's
        // complement. The value is 16-bit, so negating it cannot overflow an int.
        return value < 0 ? fmt::format("-0x{:X}", -value) : fmt::format("0x{:X}", value);
    }
    return fmt::format("0x{:X}", instr.immediate());
}

std::string target_text(const Instruction& instr, std::string_view override_text) {
    // Targets always print as 8 zero-padded hex digits, for example 0x80001000.
    return override_text.empty() ? fmt::format("0x{:08X}", instr.target()) : std::string(override_text);
}

std::string operand_text(const Instruction& instr, std::string_view ov) {
    auto r = [](uint32_t reg) { return gpr_names[reg]; };
    // The layout comes from the identifier's table entry. The override only reaches layouts that
    // have an immediate or target slot.
    switch (operands(instr.id())) {
    case Operands::None: return {};
    case Operands::RdRsRt: return fmt::format("{}, {}, {}", r(instr.rd()), r(instr.rs()), r(instr.rt()));
    case Operands::RdRtRs: return fmt::format("{}, {}, {}", r(instr.rd()), r(instr.rt()), r(instr.rs()));
    case Operands::RdRtSa: return fmt::format("{}, {}, {}", r(instr.rd()), r(instr.rt()), instr.sa());
    case Operands::RdRt: return fmt::format("{}, {}", r(instr.rd()), r(instr.rt()));
    case Operands::RsRt: return fmt::format("{}, {}", r(instr.rs()), r(instr.rt()));
    case Operands::Rd: return std::string(r(instr.rd()));
    case Operands::Rs: return std::string(r(instr.rs()));
    case Operands::Jalr:
        // The link register 31 is left implied, so jalr with rd 31 prints just the source
        // register.
        return instr.rd() == 31 ? std::string(r(instr.rs())) : fmt::format("{}, {}", r(instr.rd()), r(instr.rs()));
    case Operands::RtRsImm:
        return fmt::format("{}, {}, {}", r(instr.rt()), r(instr.rs()), immediate_text(instr, ov));
    case Operands::RtImm: return fmt::format("{}, {}", r(instr.rt()), immediate_text(instr, ov));
    case Operands::RsRtBranch: return fmt::format("{}, {}, {}", r(instr.rs()), r(instr.rt()), target_text(instr, ov));
    case Operands::RsBranch: return fmt::format("{}, {}", r(instr.rs()), target_text(instr, ov));
    case Operands::Branch:
    case Operands::Jump: return target_text(instr, ov);
    case Operands::RtMem: return fmt::format("{}, {}({})", r(instr.rt()), immediate_text(instr, ov), r(instr.rs()));
    // FPR and coprocessor 2 registers print as bare numbers, since gpr_names covers general
    // registers only.
    case Operands::FtMem: return fmt::format("$f{}, {}({})", instr.ft(), immediate_text(instr, ov), r(instr.rs()));
    case Operands::Cop2Mem: return fmt::format("${}, {}({})", instr.rt(), immediate_text(instr, ov), r(instr.rs()));
    // For cache, the rt field is the cache operation and prints in hex.
    case Operands::CacheMem: return fmt::format("0x{:X}, {}({})", instr.rt(), immediate_text(instr, ov), r(instr.rs()));
    case Operands::RsImm: return fmt::format("{}, {}", r(instr.rs()), immediate_text(instr, ov));
    case Operands::RtFs: return fmt::format("{}, $f{}", r(instr.rt()), instr.fs());
    case Operands::RtCop0:
    case Operands::RtCopCtrl: return fmt::format("{}, ${}", r(instr.rt()), instr.rd());
    case Operands::FdFsFt: return fmt::format("$f{}, $f{}, $f{}", instr.fd(), instr.fs(), instr.ft());
    case Operands::FdFs: return fmt::format("$f{}, $f{}", instr.fd(), instr.fs());
    case Operands::FsFt: return fmt::format("$f{}, $f{}", instr.fs(), instr.ft());
    }
    // Reached only for a layout value outside the enumerators above.
    return {};
}

} // namespace

std::string Instruction::text(std::string_view immediate_override) const {
    std::string ops = operand_text(*this, immediate_override);
    // With no operands the mnemonic is returned without padding.
    if (ops.empty()) {
        return std::string(mnemonic());
    }
    // For example, "addiu" is followed by 6 spaces so that its operands start in column 12.
    return fmt::format("{:<11}{}", mnemonic(), ops);
}

} // namespace N64Tivra::mips
