/*
 * Exposes 35 natives through which guest code creates and uses five kinds of host-side containers,
 * each named by a 32-bit handle from its own Registry. Every native reads its arguments from the
 * context's a0–a2 and returns through the context. Natives that take a handle first resolve a0 to
 * shared ownership of the container, and an unknown handle ends the program through
 * data_api_fatal_error. Each operation then works under the container's own mutex. The two memory
 * kinds pair each key with a zeroed guest-heap block that is allocated and freed outside that
 * mutex, and their create and destroy natives coordinate through the container's closed flag.
 * data_api_exports lists the natives by name, and register_data_api_exports hands them to the
 * overlay system.
 */
#include "tivra/data_api.hpp"

#include "data_api_containers.hpp"
#include "sorvane/error.hpp"
#include "tivra/heap.hpp"
#include "tivra/host_services.hpp"
#include "tivra/native_context.hpp"
#include "tivra/overlays.hpp"

#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace tivra::data_api;

// Each kind keeps its own registry, so a handle number means something only within its kind. In
// the tests the first hashset and the first value hashmap both get 0x00100000. A handle of one
// kind passed to another kind's native resolves only if that number is also live in the other
// registry.
Registry<U32ValueHashmap> value_hashmaps;
Registry<U32MemoryHashmap> memory_hashmaps;
Registry<U32Hashset> hashsets;
Registry<U32Slotmap> slotmaps;
Registry<MemorySlotmap> memory_slotmaps;

// Where a fatal error was raised. std::source_location is not usable with every compiler we
// build with (clang 14 over libstdc++ 12), while these builtins are.
struct SourcePlace {
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
};

// Builds "Fatal error in mod - <native> : <reason>", shows it through tivraui::message_box, and
// passes the recorded place and the native's name to sorvane::fatal_exit with 1. The tests observe
// exit code 1 and the same text on stderr after "[ERROR] ". Because it is noreturn, callers can go
// on using the result as if the lookup had succeeded.
[[noreturn]] void data_api_fatal_error(const char* native, const char* reason, SourcePlace where) {
    const std::string message = std::string("Fatal error in mod - ") + native + " : " + reason;
    tivraui::message_box(message.c_str());
    sorvane::fatal_exit(where.file, static_cast<int32_t>(where.line), native, 1);
}

// The container of the handle in a0; an invalid handle ends the program.
template <typename Container>
std::shared_ptr<Container> resolve(Registry<Container>& registry, const tivra_context* ctx, const char* native,
                                   SourcePlace where = {}) {
    // Shared ownership is what lets a destroy on another thread erase the handle after this lookup
    // without freeing the container. The registry then drops only its own reference, and the
    // container lives until this native returns, as the registry test checks.
    std::shared_ptr<Container> container = registry.find(tivra::ctx_arg_a0_u32(ctx));
    if (container == nullptr) {
        data_api_fatal_error(native, "handle is invalid", where);
    }
    return container;
}

// Used only by the three kinds that own no guest blocks. The memory kinds need their own destroy
// natives so that their blocks go back to the heap.
template <typename Container>
void destroy(Registry<Container>& registry, const tivra_context* ctx, const char* native,
             SourcePlace where = {}) {
    // An erase that finds nothing, such as a second destroy of the same handle, is fatal rather
    // than ignored.
    if (!registry.erase(tivra::ctx_arg_a0_u32(ctx))) {
        data_api_fatal_error(native, "handle is invalid", where);
    }
}

// Writes a host uint32 at the address in a2. The tests show that only the low 32 bits of a2
// matter, so a sign-extended address and a plain one reach the same word. Every caller writes only
// on success, so a miss leaves the guest's word as it was.
void store_out(uint8_t* rdram, const tivra_context* ctx, uint32_t value) {
    *tivra::ctx_arg_a2_host_ptr<uint32_t>(rdram, ctx) = value;
}

// Booleans reach the guest as 1 or 0.
void return_bool(tivra_context* ctx, bool value) {
    tivra::ctx_return_u32(ctx, value ? 1 : 0);
}

