#include "tivra/mods/mod_code.hpp"

#include "platform/platform.h"

#include <cstring>

namespace tivra::mods {

namespace {

// mprotect(page, length, read-write); copy 16 bytes from src to dst; mprotect(page, length,
// read-execute); returns the first failing call's result or 0. It runs from a code page of
// its own, so that no write ever makes the code that does it non-executable, whichever
// function's page is patched.
using EntryWriter = int (*)(void* page, size_t length, void* dst, const void* src);

constexpr uint8_t entry_writer_code[] = {
    0x49, 0x89, 0xD0,                   // mov r8, rdx
    0x49, 0x89, 0xC9,                   // mov r9, rcx
    0xB8, 0x0A, 0x00, 0x00, 0x00,       // mov eax, SYS_mprotect
    0xBA, 0x03, 0x00, 0x00, 0x00,       // mov edx, PROT_READ | PROT_WRITE
    0x0F, 0x05,                         // syscall
    0x85, 0xC0,                         // test eax, eax
    0x75, 0x16,                         // jnz done
    0xF3, 0x41, 0x0F, 0x6F, 0x01,       // movdqu xmm0, [r9]
    0xF3, 0x41, 0x0F, 0x7F, 0x00,       // movdqu [r8], xmm0
    0xB8, 0x0A, 0x00, 0x00, 0x00,       // mov eax, SYS_mprotect
    0xBA, 0x05, 0x00, 0x00, 0x00,       // mov edx, PROT_READ | PROT_EXEC
    0x0F, 0x05,                         // syscall
    0xC3,                               // done: ret
};

EntryWriter entry_writer() {
    static const EntryWriter writer = [] {
        void* code = platform::allocate_code_memory(sizeof(entry_writer_code));
        if (code == nullptr) {
            return EntryWriter{nullptr};
        }
        std::memcpy(code, entry_writer_code, sizeof(entry_writer_code));
        if (!platform::protect_memory(code, platform::page_size(), platform::Protection::ReadExecute)) {
            platform::free_code_memory(code, sizeof(entry_writer_code));
            return EntryWriter{nullptr};
        }
        return reinterpret_cast<EntryWriter>(code);
    }();
    return writer;
}

// Writes 16 bytes over a function's entry; the pages it spans end read-execute.
bool write_entry(tivra_func_t* native, const SavedEntry& bytes) {
    const EntryWriter writer = entry_writer();
    if (writer == nullptr) {
        return false;
    }
    const uintptr_t page = platform::page_size();
    const uintptr_t entry = reinterpret_cast<uintptr_t>(native);
    const uintptr_t first = entry / page * page;
    const uintptr_t end = (entry + bytes.size() + page - 1) / page * page;
    return writer(reinterpret_cast<void*>(first), end - first, reinterpret_cast<void*>(entry), bytes.data()) == 0;
}

} // namespace

bool patch_function_entry(tivra_func_t* native, GenericFunction replacement, SavedEntry* saved) {
    const uint64_t target = reinterpret_cast<uint64_t>(function_of(replacement));
    SavedEntry bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(native), bytes.size());
    if (saved != nullptr) {
        *saved = bytes;
    }
    // mov rax, target; jmp rax. The last 4 bytes stay as they were.
    bytes[0] = 0x48;
    bytes[1] = 0xB8;
    std::memcpy(&bytes[2], &target, sizeof(target));
    bytes[10] = 0xFF;
    bytes[11] = 0xE0;
    return write_entry(native, bytes);
}

bool restore_function_entry(tivra_func_t* native, const SavedEntry& saved) {
    return write_entry(native, saved);
}

} // namespace tivra::mods
