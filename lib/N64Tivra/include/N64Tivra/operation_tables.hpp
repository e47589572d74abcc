// The rows that describe the table-driven MIPS instructions, keyed by instruction id.
// The key sets are disjoint.
#pragma once

#include <N64Tivra/generator.hpp>
#include <N64Tivra/mips/instr_id.hpp>

#include <unordered_map>

namespace N64Tivra {

extern const std::unordered_map<mips::InstrId, BinaryOpEntry> binary_op_table;
extern const std::unordered_map<mips::InstrId, UnaryOpEntry> unary_op_table;
extern const std::unordered_map<mips::InstrId, BranchOpEntry> branch_op_table;
extern const std::unordered_map<mips::InstrId, StoreOpEntry> store_op_table;
// The trap instructions, as the comparison under which each traps.
extern const std::unordered_map<mips::InstrId, BranchOpEntry> trap_op_table;

} // namespace N64Tivra
