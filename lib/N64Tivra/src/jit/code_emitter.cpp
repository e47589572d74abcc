/*
 * Builds x86-64 code with xbyak in a heap buffer that grows as needed. enter_function and
 * leave_function bracket each translated function: they save the callee-saved registers and derive
 * the membase and context registers from the two incoming arguments. The call helpers use absolute
 * addresses. finish copies the buffer into executable memory.
 */
#include <N64Tivra/jit/code_emitter.hpp>

namespace N64Tivra::jit {

using namespace Xbyak::util;

namespace {

// Keeps xbyak's growing buffer in plain heap memory that is never made executable.
class BufferAllocator final : public Xbyak::Allocator {
public:
    bool useProtect() const override { return false; }
};

BufferAllocator buffer_allocator;

constexpr size_t initial_buffer_size = 64 * 1024;

} // namespace

// AutoGrow code stays unusable until ready() resolves its labels, which finish does.
CodeEmitter::CodeEmitter() : Xbyak::CodeGenerator(initial_buffer_size, Xbyak::AutoGrow, &buffer_allocator) {
    // Growing buffers only take near jumps.
    setDefaultJmpNEAR(true);
}

// Six pushes plus the 8-byte adjustment keep calls aligned: rsp is 8 mod 16 on entry, and 8 + 48 +
// 8 = 64. Because membase is rdi + 0x80000000, a sign-extended guest address 0xFFFFFFFF80001000
// reaches rdi + 0x1000.
void CodeEmitter::enter_function() {
    push(rbx);
    push(r12);
    push(r13);
    push(r14);
    push(r15);
    push(rbp);
    sub(rsp, 8);
    mov(eax, 0x80000000);
    lea(membase, ptr[rdi + rax]);
    mov(context, rsi);
}

void CodeEmitter::leave_function() {
    add(rsp, 8);
    pop(rbp);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
    pop(rbx);
    ret();
}

// Rebuilds the two arguments enter_function received, so a called translated function sets up the
// same membase and context. Clobbers rax.
void CodeEmitter::load_translated_args() {
    mov(eax, 0x80000000);
    mov(rdi, membase);
    sub(rdi, rax);
    mov(rsi, context);
}

// The call goes through rax, so targets beyond rel32 range work; rax is clobbered.
void CodeEmitter::call_native(const void* function) {
    mov(rax, reinterpret_cast<uint64_t>(function));
    call(rax);
}

// Reads the pointer at call time, so storing a new one into the slot redirects later calls.
void CodeEmitter::call_through_slot(void* const* slot) {
    mov(rax, reinterpret_cast<uint64_t>(slot));
    call(qword[rax]);
}

size_t CodeEmitter::place(Xbyak::Label& label) {
    L(label);
    return getSize();
}

ExecutableCode CodeEmitter::finish() {
    ready();
    return ExecutableCode::from_bytes(getCode(), getSize());
}

} // namespace N64Tivra::jit
