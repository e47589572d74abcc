/*
 * Tests for the display-list interpreter. Each test writes command words into emulated memory
 * through the fixture's list builder and runs them as a task, or calls the interpreter or the
 * microcode manager directly. It then checks the published workloads, screen presents, the MI
 * interrupt bits and the interpreter state. The tests cover draw calls from fill rectangles,
 * nested and segmented lists, frame-rate detection from VI updates, failure messages for malformed
 * lists, microcode detection by hashing text and data segments, and raw rasteriser buffers that
 * split a command.
 */
#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira::testing {
namespace {

using namespace gbi;

class InterpreterTest : public ::testing::Test, public DisplayListTest {
protected:
    // Returns the first draw call of the single projection in the given framebuffer pair. It uses
    // EXPECT rather than ASSERT, so a failed count check still returns, and the .at(0) throws if
    // the projection has no draw calls.
    const DrawCall &onlyDrawCall(const Workload &workload, uint32_t pair = 0) {
        EXPECT_GT(workload.fbPairCount, pair);
        const FramebufferPair &fb = workload.fbPairs[pair];
        EXPECT_EQ(fb.projectionCount, 1u);
        return fb.projections[0].drawCalls.at(0);
    }
};

TEST_F(InterpreterTest, FillRectanglesOfAFrameBecomeDrawCallsOfItsFramebufferPair) {
    list()
        .add(colorImage(2, 320), 0x00100000)
        .add(scissor(0, 0), scissorLow(320 * 4, 240 * 4))
        .add(cycleType(), cycle(3))
        .add(FillColor, 0xF801F801)
        .add(fillRectHigh(16, 16), rectLow(4, 4))
        .add(fillRectHigh(100, 80), rectLow(40, 20))
        .add(FullSync, 0)
        .add(EndDL, 0);
    runTask(ListAddress);

    ASSERT_EQ(output.published.size(), 1u);
    const Workload &workload = output.published[0];
    EXPECT_TRUE(workload.failure.empty());
    ASSERT_EQ(workload.fbPairCount, 1u);
    const FramebufferPair &pair = workload.fbPairs[0];
    EXPECT_EQ(pair.colorAddress, 0x100000u);
    EXPECT_EQ(pair.colorPixelSize, 2);
    EXPECT_EQ(pair.colorWidth, 320);
    EXPECT_TRUE(pair.fillRectanglesOnly);
    ASSERT_EQ(pair.projectionCount, 1u);
    EXPECT_EQ(pair.projections[0].type, ProjectionType::Rectangle);
    const std::vector<DrawCall> &calls = pair.projections[0].drawCalls;
    ASSERT_EQ(calls.size(), 2u);
    // In fill mode the lower-right edges reach the end of their pixel.
    EXPECT_EQ(calls[0].rect, FixedRect(4, 4, 19, 19));
    // The second rectangle's lower-right corner at 100, 80 likewise becomes 103, 83. These are the
    // same units as the scissor, where 320*4 by 240*4 gives 1280 by 960.
    EXPECT_EQ(calls[1].rect, FixedRect(40, 20, 103, 83));
    for (const DrawCall &call : calls) {
        EXPECT_EQ(call.fillColor, 0xF801F801u);
        EXPECT_EQ(call.cycleType(), CycleType::Fill);
        EXPECT_EQ(call.scissor, FixedRect(0, 0, 1280, 960));
        // Each rectangle is drawn as two triangles.
        EXPECT_EQ(call.triangleCount, 2u);
    }
    // The second call's triangles follow the first call's two, so it starts at index 2.
    EXPECT_EQ(calls[1].firstTriangle, 2u);
    EXPECT_EQ(workload.drawData.triangleCount(), 4u);
    // This is the union of both rectangles: the top-left 4, 4 comes from the first and the
    // bottom-right 103, 83 from the second.
    EXPECT_EQ(pair.drawColorRect, FixedRect(4, 4, 103, 83));
    EXPECT_EQ(miInterrupt & 0x20, 0x20u); // the full sync raised DP
}

TEST_F(InterpreterTest, CallsReturnBranchesDoNotAndSegmentsTranslateTargets) {
    // Segment 6 at 0x20000; the sub-list at 0x20010 sets the fill colour and returns.
    list(0x20010).add(FillColor, 0x11111111).add(EndDL, 0);
    // A branch target whose end returns to the caller of the list that branched.
    list(0x30000).add(FillColor, 0x22222222).add(EndDL, 0);
    // The BAD fill after the branch must not run, because a branch does not come back to the line
    // after it.
    list(0x40000).add(fillRectHigh(8, 8), rectLow(0, 0)).add(BranchDL, 0x00030000).add(FillColor, 0xBAD);
    // The first call resolves through segment 6: base 0x20000 plus offset 0x10 gives 0x20010. The
    // second call reaches 0x40000, which branches to 0x30000, and that list's end returns here. So
    // the third rectangle sees 0x22222222.
    list()
        .add(colorImage(3, 64), 0x00100000)
        .add(cycleType(), cycle(3))
        .add(SegmentWord(6), 0x00020000)
        .add(CallDL, 0x06000010)
        .add(fillRectHigh(8, 8), rectLow(0, 0))
        .add(CallDL, 0x00040000)
        .add(fillRectHigh(8, 8), rectLow(0, 0))
        .add(FullSync, 0)
        .add(EndDL, 0)
        .add(FillColor, 0xBAD); // after the outermost end: never run
    runTask(ListAddress);

    ASSERT_EQ(output.published.size(), 1u);
    const Workload &workload = output.published[0];
    const std::vector<DrawCall> &calls = workload.fbPairs[0].projections[0].drawCalls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].fillColor, 0x11111111u);
    EXPECT_EQ(calls[1].fillColor, 0x11111111u);
    EXPECT_EQ(calls[2].fillColor, 0x22222222u);
    // The last colour set stays in the RDP state after the frame.
    EXPECT_EQ(state.rdp.fillColor(), 0x22222222u);
    // Every call has returned by the outermost end, so no return address is left.
    EXPECT_TRUE(state.displayListStack.empty());
}

