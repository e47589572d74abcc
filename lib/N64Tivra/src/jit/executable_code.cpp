/*
 * Owns one block of executable memory from the platform layer. from_bytes copies bytes into it and
 * makes it read-execute, returning an empty object on empty input or any failure. The destructor
 * frees the block. Moves hand the block over and leave the source empty, so it is freed only once.
 */
#include <N64Tivra/jit/executable_code.hpp>

#include <platform/platform.h>

#include <cstring>
#include <utility>

namespace N64Tivra::jit {

ExecutableCode::~ExecutableCode() { platform::free_code_memory(data_, size_); }

ExecutableCode::ExecutableCode(ExecutableCode&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ExecutableCode& ExecutableCode::operator=(ExecutableCode&& other) noexcept {
    if (this != &other) {
        platform::free_code_memory(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ExecutableCode ExecutableCode::from_bytes(const uint8_t* bytes, size_t size) {
    ExecutableCode code;
    if (size == 0) {
        return code;
    }
    void* memory = platform::allocate_code_memory(size);
    if (memory == nullptr) {
        return code;
    }
    std::memcpy(memory, bytes, size);
    // The bytes are written before the switch to read-execute; if the switch fails, the block is
    // freed so nothing leaks.
    if (!platform::protect_memory(memory, size, platform::Protection::ReadExecute)) {
        platform::free_code_memory(memory, size);
        return code;
    }
    code.data_ = static_cast<uint8_t*>(memory);
    code.size_ = size;
    return code;
}

} // namespace N64Tivra::jit
