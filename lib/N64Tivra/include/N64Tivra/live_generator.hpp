// The live generator: turns a mod's functions into x86-64 machine code while the mod is
// loaded. One generator serves one run: construction, one translation per function, then
// finish() exactly once, which hands over the code and the call sites the linker patches.
#pragma once

#include <N64Tivra/generator.hpp>
#include <N64Tivra/jit/executable_code.hpp>
#include <N64Tivra/translate.hpp>

#include <tivra.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace N64Tivra {

struct LiveGeneratorInputs {
    uint32_t base_event_index = 0;
    // The runtime's entry points, in the runtime's own types.
    void (*cop0_status_write)(tivra_context* ctx, gpr value) = nullptr;
    int64_t (*cop0_status_read)(tivra_context* ctx) = nullptr;
    void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl) = nullptr;
    void (*do_break)(uint32_t vram) = nullptr;
    tivra_func_t* (*get_function)(int32_t vram) = nullptr;
    // Empty: a system call ends the program with a message (live_syscall_trap).
    void (*syscall_entry)(uint8_t* rdram, tivra_context* ctx, uint32_t vram) = nullptr;
    void (*idle_loop)(uint8_t* rdram) = nullptr;
    void (*trigger_event)(uint8_t* rdram, tivra_context* ctx, uint32_t event_index) = nullptr;
    // Read by the generated code on every execution, so they may be filled after generation.
    const int32_t* reference_section_addresses = nullptr; // the runtime's section_addresses
    const uint32_t* section_addresses = nullptr;
    void (*run_hook)(uint8_t* rdram, tivra_context* ctx, uint64_t slot) = nullptr;
    std::unordered_map<uint32_t, uint64_t> entry_hooks;  // function index -> hook slot
    std::unordered_map<uint32_t, uint64_t> return_hooks; // function index -> hook slot
    // For a context rebuilt from game sections: per section, its base section in the low 16 bits.
    std::vector<uint64_t> section_origins;
};

// Call targets the linker fills in. Each call site calls through its own slot in writable
// data; patching a site writes the slot, never the code.
using CallSlot = tivra_func_t*;

struct ReferenceCallSite {
    uint64_t key; // (target offset << 32) + section index
    CallSlot* slot;
};

class LiveGeneratorOutput {
public:
    bool succeeded = false;
    std::vector<std::unique_ptr<char[]>> saved_names;
    std::vector<std::unique_ptr<uint64_t[]>> case_tables;
    jit::ExecutableCode code_block;
    size_t code_length = 0;
    std::vector<tivra_func_t*> function_addresses;
    std::vector<ReferenceCallSite> reference_call_sites;
    std::unordered_multimap<size_t, CallSlot*> import_call_sites;
    std::deque<CallSlot> call_slots;

    size_t reference_call_count() const { return reference_call_sites.size(); }
    uint64_t reference_call_key(size_t i) const { return reference_call_sites[i].key; }
    void set_reference_call_target(size_t i, tivra_func_t* function) { *reference_call_sites[i].slot = function; }
    void set_import_target(size_t import_index, tivra_func_t* function);
};

struct LiveRunState;

class LiveGenerator final : public Generator {
public:
    LiveGenerator(size_t function_count, const LiveGeneratorInputs& inputs);
    ~LiveGenerator();
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    bool translate(const SymbolContext& context, size_t func_index, std::ostream& output,
                   StaticFunctionLists* static_funcs, bool tag_reference_relocs);
    LiveGeneratorOutput finish();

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
    LiveGeneratorInputs inputs_;
    std::unique_ptr<LiveRunState> state_;
};

// A translated-function-shaped entry that tail-calls native(rdram, ctx, bound).
struct BoundCallStub {
    jit::ExecutableCode code_block;
    tivra_func_t* entry = nullptr;
};

BoundCallStub make_bound_call_stub(void (*native)(uint8_t* rdram, tivra_context* ctx, uint64_t bound),
                                   uint64_t bound);

// The handler behind a system call when the inputs name none: prints and exits with status 1.
[[noreturn]] void live_syscall_trap(uint8_t* rdram, tivra_context* ctx, uint32_t vram);

} // namespace N64Tivra
