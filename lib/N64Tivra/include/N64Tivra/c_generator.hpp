// A generator that writes each translated function as C text.
#pragma once

#include <N64Tivra/generator.hpp>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace N64Tivra {

// {function text, infix text} of each BinaryOpKind, indexed by its value.
extern const std::vector<std::pair<std::string, std::string>> c_op_texts;

// Overrides each of Generator's 33 operations, so it can be instantiated, and being final no
// subclass can change what text an operation writes. Its implicit destructor is public although
// Generator's is protected, so a CGenerator can be a local or a member but cannot be deleted
// through a Generator pointer.
class CGenerator final : public Generator {
public:
    // Keeps only a reference to the stream, so the stream must outlive the generator. explicit
    // stops an ostream from silently converting into a CGenerator.
    explicit CGenerator(std::ostream& output_file) : output_file(output_file) {}

    void gen_binary_op(const BinaryOpEntry& op, const InstrFields& fields) const override;
    void gen_unary_op(const UnaryOpEntry& op, const InstrFields& fields) const override;
    void gen_store(const StoreOpEntry& op, const InstrFields& fields) const override;
    void gen_function_prologue(const std::string& name, size_t func_index) const override;
    void gen_function_epilogue() const override;
    void gen_call_by_lookup(uint32_t target) const override;
    void gen_call_by_register(uint32_t reg) const override;
    void gen_call_reference_symbol(const SymbolContext& context, uint16_t section_index, size_t symbol_index,
                                   uint32_t target_offset) const override;
    void gen_call_direct(const SymbolContext& context, size_t func_index) const override;
    void gen_call_named(const std::string& name) const override;
    void gen_goto(const std::string& label) const override;
    void gen_label(const std::string& label) const override;
    void gen_jump_table_addend(const JumpTableInfo& table, uint32_t reg) const override;
    void gen_branch_open(const BranchOpEntry& op, const InstrFields& fields) const override;
    void gen_branch_close() const override;
    void gen_switch_open(const SymbolContext& context, const JumpTableInfo& table, uint32_t reg) const override;
    void gen_switch_case(uint32_t case_index, const std::string& label) const override;
    void gen_switch_error(uint32_t jr_vram, uint32_t table_vram) const override;
    void gen_switch_close() const override;
    void gen_return(const SymbolContext& context, size_t func_index) const override;
    void gen_check_fr(uint32_t fpr) const override;
    void gen_check_nan(uint32_t fpr, bool is_double) const override;
    void gen_cop0_status_read(uint32_t reg) const override;
    void gen_cop0_read(uint32_t reg, uint32_t cop0_reg) const override;
    void gen_cop0_status_write(uint32_t reg) const override;
    void gen_cop1_cs_read(uint32_t reg) const override;
    void gen_cop1_cs_write(uint32_t reg) const override;
    void gen_muldiv(mips::InstrId id, uint32_t rs, uint32_t rt) const override;
    void gen_syscall(uint32_t instr_vram) const override;
    void gen_break(uint32_t instr_vram) const override;
    void gen_pause_self() const override;
    void gen_trigger_event(uint32_t event_index) const override;
    void gen_comment(const std::string& comment) const override;

private:
    // The operations are const yet still write text: const covers the reference member itself, not
    // the stream it names, so any operation can write through it.
    std::ostream& output_file;
};

} // namespace N64Tivra
