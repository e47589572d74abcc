// The guest heap on a real emulated memory, and its allocator on a small host buffer where
// the sanitizers see every out-of-range access that corrupted guest data could cause.
#include "heap/guest_allocator.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivra/context.hpp"
#include "tivra/heap.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Passing this guest address puts the heap at offset 0x01000000; offsets are rounded up to 16, so
// 0x12345 becomes 0x12350, and the size is 0x1F000000 - 0x12350 = 0x1EFEDCB0, ending at offset
// 0x20000000 either way.
constexpr uint32_t no_mods = 0x81000000u;

// Passes the size in r4 and reads the result from r2; the check requires r2 to hold a
// sign-extended 32-bit value.
uint32_t call_alloc(uint8_t* rdram, uint32_t size) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.r4 = size;
    tivra_alloc(rdram, &ctx);
    EXPECT_EQ(ctx.r2, static_cast<gpr>(static_cast<int32_t>(static_cast<uint32_t>(ctx.r2))));
    return static_cast<uint32_t>(ctx.r2);
}

void call_free(uint8_t* rdram, uint32_t address) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    // The address is sign-extended to the register width, as a 32-bit guest value would be.
    ctx.r4 = static_cast<gpr>(static_cast<int32_t>(address));
    tivra_free(rdram, &ctx);
}

class GuestHeap : public ::testing::Test {
protected:
    tivra_test::EmulatedMemory memory;
    uint8_t* rdram() const { return memory.rdram(); }
};

TEST_F(GuestHeap, PlacementFollowsTheModCode) {
    ASSERT_NE(rdram(), nullptr);
    ::testing::internal::CaptureStdout();
    tivra::init_heap(rdram(), no_mods + 0x12345);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Initializing tivra heap at offset 0x01012350 with size 0x1EFEDCB0\n");

    ::testing::internal::CaptureStdout();
    tivra::init_heap(rdram(), no_mods);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Initializing tivra heap at offset 0x01000000 with size 0x1F000000\n");
    // The capacity is 0xA0 bytes less than the size, and the first block starts 0xB0 past the heap
    // start, 0x10 beyond that.
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).capacity, 0x1EFFFF60u);
    EXPECT_EQ(call_alloc(rdram(), 8), 0x810000B0u);
}

TEST_F(GuestHeap, RequestsTakePowerOfTwoFragments) {
    ASSERT_NE(rdram(), nullptr);
    tivra::init_heap(rdram(), no_mods);
    struct Case {
        uint32_t request;
        uint32_t fragment;
    };
    // The cases fit the smallest power of two that holds the request plus 16 bytes: 16 + 16 fits
    // in 32, while 1009 + 16 = 1025 needs 2048.
    for (const Case c : {Case{1, 32}, Case{16, 32}, Case{17, 64}, Case{1000, 1024}, Case{1009, 2048}}) {
        const uint32_t before = tivra::heap_diagnostics(rdram()).allocated;
        const uint32_t address = call_alloc(rdram(), c.request);
        EXPECT_EQ(address % 16, 0u) << c.request;
        EXPECT_EQ(tivra::heap_diagnostics(rdram()).allocated - before, c.fragment) << c.request;
    }
    EXPECT_TRUE(tivra::heap_invariants_hold(rdram()));
}

TEST_F(GuestHeap, FreedNeighboursMergeBackIntoOneFragment) {
    ASSERT_NE(rdram(), nullptr);
    tivra::init_heap(rdram(), no_mods);
    const uint32_t capacity = tivra::heap_diagnostics(rdram()).capacity;
    // The middle block is always freed second, so it merges with a neighbour on one side and the
    // last free joins the third block; the two orders merge in opposite directions.
    for (bool reverse : {false, true}) {
        const uint32_t a = call_alloc(rdram(), 100);
        const uint32_t b = call_alloc(rdram(), 100);
        const uint32_t c = call_alloc(rdram(), 5000);
        call_free(rdram(), reverse ? c : a);
        call_free(rdram(), b);
        call_free(rdram(), reverse ? a : c);
        EXPECT_EQ(tivra::heap_diagnostics(rdram()).allocated, 0u);
        EXPECT_TRUE(tivra::heap_invariants_hold(rdram()));
    }
    // The whole capacity is one fragment again: the largest request fits.
    EXPECT_NE(call_alloc(rdram(), capacity / 2), 0u);
}

