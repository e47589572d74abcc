// The live generator's run: function entries and returns, calls, labels and branches,
// jump tables, traps, and the end of the run that hands the code over.
#include "float_helpers.hpp"
#include "run_state.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace N64Tivra {

using namespace Xbyak::util;

namespace {

// Placeholders of patchable call slots until the linker fills them.
const CallSlot unlinked_import = reinterpret_cast<CallSlot>(~uintptr_t{0});
// The two placeholders differ from each other, so an unpatched import slot and an unpatched
// reference slot stay apart.
const CallSlot unlinked_reference = reinterpret_cast<CallSlot>(~uintptr_t{1});

// rdi = rdram.
void load_rdram(jit::CodeEmitter& e) {
    // The mov to eax zero-extends, so rax holds 0x80000000 and rdi becomes membase minus that; a
    // guest address 0x80000400 added to rdi lands at membase plus 0x400.
    e.mov(eax, 0x80000000);
    e.mov(rdi, jit::membase);
    e.sub(rdi, rax);
}

// Emits nothing unless the map has a hook for this function index; otherwise run_hook receives the
// translated arguments plus the hook's value in rdx.
void call_hook(jit::CodeEmitter& e, const LiveGeneratorInputs& inputs, const std::unordered_map<uint32_t, uint64_t>& hooks,
               size_t func_index) {
    auto hook = hooks.find(static_cast<uint32_t>(func_index));
    if (hook == hooks.end()) {
        return;
    }
    e.load_translated_args();
    e.mov(rdx, hook->second);
    e.call_native(reinterpret_cast<const void*>(inputs.run_hook));
}

// Calls the translated function whose address is in rax.
void call_translated_in_rax(jit::CodeEmitter& e) {
    // The target is held in r11 while the argument registers are loaded, then called through it.
    e.mov(r11, rax);
    e.load_translated_args();
    e.call(r11);
}

} // namespace

// Fallback used by gen_syscall when no syscall_entry is given: it reports the guest address and
// ends the process with status 1.
void live_syscall_trap(uint8_t*, tivra_context*, uint32_t vram) {
    std::fprintf(stderr, "Unhandled system call in mod code at 0x%08X\n", vram);
    std::exit(1);
}

// Writes the function into every call slot recorded for this import index; an index with no sites
// changes nothing.
void LiveGeneratorOutput::set_import_target(size_t import_index, tivra_func_t* function) {
    auto [begin, end] = import_call_sites.equal_range(import_index);
    for (auto site = begin; site != end; ++site) {
        *site->second = function;
    }
}

LiveGenerator::LiveGenerator(size_t function_count, const LiveGeneratorInputs& inputs)
    : inputs_(inputs), state_(std::make_unique<LiveRunState>(function_count)) {}

LiveGenerator::~LiveGenerator() = default;

// Picks the registers to pin for this function, or none when the index is past the symbol list,
// before translate_function drives the gen_ callbacks below.
bool LiveGenerator::translate(const SymbolContext& context, size_t func_index, std::ostream& output,
                              StaticFunctionLists* static_funcs, bool tag_reference_relocs) {
    state_->pinned = func_index < context.functions.size() ? live::choose_pinned(context.functions[func_index])
                                                           : std::array<const Xbyak::Reg64*, 32>{};
    return translate_function(*this, context, func_index, output, static_funcs, tag_reference_relocs);
}

void LiveGenerator::gen_function_prologue(const std::string& name, size_t func_index) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // An index out of range, or a function whose entry was already placed, fails the whole run.
    if (func_index >= s.function_entries.size() || s.function_entries[func_index].placed) {
        s.failed = true;
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    s.function_name = name;
    LiveLabel& entry = s.function_entries[func_index];
    e.align(16);
    entry.offset = e.place(*entry.label);
    entry.placed = true;
    e.enter_function();
    call_hook(e, inputs_, inputs_.entry_hooks, func_index);
    // Pinned registers are reloaded after the entry hook, so they start from whatever state the
    // hook left.
    live::reload_pinned(s);
}

