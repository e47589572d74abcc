// The data API's 35 natives on a real emulated memory and guest heap: every container's
// operations, its fatal texts, allocation failures and use from several threads.
#include "data_api_containers.hpp"
#include "host_fakes.hpp"
#include "native_call.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivra/data_api.hpp"
#include "tivra/heap.hpp"
#include "tivra/overlays.hpp"
#include "tivra_test/death_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using game_test::call;
using game_test::call_v0;

// init_heap places the guest heap here, and the tests expect blocks at or above it.
constexpr uint32_t heap_start = 0x81000000u;
constexpr uint32_t out_address = 0x80400000u;
// Sentinel in the out word, showing that a native wrote nothing there.
constexpr uint32_t untouched = 0xDEADBEEFu;

class DataApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style runs each death-test child in a fresh run of the test binary. This
        // suits tests that start threads, and it also gives the child empty registries.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_NE(rdram(), nullptr);
        // gtest builds a new fixture for each test, so every test gets its own EmulatedMemory with
        // a freshly initialized heap.
        tivra::init_heap(rdram(), heap_start);
        out() = untouched;
    }

    uint8_t* rdram() const { return memory.rdram(); }
    // Reads the out word through a plain host pointer at out_address minus 0x80000000. This is the
    // same host word that store_out writes through its own host pointer.
    uint32_t& out() const { return *reinterpret_cast<uint32_t*>(rdram() + (out_address - 0x80000000u)); }
    // Tests take this figure before using a container and compare it afterwards to show that every
    // block went back to the heap.
    uint32_t allocated() const { return tivra::heap_diagnostics(rdram()).allocated; }

    tivra_test::EmulatedMemory memory;
};

// The stderr line expected from data_api_fatal_error. It goes through tivra_test::literal because
// death-test patterns are matched as regular expressions.
std::string fatal_text(const std::string& native, const std::string& reason) {
    return tivra_test::literal("[ERROR] Fatal error in mod - " + native + " : " + reason + "\n");
}

TEST_F(DataApi, FirstHandleOfEveryKindIsTheSame) {
    // The child's registries start empty, so the first handle of each kind can be asserted, and
    // exit code 0 carries the result out of the child. Both handles are 0x00100000, yet the map
    // reports 0 entries and the set 1, which shows the kinds keep separate registries.
    EXPECT_EXIT(
        {
            const uint32_t set = call_v0(tivrautil_create_u32_hashset, rdram());
            const uint32_t map = call_v0(tivrautil_create_u32_value_hashmap, rdram());
            call(tivrautil_u32_hashset_insert, rdram(), {set, 5});
            const bool both_valid = call_v0(tivrautil_u32_value_hashmap_size, rdram(), {map}) == 0 &&
                                    call_v0(tivrautil_u32_hashset_size, rdram(), {set}) == 1;
            std::exit(set == 0x00100000u && map == 0x00100000u && both_valid ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DataApi, ValueHashmap) {
    const uint32_t map = call_v0(tivrautil_create_u32_value_hashmap, rdram());
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_insert, rdram(), {map, 7, 70}), 1u);
    // The key already exists, so this returns 0 even though 71 replaces 70, as the get below
    // shows.
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_insert, rdram(), {map, 7, 71}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_insert, rdram(), {map, 0xFFFFFFFF, 1}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_size, rdram(), {map}), 2u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_contains, rdram(), {map, 7}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_contains, rdram(), {map, 8}), 0u);

    // A miss returns 0 and the sentinel survives.
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_get, rdram(), {map, 8, out_address}), 0u);
    EXPECT_EQ(out(), untouched);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_get, rdram(), {map, 7, out_address}), 1u);
    EXPECT_EQ(out(), 71u);

    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_erase, rdram(), {map, 7}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_erase, rdram(), {map, 7}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_size, rdram(), {map}), 1u);
    call(tivrautil_destroy_u32_value_hashmap, rdram(), {map});
}

TEST_F(DataApi, Hashset) {
    const uint32_t set = call_v0(tivrautil_create_u32_hashset, rdram());
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_insert, rdram(), {set, 3}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_insert, rdram(), {set, 3}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_insert, rdram(), {set, 0x80000000}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_size, rdram(), {set}), 2u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_contains, rdram(), {set, 0x80000000}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_erase, rdram(), {set, 3}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_erase, rdram(), {set, 3}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_contains, rdram(), {set, 3}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_hashset_size, rdram(), {set}), 1u);
    call(tivrautil_destroy_u32_hashset, rdram(), {set});
}

