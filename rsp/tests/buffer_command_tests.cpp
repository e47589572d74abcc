/*
 * Drives the buffer, mix and state-setting commands through short command lists and checks the
 * bytes they leave in DMEM and console memory. Each test first queues set_buffers or set_segment
 * to give the offsets, counts and bases later commands read, runs the list, then compares with
 * values worked out by hand. Tests that loop over cases share one fixture, so they clear words and
 * refill the bytes they check before each run. The 16-bit words from DMEM 0x360 hold the buffer,
 * volume and loop settings these commands store.
 */
#include "audio_task.hpp"

namespace tivra::aspmain::test {
namespace {

using BufferCommands = AudioTask;

TEST_F(BufferCommands, LoadAndSaveMoveExactlyCountBytesFromThe8ByteBoundary) {
    struct Case {
        uint32_t address;
        uint32_t count;
        uint32_t from;
    };
    // Loads start at the 8-byte boundary at or below the address: 0x3004 reads from 0x3000 and
    // 0x300C from 0x3008, yet exactly count bytes land in DMEM and are saved back.
    for (const Case c : {Case{0x3000, 1, 0x3000}, Case{0x3000, 9, 0x3000}, Case{0x3004, 9, 0x3000},
                         Case{0x300C, 16, 0x3008}}) {
        SCOPED_TRACE(c.address);
        words.clear();
        for (uint32_t i = 0; i < 32; ++i) {
            ram_u8(0x3000 + i) = static_cast<uint8_t>(0x40 + i);
            ram_u8(0x8000 + i) = 0xEE;
        }
        fill_dmem(buf(0x101), 32, 0xDD);
        // Segment 2 gets base 0x1000, so the load's segment address 0x02000000 | (address -
        // 0x1000) resolves to address itself.
        cmd(Opcode::set_segment, 0, 0x02000000 | 0x1000);
        // Input and output both sit at offset 0x101, the odd DMEM address 0x6C1.
        cmd(Opcode::set_buffers, 0x101, (0x101u << 16) | c.count);
        cmd(Opcode::load_buffer, 0, 0x02000000 | (c.address - 0x1000));
        cmd(Opcode::save_buffer, 0, 0x00008000);
        ASSERT_EQ(run(), exit_done);
        for (uint32_t i = 0; i < 32; ++i) {
            const uint8_t loaded = i < c.count ? static_cast<uint8_t>(0x40 + c.from - 0x3000 + i) : 0xDD;
            EXPECT_EQ(dmem_u8(buf(0x101) + i), loaded) << i;
            EXPECT_EQ(ram_u8(0x8000 + i), i < c.count ? loaded : 0xEE) << i;
        }
    }
}

TEST_F(BufferCommands, ClearMoveAndInterleaveCoverWhole16ByteBlocks) {
    struct Case {
        uint32_t count;
        uint32_t covered;
    };
    // Counts round up to whole 16-byte blocks: 1 and 16 cover 16 bytes, 17 covers 32.
    for (const Case c : {Case{1, 16}, Case{16, 16}, Case{17, 32}}) {
        SCOPED_TRACE(c.count);
        words.clear();
        fill_dmem(buf(0), 0x300, 0x11);
        for (uint32_t i = 0; i < 48; ++i) {
            rsp::dmem_write_u8(dmem, buf(0x103) + i, static_cast<uint8_t>(i + 1));
        }
        // clear_buffer takes its DMEM offset in the parameter and the count in w1; move_buffer
        // takes its source there and packs destination and count into w1.
        cmd(Opcode::clear_buffer, 0x001, c.count);
        cmd(Opcode::move_buffer, 0x103, (0x085u << 16) | c.count);
        cmd(Opcode::set_buffers, 0, (0x200u << 16) | c.count);
        cmd(Opcode::interleave, 0, (0x100u << 16) | 0x120);
        ASSERT_EQ(run(), exit_done);
        for (uint32_t i = 0; i < 48; ++i) {
            EXPECT_EQ(dmem_u8(buf(0x001) + i), i < c.covered ? 0 : 0x11) << i;
            EXPECT_EQ(dmem_u8(buf(0x085) + i), i < c.covered ? i + 1 : 0x11) << i;
        }
        for (uint32_t i = 0; i < 96; ++i) {
            // Each 4-byte output group holds one left sample then one right sample, so 16 covered
            // bytes per input give 32 output bytes; byte i comes from the right input when bit 1
            // of i is set, from sample i / 4 at byte i & 1.
            EXPECT_EQ(dmem_u8(buf(0x200) + i), i < 2 * c.covered ? dmem_u8(buf((i & 2) ? 0x120 : 0x100) + (i / 4) * 2 + (i & 1)) : 0x11) << i;
        }
    }
}

TEST_F(BufferCommands, InterleaveKeepsEarlierLanesPastTheEndOfAnUnalignedRow) {
    for (uint32_t i = 0; i < 64; ++i) {
        rsp::dmem_write_u8(dmem, buf(0x100) + i, static_cast<uint8_t>(0x80 + i));
        rsp::dmem_write_u8(dmem, buf(0x180) + i, static_cast<uint8_t>(0xC0 + i));
    }
    // The first group loads aligned rows; the second starts 6 bytes into a row, so only 10
    // bytes are loaded and lanes 5-7 keep those of the first group.
    cmd(Opcode::set_buffers, 0, (0x200u << 16) | 16);
    cmd(Opcode::interleave, 0, (0x100u << 16) | 0x180);
    // 0x116 lies 6 bytes past the 16-byte row at 0x110, so the 10 bytes loaded hold 5 samples,
    // lanes 0 to 4.
    cmd(Opcode::interleave, 0, (0x116u << 16) | 0x196);
    ASSERT_EQ(run(), exit_done);
    for (uint32_t lane = 0; lane < 8; ++lane) {
        const uint32_t l = lane < 5 ? 0x116 + 2 * lane : 0x100 + 2 * lane;
        const uint32_t r = lane < 5 ? 0x196 + 2 * lane : 0x180 + 2 * lane;
        EXPECT_EQ(dmem_u16(buf(0x200) + 4 * lane), dmem_u16(buf(l))) << lane;
        EXPECT_EQ(dmem_u16(buf(0x202) + 4 * lane), dmem_u16(buf(r))) << lane;
    }
}

TEST_F(BufferCommands, MixAddsTheScaledInputWithRoundingAndSaturation) {
    struct Case {
        int16_t out;
        int16_t in;
        uint16_t gain;
        int16_t expected;
        uint16_t k6;
    };
    // Result is clamp16((out × K6 + in × gain + 0x4000) >> 15), K6 from DMEM 0x00C. In the first
    // case -32768 × -32768 is 2^30; adding 0x4000 and shifting gives 32768, which saturates to
    // 32767. In {-7, 0, 0x7FFF}, -7 × 32767 + 0x4000 is -212985, which the arithmetic shift rounds
    // down to -7.
    const Case cases[] = {
        {0, -32768, 0x8000, 32767, 0x7FFF},     {0, 1, 0x8000, -1, 0x7FFF},
        {-32768, -32768, 0x8000, 1, 0x7FFF},    {1000, 2000, 0x4000, 2000, 0x7FFF},
        {30000, 30000, 0x7FFF, 32767, 0x7FFF},  {-30000, 30000, 0x8000, -32768, 0x7FFF},
        {-7, 0, 0x7FFF, -7, 0x7FFF},
        // With K6 = -32768 both products can reach 2^30: the sum needs more than 32 bits.
        {-32768, -32768, 0x8000, 32767, 0x8000}, {1000, 0, 0x8000, -1000, 0x8000},
        {-32768, 32767, 0x8000, 1, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out << " " << c.in << " " << c.gain << " " << c.k6);
        words.clear();
        // K6 is rewritten per case because DMEM persists across the loop.
        put_dmem_u16(0x00C, c.k6);
        put_dmem_samples(buf(0x000), std::vector<int16_t>(16, c.in));
        put_dmem_samples(buf(0x100), std::vector<int16_t>(16, c.out));
        cmd(Opcode::set_buffers, 0, 16);
        // The gain goes in the parameter; w1 holds input offset 0 in its high half and output
        // offset 0x100 in its low half, the output also serving as the accumulator.
        cmd(Opcode::mix, c.gain, 0x00000100);
        ASSERT_EQ(run(), exit_done);
        EXPECT_EQ(dmem_samples(buf(0x100), 16), std::vector<int16_t>(16, c.expected));
    }
}

TEST_F(BufferCommands, MixCoversWhole32ByteBlocks) {
    // The count is in bytes and mixing covers whole 32-byte blocks of 16 samples: 16 bytes round
    // up to 16 samples, 32 stay at 16, 48 round up to 32.
    for (const auto& [count, mixed] : {std::pair{0u, 0u}, {16u, 16u}, {32u, 16u}, {48u, 32u}}) {
        SCOPED_TRACE(count);
        words.clear();
        put_dmem_samples(buf(0x000), std::vector<int16_t>(48, 100));
        put_dmem_samples(buf(0x100), std::vector<int16_t>(48, 5));
        cmd(Opcode::set_buffers, 0, count);
        cmd(Opcode::mix, 0x7FFF, 0x00000100);
        ASSERT_EQ(run(), exit_done);
        const auto out = dmem_samples(buf(0x100), 48);
        for (uint32_t i = 0; i < 48; ++i) {
            EXPECT_EQ(out[i], i < mixed ? 105 : 5) << i;
        }
    }
}

TEST_F(BufferCommands, SetBuffersVolumeAndLoopStoreTheirWords) {
    cmd(Opcode::set_segment, 0, 0x03012340);
    cmd(Opcode::set_buffers, 0x010, 0x00200030);
    // With aux, set_buffers stores three offsets, 0x040, 0x050 and 0x060, as DMEM addresses at
    // 0x36A to 0x36E rather than in the in, out and count slots.
    cmd(Opcode::set_buffers, aux | 0x040, 0x00500060);
    cmd(Opcode::set_volume, volume | left | 0x1111, 0);
    cmd(Opcode::set_volume, volume | 0x2222, 0);
    cmd(Opcode::set_volume, 0x3333, 0x44445555);
    cmd(Opcode::set_volume, aux | 0x6666, 0x00007777);
    cmd(Opcode::set_loop, 0, 0x03000008);
    ASSERT_EQ(run(), exit_done);
    // Each offset appears as buf(offset), so 0x010 is 0x5D0. Volume with left goes to 0x366,
    // without it to 0x368; plain set_volume fills 0x376 to 0x37A and aux 0x37C and 0x37E. The loop
    // address resolves through segment 3 to 0x12340 + 8, stored as the word 0x00012348 at 0x370.
    const uint16_t expected[] = {0x5D0, 0x5E0, 0x30,   0x1111, 0x2222, 0x600,  0x610,  0x620,
                                 0x0001, 0x2348, 0,    0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(dmem_u16(0x360 + 2 * i), expected[i]) << std::hex << 0x360 + 2 * i;
    }
}

TEST_F(BufferCommands, SegmentsAddTheirBaseAndNumbersPastTheTableReachTheWordsAfterIt) {
    ram_u32(0x12340, 0x0A0B0C0D);
    cmd(Opcode::set_segment, 0, 0x0F012300);
    cmd(Opcode::set_buffers, 0x000, 4);
    // Segment 15 base 0x012300 plus offset 0x40 gives console address 0x12340.
    cmd(Opcode::load_buffer, 0, 0x0F000040);
    // Segment 16 is the word at 0x360: the input and output buffer addresses.
    cmd(Opcode::set_segment, 0, 0x10000123);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_u32(buf(0)), 0x0A0B0C0Du);
    // Only the low 24 bits of the set_segment word are stored, here 0x000123, split across the in
    // and out halfwords.
    EXPECT_EQ(dmem_u16(0x360), 0x0000);
    EXPECT_EQ(dmem_u16(0x362), 0x0123);
}

TEST_F(BufferCommands, LeftTargetAndLoopAddressShareOneWord) {
    cmd(Opcode::set_loop, 0, 0x00004000);
    // Without the volume flag, left stores the parameter at 0x370 and w1 at 0x372 to 0x375,
    // overwriting the loop address.
    cmd(Opcode::set_volume, left | 0x7000, 0x00018000);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_u32(0x370), 0x70000001u);
    EXPECT_EQ(dmem_u16(0x374), 0x8000);
    words.clear();
    cmd(Opcode::set_loop, 0, 0x00004000);
    // DMEM persists between runs, so the second set_loop restores only the word at 0x370 and 0x374
    // keeps its 0x8000.
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_u32(0x370), 0x4000u);
    EXPECT_EQ(dmem_u16(0x374), 0x8000);
}

} // namespace
} // namespace tivra::aspmain::test