// A zeroed guest block: every byte as the guest addresses it (address XOR 3) reads 0.
// 0 when the heap cannot supply one.
uint32_t allocate_block(uint8_t* rdram, uint32_t size) {
    uint8_t* block = static_cast<uint8_t*>(tivra::alloc(rdram, size));
    if (block == nullptr) {
        return 0;
    }
    const uint32_t address = tivra::host_to_guest(rdram, block);
    // When the block starts on a word boundary, its whole words map onto themselves under XOR-3
    // byte addressing, so one memset clears them. The 0 to 3 tail bytes are then cleared one by
    // one where the guest reads them. For size 13 at 0x81000010, the memset covers 12 bytes and
    // the loop clears guest byte 12 at 0x8100001C ^ 3 = 0x8100001F.
    const uint32_t whole_words = size & ~3u;
    std::memset(block, 0, whole_words);
    for (uint32_t i = whole_words; i < size; i++) {
        *tivra::guest_to_host<uint8_t>(rdram, (address + i) ^ 3) = 0;
    }
    return address;
}

void free_block(uint8_t* rdram, uint32_t address) {
    // Address 0 stands for no block. This lets erase and destroy pass the placeholder of an
    // unfinished memory slotmap entry, or the default left by a missed lookup, without checking
    // first.
    if (address == 0) {
        return;
    }
    tivra::free(rdram, tivra::guest_to_host<uint8_t>(rdram, address));
}

template <typename Container>
uint32_t create_memory_container(Registry<Container>& registry, const tivra_context* ctx) {
    // a0 gives the block size that every later entry of this container receives, and it stays
    // fixed for the container's life. With size 0 every create fails, because the heap supplies no
    // block for it, as the tests show.
    auto container = std::make_shared<Container>();
    container->block_size = tivra::ctx_arg_a0_u32(ctx);
    return registry.create(std::move(container));
}

} // namespace

TIVRA_FUNC void tivrautil_create_u32_value_hashmap(uint8_t* rdram, tivra_context* ctx) {
    // The five creators take no handle, so they are the only natives that skip the handle check.
    tivra::ctx_return_u32(ctx, value_hashmaps.create(std::make_shared<U32ValueHashmap>()));
}

TIVRA_FUNC void tivrautil_destroy_u32_value_hashmap(uint8_t* rdram, tivra_context* ctx) {
    destroy(value_hashmaps, ctx, __func__);
}

