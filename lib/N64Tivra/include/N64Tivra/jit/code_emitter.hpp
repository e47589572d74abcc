// The x86-64 code emitter behind the live generator: an assembler over xbyak that writes
// into ordinary read-write memory, plus the executable blocks the finished code is moved
// into. Code memory is written while read-write and only then switched to read-execute;
// no page is ever writable and executable at once.
#pragma once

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

// A block of read-execute memory holding finished code. Owned by one holder.
class ExecutableCode {
public:
    ExecutableCode() = default;
    ~ExecutableCode();
    ExecutableCode(ExecutableCode&& other) noexcept;
    ExecutableCode& operator=(ExecutableCode&& other) noexcept;
    ExecutableCode(const ExecutableCode&) = delete;
    ExecutableCode& operator=(const ExecutableCode&) = delete;

    // Copies size bytes of position-independent code into fresh pages and makes them
    // read-execute. Empty on failure, or when size is 0.
    static ExecutableCode from_bytes(const uint8_t* bytes, size_t size);

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }
    const void* at(size_t offset) const { return data_ + offset; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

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
