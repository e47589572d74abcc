/*
 * Tests the extended command set as the F3DEX2 family carries it. A renderer-control word (command
 * byte 0xE0 plus the tag) probes memory, enables or disables an opcode, and calls or branches to
 * lists. Once an opcode is enabled, words with that command byte run extended commands chosen by
 * their low 24 bits. The tests check how many records each command takes, what happens past the
 * end of memory, the colour, mode and matrix-group stacks, and which options are published and
 * reset at a full sync.
 */
#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira::testing {
namespace {

using namespace gbi;

// Renderer-control words under the F3DEX2 family (command byte 0xE0).
constexpr uint32_t Control = 0xE0000000u | GBI_EXTENDED::RendererControlTag;
// The operation goes in bits 28-31 and the argument in the low 28 bits. For example, control(1,
// 0x12) is 0x10000012.
constexpr uint32_t control(uint32_t operation, uint32_t argument) {
    return (operation << 28) | argument;
}
constexpr uint8_t OpCode = 0x12;
// The command byte is OpCode and the command index fills the low 24 bits. Such a word only runs as
// an extended command after control(1, OpCode) has enabled that byte, so every test below starts
// its list with that word.
constexpr uint32_t extended(uint32_t index) {
    return (uint32_t(OpCode) << 24) | index;
}
constexpr uint32_t EnvColor = 0xFB000000u;

class ExtendedCommandsTest : public ::testing::Test, public DisplayListTest {
protected:
    // Copies four bytes in host order, the same order writeWords used to store the 0xAAAAAAAA
    // marker, so the test can compare whole words.
    uint32_t readWord(uint32_t address) {
        uint32_t word;
        std::memcpy(&word, &rdram[address], 4);
        return word;
    }
};

// The probe argument 0x01000100 is segment 1 at offset 0x100. Segment 1 was just set to 0x80000,
// so the probe writes 1 at 0x80100. Probing alone leaves the opcode at 0.
TEST_F(ExtendedCommandsTest, RendererControlProbesAndSwitchesTheSet) {
    writeWords(0x80100, {0xAAAAAAAAu});
    list()
        .add(0xE0000000u | 0x123456, control(1, 0x12)) // another tag: an ordinary no-op
        .add(SegmentWord(1), 0x00080000)
        .add(Control, control(0, 0x01000100))
        .add(Control, control(0, 0x0FFFFFF8)) // past the committed memory: ignored
        .add(EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(readWord(0x80100), 1u);
    EXPECT_EQ(interpreter->extendedOpCode, 0);
    EXPECT_FALSE(state.failed());

    const struct {
        uint32_t argument;
        uint8_t opCode;
    } enables[] = {{0x1FF, 0xFF}, {0x100, 0}, {0x12, 0x12}};
    for (const auto &e : enables) {
        list().add(Control, control(1, e.argument)).add(EndDL, 0);
        runTask(ListAddress);
        EXPECT_EQ(interpreter->extendedOpCode, e.opCode) << e.argument;
    }
    // Operation 2 turns the set off again, so the opcode returns to 0.
    list().add(Control, control(2, 0)).add(EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(interpreter->extendedOpCode, 0);
}

TEST_F(ExtendedCommandsTest, CallAndBranchLikeTheMicrocodesLists) {
    list(0x20000).add(EnvColor, 0x11223344).add(EndDL, 0);
    list(0x30000).add(FillColor, 0x55667788).add(EndDL, 0);
    // Operation 3 calls the list at 0x20000 and comes back. Operation 4 branches to 0x30000 and
    // does not come back, so the fill colour 0xBAD after it never runs. The final fill colour is
    // the one set by the branch target.
    list()
        .add(Control, control(3, 0x00020000))
        .add(Control, control(4, 0x00030000))
        .add(FillColor, 0xBAD)
        .add(EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(state.rdp.envColor()[0], float(0x11) / 255.0f);
    EXPECT_EQ(state.rdp.fillColor(), 0x55667788u);
}

TEST_F(ExtendedCommandsTest, CommandsConsumeTheirRecordsAndNoMore) {
    // Each continuation record's w0 reads as a fill-colour command with the given w1: run as
    // a command it would set the colour.
    const uint32_t trap = 0xF7000000u;
    const struct {
        uint32_t index;
        uint32_t records;
    } cases[] = {{2, 3}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {12, 2}, {19, 2}, {20, 2},
                 {48, 2}, {49, 2}, {9, 1}, {53, 1}, {0xFFFFFF, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        ListWriter writer = list();
        // The 0x1234 fill colour at the end catches both kinds of mistake. If too few records were
        // consumed, a trap record would run and set 0xBAD. If too many were consumed, the 0x1234
        // command itself would be swallowed.
        writer.add(Control, control(1, OpCode)).add(FillColor, 0x600D).add(extended(c.index), 0);
        for (uint32_t r = 1; r < c.records; r++) {
            writer.add(trap, 0xBAD);
        }
        writer.add(FillColor, 0x1234).add(EndDL, 0);
        runTask(ListAddress);
        EXPECT_FALSE(state.failed());
        EXPECT_EQ(state.rdp.fillColor(), 0x1234u);
    }
}

TEST_F(ExtendedCommandsTest, RecordsPastTheCommittedMemoryFailTheFrame) {
    // The branch lands on the last record of memory. Index 2 needs three records, so its
    // continuation would lie past the end. The frame is still published, but its failure text
    // names the extended command.
    const uint32_t last = RDRAMSize - 8;
    list().add(Control, control(1, OpCode)).add(Control, control(4, last)).add(EndDL, 0);
    list(last).add(extended(2), 0);
    runTask(ListAddress);
    ASSERT_EQ(output.published.size(), 1u);
    EXPECT_NE(output.published[0].failure.find("extended command"), std::string::npos);
}

TEST_F(ExtendedCommandsTest, StacksRestoreWhatWasCurrentBeforeThePush) {
    // Indices 31/32 push and pop the environment colour, 37/38 the fill colour, and 41/42 the
    // geometry mode. Each pop brings back the value current at its push: red 1.0, fill colour 1,
    // and bit 4 clear again.
    list()
        .add(Control, control(1, OpCode))
        .add(EnvColor, 0xFF000000)
        .add(extended(31), 0) // push environment colour
        .add(EnvColor, 0x00FF0000)
        .add(extended(32), 0)
        .add(extended(32), 0) // a pop at one entry does nothing
        .add(FillColor, 1)
        .add(extended(37), 0)
        .add(FillColor, 2)
        .add(extended(38), 0)
        .add(extended(41), 0) // push geometry mode
        .add(0xD9000000u, 0x00000004u)
        .add(extended(42), 0)
        .add(EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(state.rdp.envColor()[0], 1.0f);
    EXPECT_EQ(state.rdp.envColor()[1], 0.0f);
    EXPECT_EQ(state.rdp.fillColor(), 1u);
    EXPECT_EQ(state.rsp.geometryMode() & 4u, 0u);
}

TEST_F(ExtendedCommandsTest, MatrixGroupsAndTheirStacks) {
    // Push onto the projection stack: push, proj, decompose, pos 1, rot 2, tile 2, order 1,
    // aspect 2, tc 1.
    const uint32_t settings = 0x1 | 0x2 | 0x4 | (1 << 3) | (2 << 5) | (2 << 15) | (1 << 17) | (2 << 20) | (1 << 22);
    // Index 12 takes two records: the group id in w1, then the settings word as the next record's
    // w0.
    list()
        .add(Control, control(1, OpCode))
        .add(extended(12), 0x1234)
        .add(settings, 0)
        .add(extended(12), 0x99)
        .add(settings & ~0x3u, 0) // the model-view stack, replacing its top
        .add(EndDL, 0);
    runTask(ListAddress);
    const RSP::MatrixGroupStack &projection = state.rsp.projectionGroups;
    // Two entries: the starting entry plus the one push with id 0x1234.
    ASSERT_EQ(projection.size, 2);
    const MatrixGroup &g = projection.groups[1];
    EXPECT_EQ(g.id, 0x1234u);
    EXPECT_EQ(g.decompose, 1);
    EXPECT_EQ(g.pos, 1);
    EXPECT_EQ(g.rot, 2);
    EXPECT_EQ(g.sca, 0);
    EXPECT_EQ(g.tile, 2);
    EXPECT_EQ(g.order, 1);
    EXPECT_EQ(g.aspect, 2);
    EXPECT_EQ(g.tc, 1);
    EXPECT_EQ(state.rsp.modelViewGroups.size, 1);
    EXPECT_EQ(state.rsp.modelViewGroups.groups[0].id, 0x99u);

    // The stack of a pop is bit 8 of w1.
    for (const auto &[word, size] : {std::pair{0x001u, 2}, {0x101u, 1}}) {
        // Word 0x001 has bit 8 clear, so the pop hits the model-view stack and the projection
        // stays at 2. Word 0x101 has bit 8 set, so the projection drops to 1.
        list()
            .add(Control, control(1, OpCode))
            .add(extended(12), 0x1234)
            .add(settings, 0)
            .add(extended(13), word)
            .add(EndDL, 0);
        runTask(ListAddress);
        EXPECT_EQ(state.rsp.projectionGroups.size, size) << word;
    }
}

TEST_F(ExtendedCommandsTest, OptionsAndTheirEndAtFullSync) {
    // Index 49 takes the slot from bits 1 and up and the enable from bit 0, and the next record's
    // w0 gives the buffer address. Index 50 packs two signed halves that come out as a quarter of
    // their value: -6 gives -1.5 and 10 gives 2.5.
    list()
        .add(Control, control(1, OpCode))
        .add(extended(9), 20)                       // the game runs at 20 frames per second
        .add(extended(49), (1 << 1) | 1)            // override slot 1
        .add(0x00001000, 0x00002000)
        .add(extended(49), (5 << 1) | 1)            // slot 5 does not exist
        .add(0x00003000, 0x00004000)
        .add(extended(50), (uint32_t(uint16_t(-6)) << 16) | 10)
        .add(extended(44), 1)
        .add(extended(47), 0)
        .add(EndDL, 0);
    runTask(ListAddress);
    EXPECT_TRUE(state.rsp.vertexOverrides[1].enabled);
    EXPECT_EQ(state.rsp.vertexOverrides[1].bufferAddress, 0x1000u);
    EXPECT_FALSE(state.rsp.vertexOverrides[0].enabled);
    EXPECT_EQ(state.extended.pair, (std::array<float, 2>{-1.5f, 2.5f}));
    EXPECT_TRUE(state.extendedAddressing);
    EXPECT_TRUE(state.rsp.noN);

    // After a full sync the opcode has its microcode meaning again.
    list()
        .add(colorImage(3, 64), 0x00100000)
        .add(FullSync, 0)
        .add(extended(0), 0)
        .add(EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(output.published.size(), 1u);
    EXPECT_EQ(output.published[0].gameRate, 20u);
    EXPECT_EQ(output.published[0].drawData.texcoordWrap, (std::array<float, 2>{-1.5f, 2.5f}));
    EXPECT_EQ(interpreter->extendedOpCode, 0);
    EXPECT_FALSE(state.extendedAddressing);
    EXPECT_EQ(state.extended.pair, (std::array<float, 2>{8092.0f, 8092.0f}));
}

} // namespace
} // namespace Lumira::testing