TEST_F(InterpreterTest, FramesCarryTheGameRateTheVIShows) {
    // A picture every second VI update: 30 frames per second once three frames agree.
    VI vi;
    vi.status = 0x2;
    vi.width = 320;
    vi.hStart = 108u << 16;
    for (uint32_t frame = 0; frame < 4; frame++) {
        // The origin alternates between two buffers each frame, and each frame is shown for two VI
        // updates. The picture therefore changes every second update.
        vi.origin = 0x100000 + (frame % 2) * 0x30000;
        state.updateScreen(vi);
        state.updateScreen(vi);
    }
    // The full sync publishes the one workload, which carries the measured rate.
    state.fullSync();
    ASSERT_EQ(output.published.size(), 1u);
    EXPECT_EQ(output.published[0].gameRate, 30u);
    // Unchanged VI and no new workload: nothing new to present.
    const uint64_t presents = output.screens.size();
    state.updateScreen(vi);
    state.updateScreen(vi);
    EXPECT_EQ(output.screens.size(), presents + 1); // the new workload, once
}

TEST_F(InterpreterTest, MalformedListsEndTheFrameWithAMessage) {
    struct Case {
        const char *name;
        std::function<void(InterpreterTest &)> build;
        const char *failure;
    };
    // Each case builds a list that cannot finish normally, paired with the exact message the
    // published workload must carry.
    const std::vector<Case> cases = {
        {"branch to itself", [](InterpreterTest &t) { t.list().add(BranchDL, ListAddress); },
         "display list runs past 4194304 commands"},
        {"call to itself", [](InterpreterTest &t) { t.list().add(CallDL, ListAddress); },
         "display-list calls nest deeper than 1024 levels"},
        {"segment base past memory",
         [](InterpreterTest &t) { t.list().add(SegmentWord(5), 0x00FF0000).add(CallDL, 0x05000000); },
         "display list jumps to 0x00FF0000, outside emulated memory"},
        {"list running off the end",
         [](InterpreterTest &t) { t.list().add(BranchDL, RDRAMSize - 16); t.list(RDRAMSize - 16).add(0, 0).add(0, 0); },
         "display list runs outside emulated memory"},
        {"texture rectangle cut by the end",
         [](InterpreterTest &t) { t.list().add(BranchDL, RDRAMSize - 8); t.list(RDRAMSize - 8).add(texRectHigh(8, 8), 0); },
         "texture rectangle runs outside emulated memory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InterpreterTest &self = *this;
        // The cases share one fixture, so the list area and the top of memory are zeroed to keep
        // an earlier case's words from running.
        std::fill(rdram.begin() + ListAddress, rdram.begin() + ListAddress + 64, 0);
        std::fill(rdram.end() - 64, rdram.end(), 0);
        output.published.clear();
        // Clearing the interrupt lets the check below prove that this case raised DP itself, even
        // though it failed.
        miInterrupt = 0;
        c.build(self);
        runTask(ListAddress);
        ASSERT_EQ(output.published.size(), 1u);
        EXPECT_EQ(output.published[0].failure, c.failure);
        EXPECT_EQ(miInterrupt & 0x20, 0x20u);
        // A list that calls itself must stop at the depth limit rather than grow the stack past
        // it.
        EXPECT_TRUE(state.displayListStack.size() <= State::MaxDisplayListDepth);
        // Interpreter state such as segments and the call stack is reset before the next case.
        state.reset();
    }
}

TEST_F(InterpreterTest, UnknownMicrocodeSkipsTheListButEndsTheFrame) {
    list().add(colorImage(2, 320), 0x00100000).add(cycleType(), cycle(3)).add(fillRectHigh(8, 8), 0).add(EndDL, 0);
    ::testing::internal::CaptureStderr();
    // These microcode addresses match no database entry. Running twice shows that the failed
    // lookup is cached, since the message appears only once.
    runTask(ListAddress, TextAddress + 8, DataAddress);
    runTask(ListAddress, TextAddress + 8, DataAddress);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(interpreter->currentGBI, nullptr);
    // Detected once: the same addresses are not looked up again.
    EXPECT_EQ(messages, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
    ASSERT_EQ(output.published.size(), 2u);
    // The list is skipped, so no framebuffer pair is recorded. A workload is still published and
    // DP is still raised.
    EXPECT_EQ(output.published[0].fbPairCount, 0u);
    EXPECT_EQ(miInterrupt & 0x20, 0x20u);

    // Known addresses afterwards select the table and the list runs.
    runTask(ListAddress);
    ASSERT_NE(interpreter->currentGBI, nullptr);
    EXPECT_EQ(interpreter->currentGBI->id, uint32_t(GBIId::F3DEX2));
    EXPECT_EQ(state.rsp.projectionMatrixBit, 0x4u);
    EXPECT_EQ(state.drawCall.triangleCount, 2u); // the rectangle, not yet flushed
}

TEST_F(InterpreterTest, DetectionPicksTheLastSharedDescriptionAndReadsOnlyCommittedMemory) {
    // Three descriptions are defined. b's flag set is what gives noN = 1 below.
    static const GBIInfo a{"a", GBIId::F3D, {}, 0};
    static const GBIInfo b{"b", GBIId::F3DEX, {0, 1, 0, 0}, 0};
    static const GBIInfo c{"c", GBIId::F3DEX2, {}, 1};
    const uint64_t text = XXH3_64bits(&rdram[TextAddress], 0x100);
    const uint64_t data = XXH3_64bits(&rdram[DataAddress], 0x80);
    GBIDatabase database;
    // The 0x100-byte text hash matches a, b and c. The 0x80-byte data hash matches a and b. The
    // 0x1234 entry matches nothing.
    database.text = {{0x100, text, {&a, &b, &c}}, {0x80, 0x1234, {&c}}};
    database.data = {{0x80, data, {&a, &b}}, {0x40, GBIDatabase::ProbeHash, {&c}}};
    GBIManager manager(database);

    ::testing::internal::CaptureStdout();
    // Only a and b are shared by the matching text and data entries, and the last of them, b
    // (F3DEX), is chosen.
    GBI *gbi = manager.getGBIForRDRAM(rdram.data(), RDRAMSize, TextAddress, DataAddress);
    const std::string probe = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->id, uint32_t(GBIId::F3DEX));
    EXPECT_EQ(gbi->ucodeFlags.noN, 1);
    EXPECT_NE(gbi->handlers[0xAF], nullptr);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "HASH: 0x%016llXULL SIZE: 0x40\n",
                  static_cast<unsigned long long>(XXH3_64bits(&rdram[DataAddress], 0x40)));
    // The ProbeHash data entry makes the manager print the hash of the first 0x40 data bytes in
    // this format.
    EXPECT_EQ(probe, expected);

    // Segments that would reach past the end of memory are not hashed.
    ::testing::internal::CaptureStderr();
    // A text segment 0x20 bytes from the end cannot hold the 0x100 bytes to hash, so the lookup
    // returns nothing.
    EXPECT_EQ(manager.getGBIForRDRAM(rdram.data(), RDRAMSize, RDRAMSize - 0x20, DataAddress), nullptr);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(InterpreterTest, UnknownMicrocodeReportQuotesTheDataSegmentsName) {
    const char name[] = "RSP Gfx ucode F3DEX       fifo 2.08  test build 2026";
    std::vector<uint8_t> memory(0x4000);
    for (size_t i = 0; i + 1 < sizeof(name); i++) {
        // XOR 3 reverses the byte order inside each 32-bit word, so the report, reading through
        // the same swizzle, recovers the name in order.
        memory[(0x100 + i) ^ 3] = uint8_t(name[i]);
    }
    // A newline byte ends the name.
    memory[(0x100 + sizeof(name) - 1) ^ 3] = 10;
    const uint32_t word = 0x1000;
    // The expected text size 0x1040 equals this word 0x1000 plus the half 0x3F plus one.
    std::memcpy(&memory[0x410], &word, 4);
    const uint16_t half = 0x3F;
    std::memcpy(&memory[0x414 ^ 2], &half, 2);
    const uint16_t dataSize = 0x3C0;
    // This half-word at 0x380 is reported as the estimated data size.
    std::memcpy(&memory[0x380 ^ 2], &dataSize, 2);
    ::testing::internal::CaptureStderr();
    GBIManager::reportUnknownMicrocode(memory.data(), uint32_t(memory.size()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Detected name in data: ") + std::string(name, sizeof(name) - 1) +
                  "\nDetected text size is 0x1040\nEstimated data size is 0x3C0\n");
}

TEST_F(InterpreterTest, RawRasteriserListsCarryCutCommandsIntoTheNextBuffer) {
    state.rdp.setColorImage(0, 3, 64, 0x100000);
    // A fill rectangle, then a texture rectangle cut after its first word.
    list(0x50000)
        .add(0x2F000000u | cycle(2), 0) // raw set other mode (number 0x2F): copy mode
        .add(fillRectHigh(16, 16) & 0x3FFFFFFF, rectLow(0, 0))
        .add(texRectHigh(32, 32) & 0x3FFFFFFF, rectLow(8, 8))
        .add(0x00200040, 0x04000400);
    // The first 24 bytes hold the mode command, the fill rectangle and only the first 8 bytes of
    // the 16-byte texture rectangle, so 8 bytes are carried over.
    interpreter->processRDPLists(0x50000, 0x50000 + 24);
    EXPECT_EQ(state.rdp.partialCommand.missing, 8u);
    // The fill rectangle at 16, 16 ends at 19, 19, just as in fill mode.
    EXPECT_EQ(state.drawCall.rect, FixedRect(0, 0, 19, 19));
    // The next buffer supplies the missing 8 bytes, which completes the texture rectangle.
    interpreter->processRDPLists(0x50000 + 24, 0x50000 + 32);
    EXPECT_EQ(state.rdp.partialCommand.missing, 0u);
    // The texture rectangle's corner at 32, 32 also becomes 35, 35.
    EXPECT_EQ(state.drawCall.rect, FixedRect(8, 8, 35, 35));
    EXPECT_EQ(state.drawCall.rectDsdx, 0x100); // copy mode steps s four pixels at a time
}

} // namespace
} // namespace Lumira::testing
