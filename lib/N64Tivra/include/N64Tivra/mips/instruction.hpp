// One decoded VR4300 instruction: identifier, fields, descriptor flags, targets and text.
#pragma once

#include <N64Tivra/mips/instr_id.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace N64Tivra::mips {

class Instruction {
public:
    Instruction(uint32_t word, uint32_t address);

    InstrId id() const { return id_; }
    uint32_t address() const { return address_; }

    uint32_t rs() const { return (word_ >> 21) & 31; }
    uint32_t rt() const { return (word_ >> 16) & 31; }
    uint32_t rd() const { return (word_ >> 11) & 31; }
    uint32_t sa() const { return (word_ >> 6) & 31; }
    uint32_t fs() const { return rd(); }
    uint32_t ft() const { return rt(); }
    uint32_t fd() const { return sa(); }
    uint32_t cop0_register() const { return rd(); }
    uint32_t cop1_control_register() const { return rd(); }
    uint16_t immediate() const { return static_cast<uint16_t>(word_); }
    int16_t signed_immediate() const { return static_cast<int16_t>(word_); }
    uint32_t instr_index() const { return word_ & 0x03FFFFFF; }

    bool is_valid() const { return id_ != InstrId::invalid; }
    bool is_branch() const { return (flags(id_) & IsBranch) != 0; }
    bool modifies_rd() const { return (flags(id_) & ModifiesRd) != 0; }
    bool modifies_rt() const { return (flags(id_) & ModifiesRt) != 0; }

    // The branch target for branches, the jump target for j and jal, else 0.
    uint32_t target() const;

    std::string_view mnemonic() const { return mips::mnemonic(id_); }

    // Mnemonic and operands. A non-empty immediate_override replaces the immediate
    // operand (or the branch or jump target) by that text.
    std::string text(std::string_view immediate_override = {}) const;

private:
    uint32_t word_;
    uint32_t address_;
    InstrId id_;
};

InstrId decode(uint32_t word);

} // namespace N64Tivra::mips
