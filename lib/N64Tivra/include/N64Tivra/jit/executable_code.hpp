// A block of executable code moved out of the emitter's read-write buffer. Code memory is
// written while read-write and only then switched to read-execute; no page is ever
// writable and executable at once. Kept apart from the emitter so holders of finished code
// need not see the assembler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace N64Tivra::jit {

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

} // namespace N64Tivra::jit