TEST_F(DataApi, U32Slotmap) {
    const uint32_t map = call_v0(tivrautil_create_u32_slotmap, rdram());
    const uint32_t first = call_v0(tivrautil_u32_slotmap_create, rdram(), {map});
    const uint32_t second = call_v0(tivrautil_u32_slotmap_create, rdram(), {map});
    // Slotmap keys start at 0x00100000 and count up by one.
    EXPECT_EQ(first, 0x00100000u);
    EXPECT_EQ(second, 0x00100001u);

    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_get, rdram(), {map, second, out_address}), 1u);
    EXPECT_EQ(out(), 0u); // a new entry holds 0
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_set, rdram(), {map, second, 99}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_get, rdram(), {map, second, out_address}), 1u);
    EXPECT_EQ(out(), 99u);

    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_erase, rdram(), {map, first}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_erase, rdram(), {map, first}), 0u);
    // The sentinel is put back because the earlier gets wrote to out.
    out() = untouched;
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_get, rdram(), {map, first, out_address}), 0u);
    EXPECT_EQ(out(), untouched);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_set, rdram(), {map, first, 5}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_contains, rdram(), {map, first}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_contains, rdram(), {map, second}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_size, rdram(), {map}), 1u);
    // The erased first key is not handed out again; the next key is 0x00100002.
    EXPECT_EQ(call_v0(tivrautil_u32_slotmap_create, rdram(), {map}), 0x00100002u);
    call(tivrautil_destroy_u32_slotmap, rdram(), {map});
}

// Every byte of a block reads as zero however the guest addresses it, also where a freed
// block is handed out again.
void expect_zero_block(uint8_t* rdram, uint32_t block, uint32_t size) {
    ASSERT_NE(block, 0u);
    // The MEM_ macros take a sign-extended 64-bit base as a register would hold it, so 0x81000010
    // becomes 0xFFFFFFFF81000010.
    const int64_t base = static_cast<int32_t>(block);
    for (uint32_t i = 0; i < size; i++) {
        // Reading as bytes, halfwords and words checks the block through every access width the
        // guest may use.
        EXPECT_EQ(MEM_BU(i, base), 0) << i;
    }
    for (uint32_t i = 0; i < size; i += 2) {
        EXPECT_EQ(MEM_HU(i, base), 0) << i;
    }
    for (uint32_t i = 0; i + 4 <= size; i += 4) {
        EXPECT_EQ(MEM_WU(i, base), 0u) << i;
    }
}

uint8_t guest_byte(uint8_t* rdram, uint32_t address) {
    return MEM_BU(0, static_cast<int32_t>(address));
}

void scribble(uint8_t* rdram, uint32_t block, uint32_t size) {
    // Filling every guest byte with 0xA5 means a later zero check proves the block was cleared,
    // not merely fresh.
    const int64_t base = static_cast<int32_t>(block);
    for (uint32_t i = 0; i < size; i++) {
        MEM_BU(i, base) = 0xA5;
    }
}

TEST_F(DataApi, MemoryHashmap) {
    const uint32_t baseline = allocated();
    // a0 is 12, the block size for every key of this map.
    const uint32_t map = call_v0(tivrautil_create_u32_memory_hashmap, rdram(), {12});
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_get, rdram(), {map, 4}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_create, rdram(), {map, 4}), 1u);
    const uint32_t block = call_v0(tivrautil_u32_memory_hashmap_get, rdram(), {map, 4});
    expect_zero_block(rdram(), block, 12);
    scribble(rdram(), block, 12);

    // A second create of key 4 fails and keeps the old block, so the scribbled byte 11 still reads
    // 0xA5.
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_create, rdram(), {map, 4}), 0u);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_get, rdram(), {map, 4}), block);
    EXPECT_EQ(guest_byte(rdram(), block + 11), 0xA5);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_contains, rdram(), {map, 4}), 1u);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_size, rdram(), {map}), 1u);

    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_erase, rdram(), {map, 4}), 1u);
    // Erase returned the block, so the allocated figure is back at the baseline.
    EXPECT_EQ(allocated(), baseline);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_erase, rdram(), {map, 4}), 0u);
    EXPECT_EQ(allocated(), baseline);

    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_create, rdram(), {map, 9}), 1u);
    expect_zero_block(rdram(), call_v0(tivrautil_u32_memory_hashmap_get, rdram(), {map, 9}), 12);
    EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_create, rdram(), {map, 10}), 1u);
    EXPECT_GT(allocated(), baseline);
    // Destroy must free the two blocks still mapped, for keys 9 and 10.
    call(tivrautil_destroy_u32_memory_hashmap, rdram(), {map});
    EXPECT_EQ(allocated(), baseline);
}

