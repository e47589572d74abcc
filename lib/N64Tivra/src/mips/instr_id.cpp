/*
 * Looks up each instruction identifier's mnemonic, operand layout and flags in one table. The
 * table is built by expanding the instruction-list macro once per entry, in identifier order.
 */
#include <N64Tivra/mips/instr_id.hpp>

#include <array>

namespace N64Tivra::mips {

namespace {

struct IdInfo {
    std::string_view mnemonic;
    Operands operands;
    uint32_t flags;
};

constexpr std::array<IdInfo, static_cast<size_t>(InstrId::count)> id_infos = {{
#define N64TIVRA_INFO(name, text, layout, bits) {text, Operands::layout, bits},
    N64TIVRA_MIPS_INSTRUCTIONS(N64TIVRA_INFO)
#undef N64TIVRA_INFO
}};

const IdInfo& info(InstrId id) {
    auto index = static_cast<size_t>(id);
    // An out-of-range identifier falls back to the first entry rather than indexing past the
    // table.
    return id_infos[index < id_infos.size() ? index : 0];
}

} // namespace

std::string_view mnemonic(InstrId id) { return info(id).mnemonic; }
uint32_t flags(InstrId id) { return info(id).flags; }
Operands operands(InstrId id) { return info(id).operands; }

} // namespace N64Tivra::mips
