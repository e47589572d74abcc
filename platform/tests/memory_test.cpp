/*
 * Tests the virtual-memory helpers in the order the emulated memory uses them. The test reserves 4
 * GiB, commits the first 512 MiB, decommits and recommits one page, then releases. Death tests
 * check that a store past the committed span faults. They also check that code memory is writable
 * or executable but not both. Code pages are filled while writable, switched to ReadExecute, and
 * switched back to ReadWrite for patching.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 1 << 32 bytes is 4 GiB; 512 << 20 bytes is 512 MiB.
constexpr std::size_t four_gib = std::size_t{1} << 32;
constexpr std::size_t committed = std::size_t{512} << 20;

TEST(PlatformMemory, ReserveCommitAndDecommitLikeTheEmulatedMemory) {
    auto* base = static_cast<std::uint8_t*>(platform::reserve_memory(four_gib));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_memory(base, committed));
    base[0] = 1;
    // Writing the last committed byte shows the whole committed span is usable, not just its first
    // page.
    base[committed - 1] = 2;
    EXPECT_EQ(base[0], 1);
    EXPECT_EQ(base[committed - 1], 2);

    // After decommit and a new commit the pages read as zero again.
    const std::size_t page = platform::page_size();
    ASSERT_TRUE(platform::decommit_memory(base, page));
    ASSERT_TRUE(platform::commit_memory(base, page));
    EXPECT_EQ(base[0], 0);
    // Only the first page was decommitted, so the byte at committed - 1 keeps its value 2.
    EXPECT_EQ(base[committed - 1], 2);
    platform::release_memory(base, four_gib);
}

TEST(PlatformMemoryDeathTest, ReservedButUncommittedMemoryFaults) {
    // volatile keeps the compiler from dropping the store that is expected to fault.
    auto* base = static_cast<volatile std::uint8_t*>(platform::reserve_memory(four_gib));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_memory(const_cast<std::uint8_t*>(base), committed));
    // base[committed] is the first byte past the committed span but still inside the reservation,
    // so the store must kill the child process.
    EXPECT_DEATH(base[committed] = 1, "");
    platform::release_memory(const_cast<std::uint8_t*>(base), four_gib);
}

using Function = int (*)();

TEST(PlatformCodeMemory, WrittenCodeRunsAfterSwitchToReadExecute) {
    // x86-64: mov eax, 42; ret
    const std::uint8_t code[] = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
    void* memory = platform::allocate_code_memory(sizeof(code));
    ASSERT_NE(memory, nullptr);
    std::memcpy(memory, code, sizeof(code));
    // The protection covers a whole page, page_size() bytes, even though the code is only six
    // bytes.
    ASSERT_TRUE(platform::protect_memory(memory, platform::page_size(), platform::Protection::ReadExecute));
    EXPECT_EQ(reinterpret_cast<Function>(memory)(), 42);

    // Back to read-write to patch the constant, then executable again.
    ASSERT_TRUE(platform::protect_memory(memory, platform::page_size(), platform::Protection::ReadWrite));
    static_cast<std::uint8_t*>(memory)[1] = 7;
    ASSERT_TRUE(platform::protect_memory(memory, platform::page_size(), platform::Protection::ReadExecute));
    EXPECT_EQ(reinterpret_cast<Function>(memory)(), 7);
    // The size passed back is the same one given to allocate_code_memory.
    platform::free_code_memory(memory, sizeof(code));
}

TEST(PlatformCodeMemoryDeathTest, ExecutableCodeIsNotWritable) {
    void* memory = platform::allocate_code_memory(16);
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(platform::protect_memory(memory, platform::page_size(), platform::Protection::ReadExecute));
    EXPECT_DEATH(*static_cast<volatile std::uint8_t*>(memory) = 0xC3, "");
    platform::free_code_memory(memory, 16);
}

TEST(PlatformCodeMemoryDeathTest, ReadWriteCodeIsNotExecutable) {
    void* memory = platform::allocate_code_memory(16);
    ASSERT_NE(memory, nullptr);
    static_cast<std::uint8_t*>(memory)[0] = 0xC3; // ret
    // The page was never switched to ReadExecute, so calling into it must fault.
    EXPECT_DEATH(reinterpret_cast<Function>(memory)(), "");
    platform::free_code_memory(memory, 16);
}

} // namespace
