// The data API for mods: value and memory hash maps, hash sets, slot maps and memory slot
// maps that live on the host and are held by 32-bit handles. Blocks of the two memory
// kinds come from the guest heap, so mod code reads and writes them directly.
#pragma once

#include "tivra.h"

#include <span>

namespace tivra {

struct DataApiExport {
    const char* name;
    tivra_func_t* native;
};

// The 35 natives below with their export names, in registration order.
std::span<const DataApiExport> data_api_exports();
// Registers them in the base export table.
void register_data_api_exports();

} // namespace tivra

TIVRA_FUNC void tivrautil_create_u32_value_hashmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_destroy_u32_value_hashmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_value_hashmap_contains(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_value_hashmap_insert(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_value_hashmap_get(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_value_hashmap_erase(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_value_hashmap_size(uint8_t* rdram, tivra_context* ctx);

TIVRA_FUNC void tivrautil_create_u32_memory_hashmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_destroy_u32_memory_hashmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_memory_hashmap_contains(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_memory_hashmap_create(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_memory_hashmap_get(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_memory_hashmap_erase(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_memory_hashmap_size(uint8_t* rdram, tivra_context* ctx);

TIVRA_FUNC void tivrautil_create_u32_hashset(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_destroy_u32_hashset(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_hashset_contains(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_hashset_insert(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_hashset_erase(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_hashset_size(uint8_t* rdram, tivra_context* ctx);

TIVRA_FUNC void tivrautil_create_u32_slotmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_destroy_u32_slotmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_contains(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_create(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_get(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_set(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_erase(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_u32_slotmap_size(uint8_t* rdram, tivra_context* ctx);

TIVRA_FUNC void tivrautil_create_memory_slotmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_destroy_memory_slotmap(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_memory_slotmap_contains(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_memory_slotmap_create(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_memory_slotmap_get(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_memory_slotmap_erase(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void tivrautil_memory_slotmap_size(uint8_t* rdram, tivra_context* ctx);
