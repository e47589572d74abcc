// The guest heap: memory that translated code can address, inside the emulated memory
// from the end of the loaded mod code up to the end of the read-write area.
#pragma once

#include "tivra.h"

#include <cstdint>

namespace tivra {

inline constexpr uint32_t heap_area_end = 0x20000000u; // offset of console address 0xA0000000

struct HeapDiagnostics {
    uint32_t capacity;
    uint32_t allocated;
    uint32_t peak_allocated;
    uint32_t peak_request;
    uint64_t out_of_memory_count;
};

// Once per process at game start, from the first 16-byte boundary at or after `start`.
void init_heap(uint8_t* rdram, uint32_t start);
// Host pointer to a 16-byte aligned payload, or null.
void* alloc(uint8_t* rdram, uint32_t size);
// Null is ignored; so is, with a warning, a pointer the heap did not hand out.
void free(uint8_t* rdram, void* pointer);

bool heap_invariants_hold(uint8_t* rdram);
HeapDiagnostics heap_diagnostics(uint8_t* rdram);

} // namespace tivra

// a0 = size; v0 = console address of the payload or 0.
TIVRA_FUNC void tivra_alloc(uint8_t* rdram, tivra_context* ctx);
// a0 = console address of a payload; 0 does nothing.
TIVRA_FUNC void tivra_free(uint8_t* rdram, tivra_context* ctx);
