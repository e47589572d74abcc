/*
 * Checks the dispatch loop that reads the command list from console memory and runs each command
 * through the 16-bit handler entries at DMEM 0x010. Most tests use set_segment as a marker, since
 * it leaves its value in the segment words from DMEM 0x320 and so shows which commands ran. Others
 * patch a handler entry to reach other code or an unhandled target, where run() returns
 * exit_unhandled_jump and prints the jump site and a register dump.
 */
#include "audio_task.hpp"

#include <cstdio>
#include <string>

namespace tivra::aspmain::test {
namespace {

using CommandLoop = AudioTask;

// Each command of the list sets segment (i % 15) + 1 to i, so the segment words show which
// commands ran; a poisoned command lies right after the list.
void segment_list(AudioTask& t, std::vector<uint32_t>& words, uint32_t n) {
    // Command i sets segment (i % 15) + 1 to i, so segments 1 to 15 cycle and each keeps the last
    // i that named it.
    for (uint32_t i = 0; i < n; ++i) {
        words.push_back(uint32_t{static_cast<uint8_t>(Opcode::set_segment)} << 24);
        words.push_back((((i % 15) + 1) << 24) | i);
    }
}

TEST_F(CommandLoop, RunsEveryCommandOfTheListInChunksOf320Bytes) {
    for (const uint32_t n : {1u, 39u, 40u, 41u, 50u, 95u}) {
        SCOPED_TRACE(n);
        words.clear();
        fill_dmem(0x320, 0x40, 0xEE);
        segment_list(*this, words, n);
        // The poison sets segment 15 to 0xBAD and lies just past the list length, so reading it
        // would show in segment 15.
        ram_u32(list_addr + 8 * n, uint32_t{static_cast<uint8_t>(Opcode::set_segment)} << 24);
        ram_u32(list_addr + 8 * n + 4, 0x0F000BAD);
        ASSERT_EQ(run(), exit_done);
        for (uint32_t s = 1; s <= 15; ++s) {
            // The last i below n with (i % 15) + 1 == s is s - 1 + 15 × ((n - s) / 15): for n = 41
            // and s = 1 that is 30. Segments above n stay 0xEEEEEEEE from the fill.
            const uint32_t last = s - 1 + 15 * ((n - s) / 15);
            EXPECT_EQ(dmem_u32(0x320 + 4 * s), s <= n ? last : 0xEEEEEEEE) << "segment " << s;
        }
        // The last chunk starts at the command buffer's start; what follows it is left
        // from the chunk before.
        const uint32_t last_chunk = n % 40 == 0 ? 40 : n % 40;
        // The word at 0x384 is w1 of the first command in the command buffer, so it names the
        // first command of the last chunk.
        const uint32_t first_of_last = n - last_chunk;
        EXPECT_EQ(dmem_u32(0x384), (((first_of_last % 15) + 1) << 24) | first_of_last);
        if (n > 40 && last_chunk < 40) {
            // The slot after the last chunk holds command (n - last_chunk - 40) + last_chunk = n -
            // 40 from the previous chunk: for n = 50, command 10.
            const uint32_t stale = n - last_chunk - 40 + last_chunk;
            EXPECT_EQ(dmem_u32(0x384 + 8 * last_chunk), (((stale % 15) + 1) << 24) | stale);
        }
    }
}

TEST_F(CommandLoop, ClearsSegmentZeroAndKeepsTheOtherSegmentWords) {
    // 0x320 is segment 0 and 0x334 segment 5; 0xF80 lies outside the segment words.
    put_dmem_u32(0x320, 0x123456);
    put_dmem_u32(0x334, 0x00ABCDEF);
    put_dmem_u32(0xF80, 0x5A5A5A5A);
    cmd(Opcode::next_command, 0, 0);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_u32(0x320), 0u);
    EXPECT_EQ(dmem_u32(0x334), 0x00ABCDEFu);
    EXPECT_EQ(dmem_u32(0xF80), 0x5A5A5A5Au);
}

TEST_F(CommandLoop, HandlerTableEntriesCountOnlyTheirLow12Bits) {
    // Pointing next_command's entry at 0x270 makes it act as a save: 4 bytes, the count at 0x364,
    // go from the output address at 0x362 to the console address in w1.
    put_dmem_u16(0x010 + 2 * static_cast<uint32_t>(Opcode::next_command), 0x0270);
    ram_u32(0x2000, 0x11223344);
    put_dmem_u16(0x362, buf(0));
    put_dmem_u16(0x364, 4);
    put_dmem_u32(buf(0), 0xCAFEF00D);
    cmd(Opcode::next_command, 0, 0x2000);
    // Bit 31 of the opcode does not take part in the choice.
    words.push_back(0x80000000 | (uint32_t{static_cast<uint8_t>(Opcode::set_segment)} << 24));
    words.push_back(0x02000777);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(ram_s16(0x2000), static_cast<int16_t>(0xCAFE));
    // Segment 2 gets 0x777, so the set_segment ran even with bit 31 of its opcode word set.
    EXPECT_EQ(dmem_u32(0x328), 0x777u);
}

TEST_F(CommandLoop, EmptyListAndTrailingPartialCommandRunNothing) {
    ASSERT_EQ(run(), exit_done);
    cmd(Opcode::set_segment, 0, 0x03000001);
    // The list length becomes 12 bytes, one and a half commands; the word 0x04000002 placed after
    // it would set segment 4 to 2 if the half command ran.
    words.push_back(uint32_t{static_cast<uint8_t>(Opcode::set_segment)} << 24);
    ram_u32(list_addr + 12, 0x04000002);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_u32(0x32C), 1u);
    EXPECT_EQ(dmem_u32(0x330), 0u);
}

