// A constant-time allocator with power-of-two size classes whose bookkeeping lives inside
// the memory it manages, as 32-bit offsets from its base. Every access goes through a
// bounds-checked accessor: the memory belongs to the guest, which may have overwritten
// it, so no value read from it can steer a host access outside the managed range.
#pragma once

#include "tivra/heap.hpp"

#include <cstdint>
#include <cstring>

namespace tivra {

class GuestAllocator {
public:
    static constexpr uint32_t alignment = 16;
    static constexpr uint32_t header_size = 16;
    static constexpr uint32_t record_size = 160; // the first fragment's offset
    static constexpr uint32_t min_fragment = 32;
    static constexpr uint32_t max_capacity = 0x80000000u;
    static constexpr uint32_t bin_count = 32;

    GuestAllocator(uint8_t* base, uint32_t size) : base_(base), size_(size) {}

    // False (a heap that serves nothing) for a null or unaligned base or a size below 192.
    bool initialise();
    // Payload offset from the base, or 0.
    uint32_t allocate(uint32_t amount);
    // False when the offset is not a payload this allocator handed out and still holds.
    bool release(uint32_t payload);

    bool invariants_hold() const;
    HeapDiagnostics diagnostics() const;

private:
    // Record fields.
    static constexpr uint32_t mask_field = bin_count * 4;
    static constexpr uint32_t capacity_field = mask_field + 4;
    static constexpr uint32_t allocated_field = capacity_field + 4;
    static constexpr uint32_t peak_allocated_field = allocated_field + 4;
    static constexpr uint32_t peak_request_field = peak_allocated_field + 4;
    static constexpr uint32_t out_of_memory_field = peak_request_field + 8;
    // Fragment fields.
    static constexpr uint32_t next_field = 0;
    static constexpr uint32_t prev_field = 4;
    static constexpr uint32_t size_field = 8;
    static constexpr uint32_t used_field = 12;
    static constexpr uint32_t next_free_field = header_size;
    static constexpr uint32_t prev_free_field = header_size + 4;

    // Reads outside the range give 0; writes outside it are dropped.
    template <typename T>
    T read(uint32_t offset) const {
        T value{};
        if (static_cast<uint64_t>(offset) + sizeof(T) <= size_) {
            std::memcpy(&value, base_ + offset, sizeof(T));
        }
        return value;
    }
    template <typename T>
    void write(uint32_t offset, T value) {
        if (static_cast<uint64_t>(offset) + sizeof(T) <= size_) {
            std::memcpy(base_ + offset, &value, sizeof(T));
        }
    }
    uint32_t load(uint32_t offset) const { return read<uint32_t>(offset); }
    void store(uint32_t offset, uint32_t value) { write(offset, value); }
    uint64_t load64(uint32_t offset) const { return read<uint64_t>(offset); }
    void store64(uint32_t offset, uint64_t value) { write(offset, value); }
    uint8_t load8(uint32_t offset) const { return read<uint8_t>(offset); }
    void store8(uint32_t offset, uint8_t value) { write(offset, value); }

    uint32_t end() const { return record_size + load(capacity_field); }
    // A fragment offset read from the heap, or 0 when it cannot be one.
    uint32_t checked_fragment(uint32_t offset) const;
    static uint32_t bin_of(uint32_t size);
    void push(uint32_t fragment);
    void unlink(uint32_t fragment);
    // `first` absorbs the fragment that follows it in address order.
    void absorb_next(uint32_t first, uint32_t next);
    bool is_free(uint32_t fragment) const { return fragment != 0 && load8(fragment + used_field) == 0; }

    uint8_t* base_;
    uint32_t size_;
};

} // namespace tivra