TIVRA_FUNC void tivrautil_u32_value_hashmap_contains(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(value_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    return_bool(ctx, map->map.contains(tivra::ctx_arg_a1_u32(ctx)));
}

TIVRA_FUNC void tivrautil_u32_value_hashmap_insert(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(value_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    // insert_or_assign replaces the value of an existing key but reports inserted only for a new
    // one. Inserting (7, 70) returns 1, then (7, 71) returns 0, and a later get yields 71.
    const auto [entry, inserted] = map->map.insert_or_assign(tivra::ctx_arg_a1_u32(ctx), tivra::ctx_arg_a2_u32(ctx));
    return_bool(ctx, inserted);
}

TIVRA_FUNC void tivrautil_u32_value_hashmap_get(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(value_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    // A hit writes the value through a2 and returns 1. A miss returns 0 and does not touch the
    // guest word.
    const auto entry = map->map.find(tivra::ctx_arg_a1_u32(ctx));
    if (entry != map->map.end()) {
        store_out(rdram, ctx, entry->second);
    }
    return_bool(ctx, entry != map->map.end());
}

TIVRA_FUNC void tivrautil_u32_value_hashmap_erase(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(value_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    return_bool(ctx, map->map.erase(tivra::ctx_arg_a1_u32(ctx)) != 0);
}

TIVRA_FUNC void tivrautil_u32_value_hashmap_size(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(value_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    tivra::ctx_return_u32(ctx, static_cast<uint32_t>(map->map.size()));
}

TIVRA_FUNC void tivrautil_create_u32_memory_hashmap(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, create_memory_container(memory_hashmaps, ctx));
}

TIVRA_FUNC void tivrautil_destroy_u32_memory_hashmap(uint8_t* rdram, tivra_context* ctx) {
    // take removes the handle first, so any native called after this point fails to resolve.
    // Natives that resolved earlier still hold the container until they return.
    auto map = memory_hashmaps.take(tivra::ctx_arg_a0_u32(ctx));
    if (map == nullptr) {
        data_api_fatal_error(__func__, "handle is invalid", SourcePlace{});
    }
    // Each pass unlinks one entry under the lock and frees its block with the lock released.
    // Setting closed under that same lock stops a create that resolved the map earlier from
    // inserting a block once draining has started. The loop therefore ends only when the map is
    // empty and closed.
    for (;;) {
        uint32_t block = 0;
        {
            std::lock_guard lock(map->mutex);
            map->closed = true;
            if (map->map.empty()) {
                break;
            }
            const auto first = map->map.begin();
            block = first->second;
            map->map.erase(first);
        }
        free_block(rdram, block);
    }
}

TIVRA_FUNC void tivrautil_u32_memory_hashmap_contains(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    return_bool(ctx, map->map.contains(tivra::ctx_arg_a1_u32(ctx)));
}

// A key entered by another thread while the block was allocated keeps its own block: the
// new one is freed and the call reports the key as present.
TIVRA_FUNC void tivrautil_u32_memory_hashmap_create(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_hashmaps, ctx, __func__);
    const uint32_t key = tivra::ctx_arg_a1_u32(ctx);
    // The first locked step only rejects an existing key and copies block_size, so the heap
    // allocation below runs without the container lock.
    uint32_t block_size = 0;
    {
        std::lock_guard lock(map->mutex);
        if (map->map.contains(key)) {
            tivra::ctx_return_u32(ctx, 0);
            return;
        }
        block_size = map->block_size;
    }
    // A failed allocation returns 0 and adds no entry. The tests show this for block sizes 0 and
    // 0x7FFFFFF0.
    const uint32_t block = allocate_block(rdram, block_size);
    if (block == 0) {
        tivra::ctx_return_u32(ctx, 0);
        return;
    }
    bool entered = false;
    {
        std::lock_guard lock(map->mutex);
        // The check is repeated under the lock. If another thread entered the key meanwhile, or a
        // destroy has closed the map, nothing is stored. Either way this call frees its own block
        // and returns 0.
        entered = !map->closed && map->map.try_emplace(key, block).second;
    }
    if (!entered) {
        free_block(rdram, block);
    }
    return_bool(ctx, entered);
}

TIVRA_FUNC void tivrautil_u32_memory_hashmap_get(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    const auto entry = map->map.find(tivra::ctx_arg_a1_u32(ctx));
    // create never stores the 0 that stands for a failed allocation, so a 0 result here reports a
    // missing key.
    tivra::ctx_return_u32(ctx, entry != map->map.end() ? entry->second : 0);
}

TIVRA_FUNC void tivrautil_u32_memory_hashmap_erase(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_hashmaps, ctx, __func__);
    const uint32_t key = tivra::ctx_arg_a1_u32(ctx);
    uint32_t block = 0;
    {
        // The entry is unlinked under the lock and its block freed only after release, so no later
        // get on this map can return the address being freed.
        std::lock_guard lock(map->mutex);
        const auto entry = map->map.find(key);
        if (entry == map->map.end()) {
            tivra::ctx_return_u32(ctx, 0);
            return;
        }
        block = entry->second;
        map->map.erase(entry);
    }
    free_block(rdram, block);
    tivra::ctx_return_u32(ctx, 1);
}

TIVRA_FUNC void tivrautil_u32_memory_hashmap_size(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_hashmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    tivra::ctx_return_u32(ctx, static_cast<uint32_t>(map->map.size()));
}

TIVRA_FUNC void tivrautil_create_u32_hashset(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, hashsets.create(std::make_shared<U32Hashset>()));
}

TIVRA_FUNC void tivrautil_destroy_u32_hashset(uint8_t* rdram, tivra_context* ctx) {
    destroy(hashsets, ctx, __func__);
}

TIVRA_FUNC void tivrautil_u32_hashset_contains(uint8_t* rdram, tivra_context* ctx) {
    auto set = resolve(hashsets, ctx, __func__);
    std::lock_guard lock(set->mutex);
    return_bool(ctx, set->set.contains(tivra::ctx_arg_a1_u32(ctx)));
}

TIVRA_FUNC void tivrautil_u32_hashset_insert(uint8_t* rdram, tivra_context* ctx) {
    auto set = resolve(hashsets, ctx, __func__);
    std::lock_guard lock(set->mutex);
    // insert's second member reports whether the value was new, so inserting 3 twice returns 1,
    // then 0.
    return_bool(ctx, set->set.insert(tivra::ctx_arg_a1_u32(ctx)).second);
}

TIVRA_FUNC void tivrautil_u32_hashset_erase(uint8_t* rdram, tivra_context* ctx) {
    auto set = resolve(hashsets, ctx, __func__);
    std::lock_guard lock(set->mutex);
    return_bool(ctx, set->set.erase(tivra::ctx_arg_a1_u32(ctx)) != 0);
}

TIVRA_FUNC void tivrautil_u32_hashset_size(uint8_t* rdram, tivra_context* ctx) {
    auto set = resolve(hashsets, ctx, __func__);
    std::lock_guard lock(set->mutex);
    tivra::ctx_return_u32(ctx, static_cast<uint32_t>(set->set.size()));
}

TIVRA_FUNC void tivrautil_create_u32_slotmap(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, slotmaps.create(std::make_shared<U32Slotmap>()));
}