TEST_F(DataApi, OddBlockSizesAreZeroedToTheirLastByte) {
    // 13 bytes are 12 bytes of whole words plus one tail byte that allocate_block clears in its
    // XOR loop. Scribbling, erasing and creating again checks that byte whenever the heap hands
    // back the freed block.
    const uint32_t map = call_v0(tivrautil_create_memory_slotmap, rdram(), {13});
    const uint32_t key = call_v0(tivrautil_memory_slotmap_create, rdram(), {map});
    call(tivrautil_memory_slotmap_get, rdram(), {map, key, out_address});
    scribble(rdram(), out(), 13);
    call(tivrautil_memory_slotmap_erase, rdram(), {map, key});
    const uint32_t again = call_v0(tivrautil_memory_slotmap_create, rdram(), {map});
    call(tivrautil_memory_slotmap_get, rdram(), {map, again, out_address});
    expect_zero_block(rdram(), out(), 13);
}

TEST_F(DataApi, MemorySlotmap) {
    const uint32_t baseline = allocated();
    const uint32_t map = call_v0(tivrautil_create_memory_slotmap, rdram(), {64});
    const uint32_t first = call_v0(tivrautil_memory_slotmap_create, rdram(), {map});
    const uint32_t second = call_v0(tivrautil_memory_slotmap_create, rdram(), {map});
    EXPECT_EQ(first, 0x00100000u);
    EXPECT_EQ(second, 0x00100001u);

    // The context is built by hand so v0 (r2) can be preset to 0x1234. memory_slotmap_get writes
    // only the out word, so r2 must come back unchanged. r4 to r6 carry a0 to a2.
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r2 = 0x1234;
    ctx.r4 = map;
    ctx.r5 = first;
    ctx.r6 = game_test::sign_extend(out_address);
    tivrautil_memory_slotmap_get(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0x1234u);
    expect_zero_block(rdram(), out(), 64);
    // The block address comes from the guest heap.
    EXPECT_GE(out(), heap_start);

    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_contains, rdram(), {map, first}), 1u);
    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_size, rdram(), {map}), 2u);
    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_erase, rdram(), {map, first}), 1u);
    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_erase, rdram(), {map, first}), 0u);
    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_contains, rdram(), {map, first}), 0u);
    EXPECT_EQ(call_v0(tivrautil_memory_slotmap_size, rdram(), {map}), 1u);
    call(tivrautil_destroy_memory_slotmap, rdram(), {map});
    EXPECT_EQ(allocated(), baseline);
}

TEST_F(DataApi, BlockTheHeapCannotSupplyIsReportedAsNothing) {
    const uint32_t baseline = allocated();
    // The heap supplies no block for either 0 or 0x7FFFFFF0 bytes. Both creates must return 0,
    // leave no entry and leak nothing.
    for (uint32_t size : {0u, 0x7FFFFFF0u}) {
        const uint32_t map = call_v0(tivrautil_create_u32_memory_hashmap, rdram(), {size});
        EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_create, rdram(), {map, 1}), 0u);
        EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_contains, rdram(), {map, 1}), 0u);
        EXPECT_EQ(call_v0(tivrautil_u32_memory_hashmap_get, rdram(), {map, 1}), 0u);

        const uint32_t slots = call_v0(tivrautil_create_memory_slotmap, rdram(), {size});
        EXPECT_EQ(call_v0(tivrautil_memory_slotmap_create, rdram(), {slots}), 0u);
        EXPECT_EQ(call_v0(tivrautil_memory_slotmap_size, rdram(), {slots}), 0u);
        call(tivrautil_destroy_u32_memory_hashmap, rdram(), {map});
        call(tivrautil_destroy_memory_slotmap, rdram(), {slots});
    }
    EXPECT_EQ(allocated(), baseline);
}

