/*
 * Manages a heap whose bookkeeping lives in the heap memory itself. A record at offset 0 holds 32
 * free-list heads (4 bytes each), a bitmask of non-empty bins, the capacity and usage statistics.
 * Fragments follow it in an address-ordered doubly linked list, each with a 16-byte header of
 * next, prev, size and used. Free fragments also keep free-list links in their first payload
 * bytes. allocate takes the head of the first non-empty bin large enough and splits off the rest.
 * release merges a fragment with free neighbours before pushing it back onto a list.
 */
#include "heap/guest_allocator.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tivra {

// With record_size 160 and min_fragment 32, offsets 160, 192 and 224 pass but 170 does not. Offset
// 0 is never a fragment, so 0 serves as null.
uint32_t GuestAllocator::checked_fragment(uint32_t offset) const {
    // Fragments start at the record's end and on multiples of the minimum size after it.
    if (offset < record_size || offset >= end() || (offset - record_size) % min_fragment != 0) {
        return 0;
    }
    return offset;
}

uint32_t GuestAllocator::bin_of(uint32_t size) {
    // Bin b holds sizes from 32·2^b up to below 32·2^(b+1): 32 goes to bin 0, 64 and 96 to bin 1.
    // A size below 32 gives bit_width 0, and the result wraps past bin_count, so push and unlink
    // ignore it.
    return static_cast<uint32_t>(std::bit_width(size / min_fragment)) - 1;
}

bool GuestAllocator::initialise() {
    if (base_ == nullptr || reinterpret_cast<uintptr_t>(base_) % alignment != 0 || size_ < record_size + 32) {
        // With size_ 0 every read gives 0 and every write is dropped, so capacity reads as 0 and
        // allocate always fails.
        size_ = 0;
        return false;
    }
    // For size_ 1000, 840 bytes remain after the record, rounded down to 832.
    const uint32_t capacity = std::min(size_ - record_size, max_capacity) / min_fragment * min_fragment;
    std::memset(base_, 0, record_size);
    store(capacity_field, capacity);
    store(record_size + next_field, 0);
    store(record_size + prev_field, 0);
    store(record_size + size_field, capacity);
    store8(record_size + used_field, 0);
    // The whole capacity starts as one free fragment with no neighbours.
    push(record_size);
    return true;
}

void GuestAllocator::push(uint32_t fragment) {
    const uint32_t bin = bin_of(load(fragment + size_field));
    if (bin >= bin_count) {
        return;
    }
    const uint32_t head = checked_fragment(load(bin * 4));
    store(fragment + next_free_field, head);
    store(fragment + prev_free_field, 0);
    if (head != 0) {
        store(head + prev_free_field, fragment);
    }
    store(bin * 4, fragment);
    store(mask_field, load(mask_field) | (1u << bin));
}

void GuestAllocator::unlink(uint32_t fragment) {
    const uint32_t bin = bin_of(load(fragment + size_field));
    if (bin >= bin_count) {
        return;
    }
    const uint32_t next = checked_fragment(load(fragment + next_free_field));
    const uint32_t prev = checked_fragment(load(fragment + prev_free_field));
    if (prev != 0) {
        store(prev + next_free_field, next);
    } else {
        store(bin * 4, next);
    }
    if (next != 0) {
        store(next + prev_free_field, prev);
    }
    // When the fragment was the head, the head moved to next. The mask bit is cleared once the bin
    // is empty.
    if (load(bin * 4) == 0) {
        store(mask_field, load(mask_field) & ~(1u << bin));
    }
}

// Callers must take both fragments off their free lists first, since the combined size changes the
// bin.
void GuestAllocator::absorb_next(uint32_t first, uint32_t next) {
    store(first + size_field, load(first + size_field) + load(next + size_field));
    store(next + size_field, 0);
    const uint32_t after = checked_fragment(load(next + next_field));
    store(first + next_field, after);
    if (after != 0) {
        store(after + prev_field, first);
    }
}