// Runs even after a failure: it checks that every branch was closed and every label named by a
// goto or label was placed, then clears the per-function state.
void LiveGenerator::gen_function_epilogue() const {
    LiveRunState& s = *state_;
    if (!s.open_branches.empty()) {
        s.failed = true;
        s.open_branches.clear();
    }
    for (const auto& [name, label] : s.labels) {
        if (!label.placed) {
            s.failed = true;
        }
    }
    // Case names are resolved to code offsets now, while this function's labels still exist; the
    // final host addresses are written in finish. Tables resolved before a failure stay in the
    // list.
    for (size_t t = 0; t < s.pending_case_names.size() && !s.failed; t++) {
        ResolvedCaseTable table;
        for (const std::string& name : s.pending_case_names[t]) {
            auto found = s.labels.find(name);
            if (found == s.labels.end() || !found->second.placed) {
                s.failed = true;
                break;
            }
            table.case_offsets.push_back(found->second.offset);
        }
        if (!s.failed) {
            table.addresses = std::move(s.pending_address_tables[t]);
            s.resolved_case_tables.push_back(std::move(table));
        }
    }
    // Clearing here, even on failure, keeps one function's labels and tables from leaking into the
    // next.
    s.pending_case_names.clear();
    s.pending_address_tables.clear();
    s.labels.clear();
}

void LiveGenerator::gen_call_by_lookup(uint32_t target) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    // Pinned registers are written back before any native or translated call and reloaded after
    // it, so both sides see the same guest registers.
    live::flush_pinned(s);
    e.mov(edi, target);
    // get_function takes the guest address in edi and returns the host function pointer in rax.
    e.call_native(reinterpret_cast<const void*>(inputs_.get_function));
    call_translated_in_rax(e);
    live::reload_pinned(s);
}

void LiveGenerator::gen_call_by_register(uint32_t reg) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    // The lookup takes the low 32 bits.
    live::load_operand(s, rdi, OperandKind::Rs, InstrFields{.rs = reg});
    live::flush_pinned(s);
    e.call_native(reinterpret_cast<const void*>(inputs_.get_function));
    call_translated_in_rax(e);
    live::reload_pinned(s);
}

void LiveGenerator::gen_call_reference_symbol(const SymbolContext&, uint16_t section_index, size_t symbol_index,
                                              uint32_t target_offset) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    const bool import = section_index == section_import;
    // The call goes indirectly through a slot holding a placeholder, which the linker patches
    // later. A reference slot is keyed by target offset in the high 32 bits and section index in
    // the low bits, so section 3 at offset 0x10 gives 0x0000001000000003.
    CallSlot& slot = s.call_slots.emplace_back(import ? unlinked_import : unlinked_reference);
    if (import) {
        s.import_calls.emplace(symbol_index, &slot);
    } else {
        s.reference_calls.push_back({(uint64_t{target_offset} << 32) + section_index, &slot});
    }
    live::flush_pinned(s);
    e.load_translated_args();
    e.call_through_slot(reinterpret_cast<void* const*>(&slot));
    live::reload_pinned(s);
}

void LiveGenerator::gen_call_direct(const SymbolContext&, size_t func_index) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // The callee's label may be placed later; finish fails the run if any recorded direct callee
    // was never placed.
    if (func_index >= s.function_entries.size()) {
        s.failed = true;
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    s.direct_callees.push_back(func_index);
    live::flush_pinned(s);
    e.load_translated_args();
    e.call(*s.function_entries[func_index].label);
    live::reload_pinned(s);
}

// Calls by name are not supported here and fail the run.
void LiveGenerator::gen_call_named(const std::string&) const { state_->failed = true; }

void LiveGenerator::gen_goto(const std::string& label) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // operator[] creates the label on first use, which allows a forward goto; the epilogue fails
    // if it is never placed. T_NEAR allows a 32-bit displacement.
    s.emitter->jmp(*s.labels[label].label, jit::CodeEmitter::T_NEAR);
}

void LiveGenerator::gen_label(const std::string& label) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // Control can reach a label from more than one place, so whatever rax was known to hold no
    // longer applies.
    live::forget_rax(s);
    LiveLabel& entry = s.labels[label];
    // Placing the same label again keeps its first position.
    if (!entry.placed) {
        entry.offset = s.emitter->place(*entry.label);
        entry.placed = true;
    }
}

void LiveGenerator::gen_jump_table_addend(const JumpTableInfo&, uint32_t) const {}

