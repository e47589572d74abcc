// The x86-64 code emitter behind the live generator: an assembler over xbyak that writes
// into ordinary read-write memory and moves the finished code into an executable block.
#pragma once

#include <N64Tivra/jit/executable_code.hpp>

#include <cstddef>
#include <cstdint>

#include <xbyak/xbyak.h>

namespace N64Tivra::jit {

// Register roles shared by every function the live generator emits (System V x86-64):
// the callee-saved registers hold the memory base, the context and the per-function
// condition flag, hi and lo, and rbp is saved so that generated code may keep a value in
// it across calls; the caller-saved ones are temporaries.
inline const Xbyak::Reg64& membase = Xbyak::util::rbx; // rdram + 0x80000000 (wrapping)
inline const Xbyak::Reg64& context = Xbyak::util::r12;
inline const Xbyak::Reg64& condition = Xbyak::util::r13;
inline const Xbyak::Reg64& hi = Xbyak::util::r14;
inline const Xbyak::Reg64& lo = Xbyak::util::r15;

// The assembler. Code is position independent: branches and calls among emitted code are
// relative, and every outside address (natives, tables, call slots) is loaded as a 64-bit
// constant, so the finished bytes may be copied anywhere.
class CodeEmitter : public Xbyak::CodeGenerator {
public:
    CodeEmitter();

    // Entry of a function with the translated-function signature (rdram in rdi, context
    // in rsi): saves the callee-saved registers and sets up membase and context. The stack
    // is 16-byte aligned afterwards, so calls need no further adjustment.
    void enter_function();
    // Restores the callee-saved registers and returns.
    void leave_function();
    // rdi = rdram, rsi = context: the arguments of a translated function or native.
    void load_translated_args();
    // Calls a native at a fixed address (clobbers rax and every caller-saved register).
    void call_native(const void* function);
    // Calls whatever function the writable slot holds when the call runs.
    void call_through_slot(void* const* slot);
    // Places the label at the current position and returns its offset.
    size_t place(Xbyak::Label& label);
    // Resolves the code and copies it into executable memory.
    ExecutableCode finish();
};

} // namespace N64Tivra::jit