TIVRA_FUNC void tivrautil_destroy_u32_slotmap(uint8_t* rdram, tivra_context* ctx) {
    destroy(slotmaps, ctx, __func__);
}

TIVRA_FUNC void tivrautil_u32_slotmap_contains(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    // entries.find yields a pointer to the stored value or null, and contains, get and set all
    // decide on that.
    return_bool(ctx, map->entries.find(tivra::ctx_arg_a1_u32(ctx)) != nullptr);
}

TIVRA_FUNC void tivrautil_u32_slotmap_create(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    // A new entry holds 0 until it is set. In the tests keys run 0x00100000, 0x00100001, and after
    // the first is erased the next is 0x00100002, not the freed key.
    tivra::ctx_return_u32(ctx, map->entries.create(0u));
}

TIVRA_FUNC void tivrautil_u32_slotmap_get(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    const uint32_t* value = map->entries.find(tivra::ctx_arg_a1_u32(ctx));
    if (value != nullptr) {
        store_out(rdram, ctx, *value);
    }
    return_bool(ctx, value != nullptr);
}

TIVRA_FUNC void tivrautil_u32_slotmap_set(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    // set changes only an existing entry. An unknown key returns 0 and creates nothing.
    uint32_t* value = map->entries.find(tivra::ctx_arg_a1_u32(ctx));
    if (value != nullptr) {
        *value = tivra::ctx_arg_a2_u32(ctx);
    }
    return_bool(ctx, value != nullptr);
}

TIVRA_FUNC void tivrautil_u32_slotmap_erase(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    return_bool(ctx, map->entries.erase(tivra::ctx_arg_a1_u32(ctx)));
}

TIVRA_FUNC void tivrautil_u32_slotmap_size(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    tivra::ctx_return_s32(ctx, map->entries.size());
}

TIVRA_FUNC void tivrautil_create_memory_slotmap(uint8_t* rdram, tivra_context* ctx) {
    tivra::ctx_return_u32(ctx, create_memory_container(memory_slotmaps, ctx));
}