// Emits the comparison and an inverted conditional jump over the branch body, to a label that
// gen_branch_close places. Operand shapes it cannot encode fail the run: other conversions, mixed
// conversions, word views, reserved operands, relocations, or a comparison outside Equal to
// GreaterEqual.
void LiveGenerator::gen_branch_open(const BranchOpEntry& op, const InstrFields& f) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    using B = BinaryOpKind;
    const OperandKind a = op.operands.operands[0];
    const OperandKind b = op.operands.operands[1];
    const UnaryOpKind first = op.operands.conversions[0];
    const B kind = op.comparison;
    // The comparison is signed or unsigned as a whole: a second conversion can only repeat the first.
    const UnaryOpKind second = op.operands.conversions[1];
    if ((first != UnaryOpKind::None && first != UnaryOpKind::Signed && first != UnaryOpKind::Unsigned64) ||
        (second != UnaryOpKind::None && second != first) || live::is_word_view(a) || live::is_word_view(b) ||
        live::is_reserved(a) || live::is_reserved(b) || f.reloc_type != 0 || kind < B::Equal ||
        kind > B::GreaterEqual) {
        s.failed = true;
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    // Checked before b is loaded, because when rax holds b it is copied to rcx first, and only
    // then is a loaded into rax.
    const bool a_in_rax = live::rax_holds(s, a, f);
    const bool b_is_zero = b == OperandKind::Zero || live::is_zero_gpr(b, f);
    if (!b_is_zero) {
        live::rax_holds(s, b, f) ? e.mov(rcx, rax) : live::load_operand(s, rcx, b, f);
    }
    if (!a_in_rax) {
        live::load_operand(s, rax, a, f);
    }
    // Against zero, test rax, rax sets the same flags as comparing with 0 and needs no second
    // register.
    b_is_zero ? e.test(rax, rax) : e.cmp(rax, rcx);
    Xbyak::Label& skip = *s.open_branches.emplace_back(std::make_unique<Xbyak::Label>());
    // Only Signed picks the signed jumps; None and Unsigned64 use unsigned ones.
    const bool is_signed = first == UnaryOpKind::Signed;
    // Each jump is the opposite of the comparison: for a signed Less, jge skips the body, so the
    // body runs only when rax is below rcx.
    switch (kind) {
    case B::Equal: e.jne(skip); break;
    case B::NotEqual: e.je(skip); break;
    case B::Less: is_signed ? e.jge(skip) : e.jae(skip); break;
    case B::LessEqual: is_signed ? e.jg(skip) : e.ja(skip); break;
    case B::Greater: is_signed ? e.jle(skip) : e.jbe(skip); break;
    // Any remaining kind in range is treated as GreaterEqual.
    default: is_signed ? e.jl(skip) : e.jb(skip); break;
    }
}

void LiveGenerator::gen_branch_close() const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    if (s.open_branches.empty()) {
        s.failed = true;
        return;
    }
    // Branches close innermost first, so the last opened label is placed; closing with none open
    // fails the run.
    s.emitter->L(*s.open_branches.back());
    s.open_branches.pop_back();
    live::forget_rax(s);
}

void LiveGenerator::gen_switch_open(const SymbolContext& context, const JumpTableInfo& table, uint32_t reg) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    // Case names follow the L_ plus eight hex digits format, so they match the labels gen_label
    // places for the same addresses. The epilogue resolves them, and finish fills the address
    // table allocated here.
    std::vector<std::string>& names = s.pending_case_names.emplace_back();
    for (uint32_t entry : table.entries) {
        names.push_back(fmt::format("L_{:08X}", entry));
    }
    const size_t count = table.entries.size();
    uint64_t* addresses = s.pending_address_tables.emplace_back(std::make_unique<uint64_t[]>(count)).get();

    // rax becomes the register value minus the table base, which is a byte offset into 4-byte
    // guest entries.
    live::load_operand(s, rax, OperandKind::Rs, InstrFields{.rs = reg});
    const SectionInfo& section = context.sections[table.section_index];
    if (section.relocatable) {
        InstrFields reloc;
        // Uses the section's mapped origin when one is given, and the section index itself
        // otherwise; the address is loaded as a relocation.
        reloc.reloc_section_index = table.section_index < inputs_.section_origins.size()
                                        ? static_cast<uint16_t>(inputs_.section_origins[table.section_index])
                                        : table.section_index;
        reloc.reloc_target_section_offset = table.vram - section.ram_addr;
        live::load_reloc_address(e, rcx, inputs_, reloc);
        e.sub(rax, rcx);
    } else {
        // The base is sign-extended from 32 bits to match guest register values, so 0x80001000
        // becomes 0xFFFFFFFF80001000.
        e.mov(rcx, static_cast<int64_t>(static_cast<int32_t>(table.vram)));
        e.sub(rax, rcx);
    }
    // The site keeps the pinned set, so the stub that finish builds later can flush the right
    // registers.
    SwitchErrorSite& error = s.switch_errors.emplace_back(
        SwitchErrorSite{s.function_name, table.jr_vram, table.vram, std::make_unique<Xbyak::Label>(), s.pinned});
    // The unsigned compare against 4 times the count also catches values below the base, which
    // wrap to large numbers. With 5 entries the limit is 20, and an offset of 8 reads the 8-byte
    // host address at byte 16, index 2, hence the scale of 2.
    e.mov(rcx, 4 * count);
    e.cmp(rax, rcx);
    e.jae(*error.jump);
    e.mov(rcx, reinterpret_cast<uint64_t>(addresses));
    e.jmp(qword[rcx + rax * 2]);
}