TEST_F(GuestHeap, FailedRequestsAreCountedButZeroIsNot) {
    ASSERT_NE(rdram(), nullptr);
    tivra::init_heap(rdram(), no_mods);
    const uint32_t capacity = tivra::heap_diagnostics(rdram()).capacity;
    // A zero-size request returns 0 without counting as out of memory.
    EXPECT_EQ(call_alloc(rdram(), 0), 0u);
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).out_of_memory_count, 0u);
    // The request plus 16 bytes exceeds the capacity, so the request fails; it is counted, and
    // peak_request still records its size.
    EXPECT_EQ(call_alloc(rdram(), capacity - 15), 0u);
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).out_of_memory_count, 1u);
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).peak_request, capacity - 15);
    EXPECT_TRUE(tivra::heap_invariants_hold(rdram()));
    call_free(rdram(), 0);
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).allocated, 0u);
}

TEST_F(GuestHeap, AddressesItDidNotHandOutAreIgnored) {
    ASSERT_NE(rdram(), nullptr);
    tivra::init_heap(rdram(), no_mods);
    const uint32_t block = call_alloc(rdram(), 64);
    ::testing::internal::CaptureStderr();
    // Covers an address before the heap, an address inside a block, addresses near or past the
    // ends of the guest range, and, after these, a double free; all of them leave the counts
    // unchanged.
    for (uint32_t bogus : {0x80000100u, block + 16, 0x9FFFFFF0u, 0xA0000010u, 0x7FFFFFF0u}) {
        call_free(rdram(), bogus);
    }
    call_free(rdram(), block);
    call_free(rdram(), block); // twice
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("Ignored freeing 0x80000100"), std::string::npos);
    EXPECT_EQ(tivra::heap_diagnostics(rdram()).allocated, 0u);
    EXPECT_TRUE(tivra::heap_invariants_hold(rdram()));
}

// Guest code may overwrite every word of the heap's bookkeeping; whatever it writes, the
// allocator reads and writes only inside its own range.
TEST(GuestAllocator, CorruptedLinksStayInsideTheHeap) {
    constexpr uint32_t size = 4096;
    // The values include huge ones, a negative 32-bit value, and in-range but wrong offsets (size
    // - 4, 192, 1).
    for (uint32_t garbage : {0xFFFFFFF0u, 0x7FFFFFFFu, size - 4, 160u + 32u, 1u}) {
        std::vector<uint8_t> storage(size + 16);
        // Rounds up to a 16-byte boundary using the 16 spare bytes; for example, data at ...8
        // moves forward by 8.
        uint8_t* base = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
        tivra::GuestAllocator heap(base, size);
        ASSERT_TRUE(heap.initialise());
        const uint32_t a = heap.allocate(40);
        const uint32_t b = heap.allocate(40);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        // Overwrite the bins, the free fragment's links and both blocks' headers.
        for (uint32_t offset = 0; offset < 160 + 256; offset += 4) {
            std::memcpy(base + offset, &garbage, 4);
        }
        heap.release(a);
        heap.release(b);
        for (int i = 0; i < 8; i++) {
            // A failed allocate returns 0, which release is handed as well; the test passes if the
            // sanitizers report nothing.
            heap.release(heap.allocate(24 + 100 * i));
        }
        SUCCEED();
    }
}

TEST(GuestAllocator, RefusesUnusableRanges) {
    // The buffer is aligned, so its 191-byte size alone causes the refusal.
    alignas(16) uint8_t small[191];
    EXPECT_FALSE(tivra::GuestAllocator(small, sizeof(small)).initialise());
    EXPECT_FALSE(tivra::GuestAllocator(nullptr, 4096).initialise());
    alignas(16) uint8_t block[512];
    // block + 4 is misaligned by four bytes.
    EXPECT_FALSE(tivra::GuestAllocator(block + 4, 400).initialise());
    tivra::GuestAllocator unusable(small, sizeof(small));
    // The result is ignored; allocate on a heap that failed to initialise returns 0.
    unusable.initialise();
    EXPECT_EQ(unusable.allocate(1), 0u);
}

} // namespace