// An out argument is the low 32 bits of a2, whatever the upper half holds.
TEST_F(DataApi, OutArgumentUsesTheLowWordOfA2) {
    const uint32_t map = call_v0(tivrautil_create_u32_value_hashmap, rdram());
    call(tivrautil_u32_value_hashmap_insert, rdram(), {map, 1, 77});
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = map;
    ctx.r5 = 1;
    ctx.r6 = out_address; // not sign-extended
    tivrautil_u32_value_hashmap_get(rdram(), &ctx);
    EXPECT_EQ(out(), 77u);
}

// Every native but the five creators takes a handle in a0.
std::vector<tivra::DataApiExport> handle_natives() {
    // Handle natives are found by name: any export without the tivrautil_create_ prefix takes a
    // handle in a0.
    std::vector<tivra::DataApiExport> natives;
    for (const tivra::DataApiExport& entry : tivra::data_api_exports()) {
        if (!std::string_view(entry.name).starts_with("tivrautil_create_")) {
            natives.push_back(entry);
        }
    }
    return natives;
}

TEST_F(DataApi, ExportsAreRegisteredByName) {
    // 35 natives, less the 5 creators, leaves 30 that take handles.
    ASSERT_EQ(tivra::data_api_exports().size(), 35u);
    EXPECT_EQ(handle_natives().size(), 30u);
    tivra::register_data_api_exports();
    for (const tivra::DataApiExport& entry : tivra::data_api_exports()) {
        // Every name must map back to exactly its own function pointer.
        EXPECT_EQ(tivra::overlays::get_base_export(entry.name), reinterpret_cast<void*>(entry.native)) << entry.name;
    }
    EXPECT_EQ(tivra::overlays::get_base_export("tivrautil_create_u32_value_hashmap"),
              reinterpret_cast<void*>(tivrautil_create_u32_value_hashmap));
    EXPECT_EQ(tivra::overlays::get_base_export("tivrautil_memory_slotmap_size"),
              reinterpret_cast<void*>(tivrautil_memory_slotmap_size));
    EXPECT_EQ(tivra::overlays::get_base_export("tivrautil_u32_slotmap_set"),
              reinterpret_cast<void*>(tivrautil_u32_slotmap_set));
}

class DataApiHandleZero : public DataApi, public ::testing::WithParamInterface<tivra::DataApiExport> {};

TEST_P(DataApiHandleZero, EndsTheProgramNamingTheNative) {
    const tivra::DataApiExport& native = GetParam();
    // Handle 0 is never issued, because handles start at 0x00100000. Every handle native must
    // therefore exit with 1 and print a line beginning with its own name. The extra arguments give
    // natives that read a1 or a2 ordinary values, though resolve fails first.
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            call(native.native, rdram(), {0, 0, out_address});
        },
        ::testing::ExitedWithCode(1), "^" + fatal_text(native.name, "handle is invalid"));
}

// Test names drop the first 10 characters, "tivrautil_", giving names such as u32_hashset_size.
INSTANTIATE_TEST_SUITE_P(Natives, DataApiHandleZero, ::testing::ValuesIn(handle_natives()),
                         [](const auto& test) { return std::string(test.param.name + 10); });

TEST_F(DataApi, DestroyedHandleIsInvalidEverywhere) {
    // A second destroy of the same handle must be fatal.
    EXPECT_EXIT(
        {
            const uint32_t map = call_v0(tivrautil_create_u32_value_hashmap, rdram());
            call(tivrautil_destroy_u32_value_hashmap, rdram(), {map});
            call(tivrautil_destroy_u32_value_hashmap, rdram(), {map});
        },
        ::testing::ExitedWithCode(1), fatal_text("tivrautil_destroy_u32_value_hashmap", "handle is invalid"));
    // The memory slotmap is destroyed while holding an entry, and a later size on its handle must
    // be fatal.
    EXPECT_EXIT(
        {
            const uint32_t map = call_v0(tivrautil_create_memory_slotmap, rdram(), {8});
            call(tivrautil_memory_slotmap_create, rdram(), {map});
            call(tivrautil_destroy_memory_slotmap, rdram(), {map});
            call(tivrautil_memory_slotmap_size, rdram(), {map});
        },
        ::testing::ExitedWithCode(1), fatal_text("tivrautil_memory_slotmap_size", "handle is invalid"));
}