uint32_t GuestAllocator::allocate(uint32_t amount) {
    if (amount == 0) {
        return 0;
    }
    // Recorded even for requests that then fail.
    store(peak_request_field, std::max(load(peak_request_field), amount));
    const uint32_t capacity = load(capacity_field);
    uint32_t fragment = 0;
    uint32_t size = 0;
    // Keeps amount + header_size from overflowing, and keeps bit_ceil at no more than 2^31,
    // because capacity never exceeds max_capacity.
    if (capacity >= header_size && amount <= capacity - header_size) {
        size = std::bit_ceil(amount + header_size);
        const uint32_t first_bin = bin_of(size);
        // Only bins at or above first_bin stay set. Bin first_bin starts at exactly size, so its
        // head is big enough unless its size field was overwritten; the check below catches that.
        const uint32_t candidates = load(mask_field) & ~((1u << first_bin) - 1u);
        if (candidates != 0) {
            fragment = checked_fragment(load(static_cast<uint32_t>(std::countr_zero(candidates)) * 4));
        }
    }
    if (fragment == 0 || load(fragment + size_field) < size) {
        store64(out_of_memory_field, load64(out_of_memory_field) + 1);
        return 0;
    }
    unlink(fragment);
    const uint32_t fragment_size = load(fragment + size_field);
    // A 128-byte request taken from an 832-byte fragment leaves a 704-byte rest at fragment + 128,
    // which goes to bin 4. A remainder under 32 bytes is not split off and stays in the allocated
    // fragment.
    if (fragment_size - size >= min_fragment) {
        const uint32_t rest = fragment + size;
        const uint32_t next = checked_fragment(load(fragment + next_field));
        store(rest + next_field, next);
        store(rest + prev_field, fragment);
        store(rest + size_field, fragment_size - size);
        store8(rest + used_field, 0);
        if (next != 0) {
            store(next + prev_field, rest);
        }
        store(fragment + next_field, rest);
        store(fragment + size_field, size);
        push(rest);
    }
    // Counts the fragment's full size, not the requested amount.
    const uint32_t allocated = load(allocated_field) + load(fragment + size_field);
    store(allocated_field, allocated);
    store(peak_allocated_field, std::max(load(peak_allocated_field), allocated));
    store8(fragment + used_field, 1);
    return fragment + header_size;
}

bool GuestAllocator::release(uint32_t payload) {
    const uint32_t fragment = checked_fragment(payload - header_size);
    // The used byte must be 1, so a second release of the same payload returns false.
    if (payload < header_size || fragment == 0 || load8(fragment + used_field) != 1) {
        return false;
    }
    const uint32_t size = load(fragment + size_field);
    if (size < min_fragment || size % min_fragment != 0 || size > end() - fragment) {
        return false;
    }
    store8(fragment + used_field, 0);
    store(allocated_field, load(allocated_field) - size);

    uint32_t merged = fragment;
    const uint32_t prev = checked_fragment(load(fragment + prev_field));
    const uint32_t next = checked_fragment(load(fragment + next_field));
    // A free previous fragment absorbs this one, and the merged fragment then absorbs a free next
    // one. Freeing the middle of three adjacent fragments leaves one fragment spanning all three.
    if (is_free(prev)) {
        unlink(prev);
        absorb_next(prev, fragment);
        merged = prev;
    }
    if (is_free(next)) {
        unlink(next);
        absorb_next(merged, next);
    }
    push(merged);
    return true;
}

HeapDiagnostics GuestAllocator::diagnostics() const {
    return {load(capacity_field), load(allocated_field), load(peak_allocated_field), load(peak_request_field),
            load64(out_of_memory_field)};
}

bool GuestAllocator::invariants_hold() const {
    const uint32_t mask = load(mask_field);
    for (uint32_t bin = 0; bin < bin_count; bin++) {
        if (((mask >> bin) & 1u) != (load(bin * 4) != 0 ? 1u : 0u)) {
            return false;
        }
    }
    const HeapDiagnostics d = diagnostics();
    if (d.capacity < min_fragment || d.capacity > max_capacity || d.capacity % min_fragment != 0 ||
        d.allocated % min_fragment != 0 || d.peak_allocated % min_fragment != 0) {
        return false;
    }
    if (d.allocated > d.peak_allocated || d.peak_allocated > d.capacity) {
        return false;
    }
    // A request at least as large as the capacity can never fit beside its header, so it must have
    // been counted as out of memory.
    if (d.peak_request >= d.capacity && d.out_of_memory_count == 0) {
        return false;
    }
    if (d.peak_request == 0) {
        return d.allocated == 0 && d.peak_allocated == 0 && d.out_of_memory_count == 0;
    }
    // Unless some request failed, the peak allocation covers the largest request plus its header.
    return d.peak_allocated >= d.peak_request + header_size || d.out_of_memory_count != 0;
}

} // namespace tivra
