/*
 * Serves the native heap from a 16-byte-aligned start up to heap_area_end in rdram. All allocator
 * state lives in that memory, so each call builds a fresh GuestAllocator over the same range.
 * heap_offset starts at heap_area_end, so before init_heap the range is empty and every allocation
 * fails.
 */
#include "tivra/heap.hpp"

#include "heap/guest_allocator.hpp"
#include "ultra/native_abi.hpp"

#include <cstdio>

namespace tivra {

namespace {

constexpr uint32_t console_base = 0x80000000u;

uint32_t heap_offset = heap_area_end;

GuestAllocator allocator(uint8_t* rdram) {
    return GuestAllocator(rdram + heap_offset, heap_area_end - heap_offset);
}

} // namespace

void init_heap(uint8_t* rdram, uint32_t start) {
    // Rounds up to 16, then turns the console address into an rdram offset: 0x80123457 becomes
    // 0x80123460 and then offset 0x123460.
    heap_offset = ((start + GuestAllocator::alignment - 1) & ~(GuestAllocator::alignment - 1)) - console_base;
    // A start past the end leaves an empty heap whose initialise fails.
    if (heap_offset > heap_area_end) {
        heap_offset = heap_area_end;
    }
    std::printf("Initializing tivra heap at offset 0x%08X with size 0x%08X\n", heap_offset,
                heap_area_end - heap_offset);
    allocator(rdram).initialise();
}

void* alloc(uint8_t* rdram, uint32_t size) {
    const uint32_t payload = allocator(rdram).allocate(size);
    return payload != 0 ? rdram + heap_offset + payload : nullptr;
}

void free(uint8_t* rdram, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    const uint8_t* heap_base = rdram + heap_offset;
    const auto* payload = static_cast<const uint8_t*>(pointer);
    // The range is checked before the pointer difference is cast to a 32-bit offset.
    const bool inside = payload >= heap_base && payload < rdram + heap_area_end;
    if (!inside || !allocator(rdram).release(static_cast<uint32_t>(payload - heap_base))) {
        std::fprintf(stderr, "[WARN] Ignored freeing 0x%08X, which the tivra heap did not hand out\n",
                     static_cast<uint32_t>(payload - rdram) + console_base);
    }
}

bool heap_invariants_hold(uint8_t* rdram) {
    return allocator(rdram).invariants_hold();
}

HeapDiagnostics heap_diagnostics(uint8_t* rdram) {
    return allocator(rdram).diagnostics();
}

} // namespace tivra

TIVRA_FUNC void tivra_alloc(uint8_t* rdram, tivra_context* ctx) {
    void* payload = tivra::alloc(rdram, tivra::ultra::a0(ctx));
    // The host pointer is mapped back to a console address, and a failed allocation returns 0.
    const uint32_t address =
        payload != nullptr ? static_cast<uint32_t>(static_cast<uint8_t*>(payload) - rdram) + 0x80000000u : 0;
    tivra::ultra::return_s32(ctx, static_cast<int32_t>(address));
}

TIVRA_FUNC void tivra_free(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t address = tivra::ultra::a0(ctx);
    // A console null is ignored, as a null pointer is in free.
    if (address == 0) {
        return;
    }
    tivra::free(rdram, rdram + (address - 0x80000000u));
}
