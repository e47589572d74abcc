/*
 * Builds the virtual-memory calls on mmap, mprotect and madvise. Reserved ranges start
 * inaccessible and become usable through commit. The code-memory pair rounds sizes to whole pages
 * itself, so free_code_memory must receive the same size given to allocate_code_memory to unmap
 * the same pages.
 */
#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
int to_posix(Protection protection) {
    switch (protection) {
    case Protection::None:
        return PROT_NONE;
    case Protection::ReadOnly:
        return PROT_READ;
    case Protection::ReadWrite:
        return PROT_READ | PROT_WRITE;
    case Protection::ReadExecute:
        return PROT_READ | PROT_EXEC;
    }
    return PROT_NONE;
}

std::size_t round_to_pages(std::size_t size) {
    const std::size_t page = page_size();
    // With 4096-byte pages, 5000 rounds to (5000 + 4095) / 4096 * 4096 = 8192, and 0 stays 0.
    return (size + page - 1) / page * page;
}
} // namespace

std::size_t page_size() {
    // Queried once and cached in a function-local static.
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* reserve_memory(std::size_t size) {
    // MAP_NORESERVE keeps the system from setting aside swap for address space that may never be
    // committed.
    void* address = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

bool commit_memory(void* address, std::size_t size) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool decommit_memory(void* address, std::size_t size) {
    // Dropping the pages first makes a later commit see zeroes, as a fresh commit would.
    return madvise(address, size, MADV_DONTNEED) == 0 && mprotect(address, size, PROT_NONE) == 0;
}

void release_memory(void* address, std::size_t size) {
    if (address != nullptr) {
        munmap(address, size);
    }
}

bool protect_memory(void* address, std::size_t size, Protection protection) {
    return mprotect(address, size, to_posix(protection)) == 0;
}

void* allocate_code_memory(std::size_t size) {
    void* address = mmap(nullptr, round_to_pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void free_code_memory(void* address, std::size_t size) {
    if (address != nullptr) {
        munmap(address, round_to_pages(size));
    }
}

} // namespace platform