TEST_F(CommandLoop, UnhandledJumpTargetDumpsTheRegistersAndReturns3) {
    // Entry 0x0123 for mix is not a handled target, so the run stops at the mix: segment 5, set
    // before it, holds 0x42, and segment 6, set after it, stays 0.
    put_dmem_u16(0x010 + 2 * static_cast<uint32_t>(Opcode::mix), 0x0123);
    cmd(Opcode::set_segment, 0, 0x05000042);
    cmd(Opcode::mix, 0x12ABCD, 0x00010002);
    cmd(Opcode::set_segment, 0, 0x06000043);
    testing::internal::CaptureStdout();
    const uint32_t reason = run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reason, exit_unhandled_jump);
    EXPECT_EQ(dmem_u32(0x334), 0x42u);
    EXPECT_EQ(dmem_u32(0x338), 0u);

    // The jump site: the translated source's path and a line in it.
    const size_t open = out.find('[');
    const size_t close = out.find(']');
    ASSERT_NE(close, std::string::npos);
    const std::string site = out.substr(open + 1, close - open - 1);
    const size_t colon = site.rfind(':');
    EXPECT_TRUE(site.substr(0, colon).ends_with("aspMain.cpp")) << site;
    EXPECT_GT(std::stoi(site.substr(colon + 1)), 0) << site;
    const std::string expected =
        "Unhandled jump target 0x0123 in microcode aspMain, coming from [" + site +
        "]\n"
        "Register dump: r0  = 00000000 r1  = 0000001E r2  = 00000123 r3  = 00000017 r4  = 00000000 r5  = 00001130 r6  = 00000000 r7  = 00000000\n"
        "               r8  = 00000000 r9  = 00000000 r10 = 00000000 r11 = 00000000 r12 = 00000000 r13 = 00000000 r14 = 00000000 r15 = 00000000\n"
        "               r16 = 00000000 r17 = 00000000 r18 = 00000000 r19 = 00000000 r20 = 00000000 r21 = 00000000 r22 = 00000000 r23 = 00000F90\n"
        "               r24 = 00000360 r25 = 00010002 r26 = 0F12ABCD r27 = 00000008 r28 = 00100010 r29 = 00000390 r30 = 00000008 r31 = 00000000\n";
    // In the dump r2 holds the target 0x0123, and r26 and r25 hold the mix command's first and
    // second words.
    EXPECT_EQ(out, expected);
}

TEST_F(CommandLoop, UnhandledJumpShowsTheSignExtendedEntry) {
    cmd(Opcode::next_command, 0, 0);
    // Opcode 16 reads past the sixteen handler entries, into the first code mask.
    words.push_back(0x10000000);
    words.push_back(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), exit_unhandled_jump);
    const std::string out = testing::internal::GetCapturedStdout();
    // The halfword read for opcode 16 is 0xF000, printed sign-extended to 32 bits.
    EXPECT_EQ(out.rfind("Unhandled jump target 0xFFFFF000 in microcode aspMain, coming from [", 0), 0u) << out;
}

TEST_F(CommandLoop, AspMainRunsTheTaskInTheSharedDmem) {
    // Uses the shared rsp::dmem instead of the fixture's own block, writing the list and task
    // record by hand as run() does; segment 7 then holds 0x99.
    place_microcode_data(rsp::dmem);
    cmd(Opcode::set_segment, 0, 0x07000099);
    for (uint32_t i = 0; i < words.size(); ++i) {
        ram_u32(list_addr + 4 * i, words[i]);
    }
    rsp::dmem_write_u32(rsp::dmem, 0xFF0, list_addr);
    rsp::dmem_write_u32(rsp::dmem, 0xFF4, 8);
    EXPECT_EQ(aspMain(rdram.data(), 0x80001000), exit_done);
    EXPECT_EQ(rsp::dmem_read_u32(rsp::dmem, 0x33C), 0x99u);
}

} // namespace
} // namespace tivra::aspmain::test