TIVRA_FUNC void tivrautil_destroy_memory_slotmap(uint8_t* rdram, tivra_context* ctx) {
    // Follows the memory hashmap destroy: the handle is taken first, closed is set under the lock
    // on each pass, and one block is freed per pass outside the lock. take_first can also return
    // the 0 placeholder of a create still allocating. free_block skips it, and that create then
    // sees closed and frees its own block.
    auto map = memory_slotmaps.take(tivra::ctx_arg_a0_u32(ctx));
    if (map == nullptr) {
        data_api_fatal_error(__func__, "handle is invalid", SourcePlace{});
    }
    for (;;) {
        std::optional<uint32_t> block;
        {
            std::lock_guard lock(map->mutex);
            map->closed = true;
            block = map->entries.take_first();
        }
        if (!block) {
            break;
        }
        free_block(rdram, *block);
    }
}

TIVRA_FUNC void tivrautil_memory_slotmap_contains(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    return_bool(ctx, map->entries.find(tivra::ctx_arg_a1_u32(ctx)) != nullptr);
}

// The entry exists with address 0 until its block is in place. Without a block (heap
// exhausted, block size 0, or the map destroyed meanwhile) the entry is dropped again and
// the call returns 0, which is never a key.
TIVRA_FUNC void tivrautil_memory_slotmap_create(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_slotmaps, ctx, __func__);
    uint32_t key = 0;
    uint32_t block_size = 0;
    {
        std::lock_guard lock(map->mutex);
        // Reserving the key with value 0 under the first lock lets the allocation run unlocked,
        // while no other create can receive the same key.
        key = map->entries.create(0u);
        block_size = map->block_size;
    }
    if (key == 0) {
        tivra::ctx_return_u32(ctx, 0);
        return;
    }
    const uint32_t block = allocate_block(rdram, block_size);
    bool stored = false;
    {
        std::lock_guard lock(map->mutex);
        uint32_t* entry = map->entries.find(key);
        // entry can be null because another thread erased the key during allocation. That erase
        // freed address 0, which does nothing, so the new block must be freed here.
        stored = block != 0 && !map->closed && entry != nullptr;
        if (stored) {
            *entry = block;
        } else {
            map->entries.erase(key);
        }
    }
    // Only a real block needs freeing, since block 0 means the allocation failed.
    if (!stored && block != 0) {
        free_block(rdram, block);
    }
    tivra::ctx_return_u32(ctx, stored ? key : 0);
}

TIVRA_FUNC void tivrautil_memory_slotmap_get(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_slotmaps, ctx, __func__);
    std::optional<uint32_t> block;
    {
        std::lock_guard lock(map->mutex);
        // The value is copied under the lock so that the fatal path and the store below run after
        // the lock is released.
        if (const uint32_t* entry = map->entries.find(tivra::ctx_arg_a1_u32(ctx))) {
            block = *entry;
        }
    }
    if (!block) {
        // Unlike the other containers, a missing key here is fatal. On success nothing is returned
        // through the context; the test shows that v0 keeps whatever the caller left in it.
        data_api_fatal_error(__func__, "slotmap key is invalid", SourcePlace{});
    }
    store_out(rdram, ctx, *block);
}

// The key leaves the map before its block is freed, so no other thread can be handed the
// address of a freed block.
TIVRA_FUNC void tivrautil_memory_slotmap_erase(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_slotmaps, ctx, __func__);
    const uint32_t key = tivra::ctx_arg_a1_u32(ctx);
    uint32_t block = 0;
    bool matched = false;
    {
        std::lock_guard lock(map->mutex);
        // A missing key leaves block at 0, so free_block does nothing and matched reports 0.
        if (const uint32_t* entry = map->entries.find(key)) {
            block = *entry;
        }
        matched = map->entries.erase(key);
    }
    free_block(rdram, block);
    return_bool(ctx, matched);
}

TIVRA_FUNC void tivrautil_memory_slotmap_size(uint8_t* rdram, tivra_context* ctx) {
    auto map = resolve(memory_slotmaps, ctx, __func__);
    std::lock_guard lock(map->mutex);
    tivra::ctx_return_s32(ctx, map->entries.size());
}