// Switches are emitted entirely in gen_switch_open and finish, so these callbacks add nothing.
void LiveGenerator::gen_switch_case(uint32_t, const std::string&) const {}

void LiveGenerator::gen_switch_error(uint32_t, uint32_t) const {}

void LiveGenerator::gen_switch_close() const {}

void LiveGenerator::gen_return(const SymbolContext&, size_t func_index) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // Guest registers are written back before the return hook and the exit, so both see the final
    // values.
    live::flush_pinned(s);
    call_hook(*s.emitter, inputs_, inputs_.return_hooks, func_index);
    s.emitter->leave_function();
}

void LiveGenerator::gen_check_fr(uint32_t) const {}

void LiveGenerator::gen_check_nan(uint32_t, bool) const {}

void LiveGenerator::gen_cop0_status_read(uint32_t reg) const {
    LiveRunState& s = *state_;
    // Writes to register 0 are discarded, so no call is emitted. The status native's 32-bit result
    // is sign-extended before it is stored.
    if (s.failed || reg == 0) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    e.mov(rdi, jit::context);
    live::call_native_flushed(s, reinterpret_cast<const void*>(inputs_.cop0_status_read));
    e.movsxd(rax, eax);
    live::store_gpr(s, reg, rax);
}

void LiveGenerator::gen_cop0_read(uint32_t reg, uint32_t cop0_reg) const {
    LiveRunState& s = *state_;
    if (s.failed || reg == 0) {
        return;
    }
    s.emitter->mov(edi, cop0_reg);
    live::call_native_flushed(s, reinterpret_cast<const void*>(&live::read_cop0));
    live::store_gpr(s, reg, rax);
}

void LiveGenerator::gen_cop0_status_write(uint32_t reg) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    e.mov(rdi, jit::context);
    // The status writer takes the context in rdi and the new value in rsi.
    live::load_operand(s, rsi, OperandKind::Rs, InstrFields{.rs = reg});
    live::call_native_flushed(s, reinterpret_cast<const void*>(inputs_.cop0_status_write));
}

void LiveGenerator::gen_cop1_cs_read(uint32_t reg) const {
    LiveRunState& s = *state_;
    if (s.failed || reg == 0) {
        return;
    }
    live::call_native_flushed(s, reinterpret_cast<const void*>(&live::read_cop1_cs));
    live::store_gpr(s, reg, rax);
}

void LiveGenerator::gen_cop1_cs_write(uint32_t reg) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    live::load_operand(s, rdi, OperandKind::Rs, InstrFields{.rs = reg});
    live::call_native_flushed(s, reinterpret_cast<const void*>(&live::write_cop1_cs));
}

void LiveGenerator::gen_syscall(uint32_t instr_vram) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    e.load_translated_args();
    // The syscall native gets the translated arguments plus the instruction's address in edx,
    // falling back to live_syscall_trap when no entry is given.
    e.mov(edx, instr_vram);
    live::call_native_flushed(s, inputs_.syscall_entry != nullptr ? reinterpret_cast<const void*>(inputs_.syscall_entry)
                                                                  : reinterpret_cast<const void*>(&live_syscall_trap));
}

void LiveGenerator::gen_break(uint32_t instr_vram) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    s.emitter->mov(edi, instr_vram);
    live::call_native_flushed(s, reinterpret_cast<const void*>(inputs_.do_break));
}

void LiveGenerator::gen_pause_self() const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    // The idle-loop native receives rdram in rdi, derived from membase by load_rdram.
    load_rdram(*s.emitter);
    live::call_native_flushed(s, reinterpret_cast<const void*>(inputs_.idle_loop));
}

void LiveGenerator::gen_trigger_event(uint32_t event_index) const {
    LiveRunState& s = *state_;
    if (s.failed) {
        return;
    }
    jit::CodeEmitter& e = *s.emitter;
    e.load_translated_args();
    // Event indices are offset by base_event_index before the call.
    e.mov(edx, event_index + inputs_.base_event_index);
    live::call_native_flushed(s, reinterpret_cast<const void*>(inputs_.trigger_event));
}

void LiveGenerator::gen_comment(const std::string&) const {}

LiveGeneratorOutput LiveGenerator::finish() {
    LiveGeneratorOutput output;
    LiveRunState& s = *state_;
    // A direct call to a function that was never placed fails the run. Every path below drops the
    // run state, and only the last one sets succeeded.
    for (size_t callee : s.direct_callees) {
        if (!s.function_entries[callee].placed) {
            s.failed = true;
        }
    }
    if (s.failed) {
        state_.reset();
        return output;
    }
    jit::CodeEmitter& e = *s.emitter;
    try {
        // Switch-error stubs go after all functions. Each flushes its own pinned set, calls
        // switch_error with the function name, jr address and table address, then jumps to one
        // shared exit.
        if (!s.switch_errors.empty()) {
            Xbyak::Label exit;
            for (SwitchErrorSite& error : s.switch_errors) {
                // The name is copied into storage owned by the output, because its pointer is
                // baked into the code.
                std::unique_ptr<char[]>& name =
                    output.saved_names.emplace_back(std::make_unique<char[]>(error.function_name.size() + 1));
                std::memcpy(name.get(), error.function_name.c_str(), error.function_name.size() + 1);
                e.L(*error.jump);
                live::flush_pinned(e, error.pinned);
                e.mov(rdi, reinterpret_cast<uint64_t>(name.get()));
                e.mov(esi, error.jr_vram);
                e.mov(edx, error.table_vram);
                e.call_native(reinterpret_cast<const void*>(inputs_.switch_error));
                e.jmp(exit);
            }
            e.L(exit);
            e.leave_function();
        }
        output.code_block = e.finish();
    } catch (const Xbyak::Error&) {
        state_.reset();
        return output;
    }
    output.code_length = e.getSize();
    // An empty block for code of nonzero length means the code could not be handed over.
    if (output.code_block.empty() && output.code_length != 0) {
        state_.reset();
        return output;
    }
    // Addresses are listed in function-index order, with null for any entry never placed.
    for (const LiveLabel& entry : s.function_entries) {
        output.function_addresses.push_back(
            entry.placed ? reinterpret_cast<tivra_func_t*>(const_cast<void*>(output.code_block.at(entry.offset)))
                         : nullptr);
    }
    output.reference_call_sites = std::move(s.reference_calls);
    output.import_call_sites = std::move(s.import_calls);
    output.call_slots = std::move(s.call_slots);
    // Each case address is final only now; moving the unique_ptr keeps the array where the emitted
    // jump already points.
    for (ResolvedCaseTable& table : s.resolved_case_tables) {
        for (size_t i = 0; i < table.case_offsets.size(); i++) {
            table.addresses[i] = reinterpret_cast<uint64_t>(output.code_block.at(table.case_offsets[i]));
        }
        output.case_tables.push_back(std::move(table.addresses));
    }
    output.succeeded = true;
    state_.reset();
    return output;
}

// Loads bound into rdx and tail-jumps to native, leaving rdi and rsi untouched, so native receives
// the caller's rdram and context plus bound. The entry is null if the block came back empty.
BoundCallStub make_bound_call_stub(void (*native)(uint8_t* rdram, tivra_context* ctx, uint64_t bound),
                                   uint64_t bound) {
    jit::CodeEmitter e;
    e.mov(rdx, bound);
    e.mov(rax, reinterpret_cast<uint64_t>(native));
    e.jmp(rax);
    BoundCallStub stub;
    stub.code_block = e.finish();
    stub.entry = stub.code_block.empty() ? nullptr
                                         : reinterpret_cast<tivra_func_t*>(const_cast<void*>(stub.code_block.at(0)));
    return stub;
}

} // namespace N64Tivra
