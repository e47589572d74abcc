// A zeroed emulated-memory block for tests: console address 0x80000000 at offset 0.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sorvane::testing {

class EmulatedMemory {
public:
    static constexpr std::size_t size = 8 * 1024 * 1024;

    EmulatedMemory() : block_(static_cast<uint8_t*>(std::aligned_alloc(4096, size))) { std::memset(block_.get(), 0, size); }

    uint8_t* rdram() const { return block_.get(); }

private:
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t, Free> block_;
};

} // namespace sorvane::testing