namespace tivra {

std::span<const DataApiExport> data_api_exports() {
    // Static constexpr storage keeps the returned span valid for the whole program. The tests
    // count 35 entries and pick out the 30 handle natives by the prefix tivrautil_create_, so any
    // creator added later must keep that prefix.
    static constexpr DataApiExport exports[] = {
        {"tivrautil_create_u32_value_hashmap", tivrautil_create_u32_value_hashmap},
        {"tivrautil_destroy_u32_value_hashmap", tivrautil_destroy_u32_value_hashmap},
        {"tivrautil_u32_value_hashmap_contains", tivrautil_u32_value_hashmap_contains},
        {"tivrautil_u32_value_hashmap_insert", tivrautil_u32_value_hashmap_insert},
        {"tivrautil_u32_value_hashmap_get", tivrautil_u32_value_hashmap_get},
        {"tivrautil_u32_value_hashmap_erase", tivrautil_u32_value_hashmap_erase},
        {"tivrautil_u32_value_hashmap_size", tivrautil_u32_value_hashmap_size},
        {"tivrautil_create_u32_memory_hashmap", tivrautil_create_u32_memory_hashmap},
        {"tivrautil_destroy_u32_memory_hashmap", tivrautil_destroy_u32_memory_hashmap},
        {"tivrautil_u32_memory_hashmap_contains", tivrautil_u32_memory_hashmap_contains},
        {"tivrautil_u32_memory_hashmap_create", tivrautil_u32_memory_hashmap_create},
        {"tivrautil_u32_memory_hashmap_get", tivrautil_u32_memory_hashmap_get},
        {"tivrautil_u32_memory_hashmap_erase", tivrautil_u32_memory_hashmap_erase},
        {"tivrautil_u32_memory_hashmap_size", tivrautil_u32_memory_hashmap_size},
        {"tivrautil_create_u32_hashset", tivrautil_create_u32_hashset},
        {"tivrautil_destroy_u32_hashset", tivrautil_destroy_u32_hashset},
        {"tivrautil_u32_hashset_contains", tivrautil_u32_hashset_contains},
        {"tivrautil_u32_hashset_insert", tivrautil_u32_hashset_insert},
        {"tivrautil_u32_hashset_erase", tivrautil_u32_hashset_erase},
        {"tivrautil_u32_hashset_size", tivrautil_u32_hashset_size},
        {"tivrautil_create_u32_slotmap", tivrautil_create_u32_slotmap},
        {"tivrautil_destroy_u32_slotmap", tivrautil_destroy_u32_slotmap},
        {"tivrautil_u32_slotmap_contains", tivrautil_u32_slotmap_contains},
        {"tivrautil_u32_slotmap_create", tivrautil_u32_slotmap_create},
        {"tivrautil_u32_slotmap_get", tivrautil_u32_slotmap_get},
        {"tivrautil_u32_slotmap_set", tivrautil_u32_slotmap_set},
        {"tivrautil_u32_slotmap_erase", tivrautil_u32_slotmap_erase},
        {"tivrautil_u32_slotmap_size", tivrautil_u32_slotmap_size},
        {"tivrautil_create_memory_slotmap", tivrautil_create_memory_slotmap},
        {"tivrautil_destroy_memory_slotmap", tivrautil_destroy_memory_slotmap},
        {"tivrautil_memory_slotmap_contains", tivrautil_memory_slotmap_contains},
        {"tivrautil_memory_slotmap_create", tivrautil_memory_slotmap_create},
        {"tivrautil_memory_slotmap_get", tivrautil_memory_slotmap_get},
        {"tivrautil_memory_slotmap_erase", tivrautil_memory_slotmap_erase},
        {"tivrautil_memory_slotmap_size", tivrautil_memory_slotmap_size},
    };
    return exports;
}

void register_data_api_exports() {
    for (const DataApiExport& entry : data_api_exports()) {
        // Each native is registered under its own name, cast to void* for the overlay table.
        overlays::register_base_export(entry.name, reinterpret_cast<void*>(entry.native));
    }
}

} // namespace tivra
