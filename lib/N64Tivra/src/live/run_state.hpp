// The state of one live generator run, shared by its control-flow and data-flow halves.
#pragma once

#include <N64Tivra/jit/code_emitter.hpp>
#include <N64Tivra/live_generator.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace N64Tivra {

struct LiveLabel {
    std::unique_ptr<Xbyak::Label> label = std::make_unique<Xbyak::Label>();
    bool placed = false;
    size_t offset = 0;
};

struct ResolvedCaseTable {
    std::vector<size_t> case_offsets;
    std::unique_ptr<uint64_t[]> addresses;
};

struct SwitchErrorSite {
    std::string function_name;
    uint32_t jr_vram;
    uint32_t table_vram;
    std::unique_ptr<Xbyak::Label> jump;
    std::array<const Xbyak::Reg64*, 32> pinned;
};

// The general register whose value rax still holds because the code just before stored it
// from there. Valid only while nothing has been emitted or placed since; it spares the
// next instruction a reload through memory.
struct RaxHolds {
    uint32_t gpr = 0;
    size_t at = SIZE_MAX;
};

// The emitter comes first so that it outlives every label that refers to it.
struct LiveRunState {
    std::unique_ptr<jit::CodeEmitter> emitter = std::make_unique<jit::CodeEmitter>();
    bool failed = false;
    std::string function_name;
    std::unordered_map<std::string, LiveLabel> labels;
    std::vector<LiveLabel> function_entries;
    std::vector<size_t> direct_callees;
    std::vector<std::vector<std::string>> pending_case_names;
    std::vector<std::unique_ptr<uint64_t[]>> pending_address_tables;
    std::vector<ResolvedCaseTable> resolved_case_tables;
    std::vector<ReferenceCallSite> reference_calls;
    std::unordered_multimap<size_t, CallSlot*> import_calls;
    std::deque<CallSlot> call_slots;
    std::vector<SwitchErrorSite> switch_errors;
    // The ends of the open conditional blocks, innermost last: a trap in a branch's delay
    // slot opens one inside another.
    std::vector<std::unique_ptr<Xbyak::Label>> open_branches;
    RaxHolds rax_holds;
    // The host registers that hold general registers for the whole of the current
    // function (null: the register lives in the context).
    std::array<const Xbyak::Reg64*, 32> pinned{};

    explicit LiveRunState(size_t function_count) : function_entries(function_count) {}
};

namespace live {

// Context layout of the register record.
inline constexpr uint32_t fpr_base = offsetof(tivra_context, f0);
inline constexpr uint32_t f_odd_offset = offsetof(tivra_context, f_odd);

inline Xbyak::Address gpr_at(uint32_t reg) { return Xbyak::util::qword[jit::context + 8 * reg]; }
inline Xbyak::Address fpr_at(uint32_t fpr) { return Xbyak::util::qword[jit::context + fpr_base + 8 * fpr]; }
inline Xbyak::Address fpr_low_at(uint32_t fpr) { return Xbyak::util::dword[jit::context + fpr_base + 8 * fpr]; }

// The 32-bit word view of floating-point register n; an odd n goes through the context's
// odd-register pointer, loaded into pointer_scratch.
Xbyak::Address fpr_word(jit::CodeEmitter& e, uint32_t fpr, const Xbyak::Reg64& pointer_scratch);

bool is_word_view(OperandKind kind);
bool is_reserved(OperandKind kind);
bool is_immediate(OperandKind kind);
// Rd, Rs or Rt naming register 0.
bool is_zero_gpr(OperandKind kind, const InstrFields& f);
// The register number of an fd/fs/ft operand.
uint32_t fpr_number(OperandKind kind, const InstrFields& f);
// The value of an immediate-like operand (no relocation).
int64_t immediate_value(OperandKind kind, const InstrFields& f);

// Chooses the general registers a function with a loop keeps in host registers: the ones
// its instructions name most often.
std::array<const Xbyak::Reg64*, 32> choose_pinned(const FunctionInfo& func);
// Loads every pinned register from the context (function entry, after a call).
void reload_pinned(LiveRunState& s);
// Stores every pinned register into the context, so that whatever runs next sees exact
// values (before calls, traps and returns).
void flush_pinned(jit::CodeEmitter& e, const std::array<const Xbyak::Reg64*, 32>& pinned);
inline void flush_pinned(LiveRunState& s) { flush_pinned(*s.emitter, s.pinned); }
// Calls a native with the context exact around it; the native may change the context.
void call_native_flushed(LiveRunState& s, const void* function);

// A general register's 64-bit value, and its low word sign- or zero-extended.
void load_gpr(LiveRunState& s, const Xbyak::Reg64& dst, uint32_t reg);
void load_gpr_word(LiveRunState& s, const Xbyak::Reg64& dst, uint32_t reg, bool is_signed);
// Sets a general register (never register 0).
void store_gpr(LiveRunState& s, uint32_t reg, const Xbyak::Reg64& src);

// Loads an operand as a 64-bit integer: word and single views are sign-extended 32-bit
// values (dst serves as the odd-register pointer).
void load_operand(LiveRunState& s, const Xbyak::Reg64& dst, OperandKind kind, const InstrFields& f);
// Stores src into an operand: 32 bits into word and single views (pointer_scratch serves
// as the odd-register pointer), else 64 bits.
void store_operand(LiveRunState& s, OperandKind kind, const Xbyak::Reg64& src, const InstrFields& f,
                   const Xbyak::Reg64& pointer_scratch);
// A float or double view's memory operand.
Xbyak::Address float_operand(OperandKind kind, const InstrFields& f);

// Whether rax holds the general-register operand (never register 0) right now.
bool rax_holds(const LiveRunState& s, OperandKind kind, const InstrFields& f);
// Notes that rax holds the general-register operand just stored from it.
void remember_rax(LiveRunState& s, OperandKind kind, const InstrFields& f);
inline void forget_rax(LiveRunState& s) { s.rax_holds = {}; }

// dst = the relocated address R of the instruction's relocation, as a sign-extended value.
void load_reloc_address(jit::CodeEmitter& e, const Xbyak::Reg64& dst, const LiveGeneratorInputs& inputs,
                        const InstrFields& f);

} // namespace live

} // namespace N64Tivra