TEST_F(DataApi, HandleOfAnotherKindIsInvalid) {
    // The two hashsets receive 0x00100000 and 0x00100001, and the slotmap receives 0x00100000 in
    // its own registry. hashset_size with that number succeeds because it names the first hashset.
    // map + 1, 0x00100001, is only a hashset handle, so slotmap_size must end the program and name
    // itself.
    EXPECT_EXIT(
        {
            call(tivrautil_create_u32_hashset, rdram());
            call(tivrautil_create_u32_hashset, rdram());
            const uint32_t map = call_v0(tivrautil_create_u32_slotmap, rdram());
            call(tivrautil_u32_hashset_size, rdram(), {map});
            call(tivrautil_u32_slotmap_size, rdram(), {map + 1});
        },
        ::testing::ExitedWithCode(1), fatal_text("tivrautil_u32_slotmap_size", "handle is invalid"));
}

TEST_F(DataApi, MemorySlotmapGetOfAnErasedKeyEndsTheProgram) {
    // get on an erased memory slotmap key must end the program with the key message, not the
    // handle message.
    EXPECT_EXIT(
        {
            const uint32_t map = call_v0(tivrautil_create_memory_slotmap, rdram(), {8});
            const uint32_t key = call_v0(tivrautil_memory_slotmap_create, rdram(), {map});
            call(tivrautil_memory_slotmap_erase, rdram(), {map, key});
            call(tivrautil_memory_slotmap_get, rdram(), {map, key, out_address});
        },
        ::testing::ExitedWithCode(1), fatal_text("tivrautil_memory_slotmap_get", "slotmap key is invalid"));
}

// A native that resolved a container keeps it alive across a destroy on another thread.
TEST(DataApiRegistry, ResolvedContainerOutlivesItsHandle) {
    tivra::data_api::Registry<tivra::data_api::U32Hashset> registry;
    const uint32_t handle = registry.create(std::make_shared<tivra::data_api::U32Hashset>());
    // The registry hands back shared ownership, which outlives the erase below.
    auto in_use = registry.find(handle);
    std::thread destroyer([&] { EXPECT_TRUE(registry.erase(handle)); });
    destroyer.join();
    // The handle no longer resolves, yet the container held by in_use is still fully usable.
    EXPECT_EQ(registry.find(handle), nullptr);
    std::lock_guard lock(in_use->mutex);
    in_use->set.insert(1);
    EXPECT_EQ(in_use->set.size(), 1u);
}

// Console threads of several mods create, use and destroy containers at once. The guest
// heap serves one console thread at a time, so the kinds here are those without blocks.
TEST_F(DataApi, ContainersOfSeveralThreadsStayApart) {
    std::vector<std::thread> threads;
    // Four threads each run 200 rounds of create, fill with 8 entries, check and destroy. Sizes of
    // exactly 8 show that no thread's entries reached another thread's containers.
    for (uint32_t t = 0; t < 4; t++) {
        threads.emplace_back([this, t] {
            for (uint32_t round = 0; round < 200; round++) {
                const uint32_t slots = call_v0(tivrautil_create_u32_slotmap, rdram());
                const uint32_t set = call_v0(tivrautil_create_u32_hashset, rdram());
                const uint32_t map = call_v0(tivrautil_create_u32_value_hashmap, rdram());
                for (uint32_t i = 0; i < 8; i++) {
                    const uint32_t key = call_v0(tivrautil_u32_slotmap_create, rdram(), {slots});
                    call(tivrautil_u32_slotmap_set, rdram(), {slots, key, t});
                    call(tivrautil_u32_hashset_insert, rdram(), {set, i});
                    call(tivrautil_u32_value_hashmap_insert, rdram(), {map, i, t});
                }
                EXPECT_EQ(call_v0(tivrautil_u32_slotmap_size, rdram(), {slots}), 8u);
                EXPECT_EQ(call_v0(tivrautil_u32_hashset_size, rdram(), {set}), 8u);
                EXPECT_EQ(call_v0(tivrautil_u32_value_hashmap_size, rdram(), {map}), 8u);
                call(tivrautil_destroy_u32_slotmap, rdram(), {slots});
                call(tivrautil_destroy_u32_hashset, rdram(), {set});
                call(tivrautil_destroy_u32_value_hashmap, rdram(), {map});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace
