// The RSP dispatch: what a task finds in data memory, its exit reasons and the tables.
#include "tivra_test/runtime_fixture.hpp"
#include "sorvane/guest_memory.hpp"
#include "tivra/rsp.hpp"
#include "tivra/rsp_dmem.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// test_microcode returns next_exit_reason and records the ucode address it received in seen_ucode.
uint32_t next_exit_reason = tivra::rsp::exit_reason_done;
uint32_t seen_ucode = 0;

uint32_t test_microcode(uint8_t*, uint32_t ucode) {
    seen_ucode = ucode;
    return next_exit_reason;
}

tivra::rsp::MicrocodeFunction lookup(const sorvane::OSTask* task) {
    // Only audio tasks resolve to a function; any other type gets nullptr, which run_task reports
    // as a missing ucode.
    return task->type == sorvane::task_type_audio ? test_microcode : nullptr;
}

class RspDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(rdram(), nullptr);
        tivra::rsp::set_microcode_lookup(lookup);
        task = reinterpret_cast<sorvane::OSTask*>(sorvane::host_address(rdram(), 0x80400000u));
        task->type = sorvane::task_type_audio;
        task->ucode = 0x80123000u;
        // The address is not 8-aligned; data memory is filled from 0x80123458, so the copy starts
        // at 0x5F rounded down to 0x58.
        task->ucode_data = 0x8012345Fu;
        for (uint32_t i = 0; i < 0x1000; i += 4) {
            // Each word holds 0xC0DE0000 plus its distance from 0x80123458, so the data word at
            // offset k reads back as 0xC0DE0000 + k.
            sorvane::store_word(rdram(), 0x80123458u + i, 0xC0DE0000u + i);
        }
    }

    uint8_t* rdram() const { return memory.rdram(); }

    tivra_test::EmulatedMemory memory;
    sorvane::OSTask* task = nullptr;
};

TEST_F(RspDispatch, TaskRecordAndMicrocodeDataReachDataMemory) {
    next_exit_reason = tivra::rsp::exit_reason_done;
    ASSERT_TRUE(tivra::rsp::run_task(rdram(), task));
    EXPECT_EQ(seen_ucode, 0x80123000u);
    using tivra::rsp::dmem;
    EXPECT_EQ(tivra::rsp::dmem_read_u32(dmem, 0), 0xC0DE0000u); // from physical 0x123458
    // Offset 0xF7C still holds microcode data, while 0xFC0 holds the task type, the first word of
    // the copied record.
    EXPECT_EQ(tivra::rsp::dmem_read_u32(dmem, 0xF7C), 0xC0DE0F7Cu);
    EXPECT_EQ(std::memcmp(dmem + tivra::rsp::task_record_address, task, sizeof(*task)), 0);
    EXPECT_EQ(tivra::rsp::dmem_read_u32(dmem, 0xFC0), sorvane::task_type_audio);
}

TEST_F(RspDispatch, MissingOrFailingMicrocodeIsAFailedTask) {
    ::testing::internal::CaptureStderr();
    task->type = 7;
    EXPECT_FALSE(tivra::rsp::run_task(rdram(), task));
    task->type = sorvane::task_type_audio;
    // Any exit reason other than exit_reason_done makes run_task fail.
    next_exit_reason = 3;
    EXPECT_FALSE(tivra::rsp::run_task(rdram(), task));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "No registered RSP ucode for 7 (returned `nullptr`)\n"
              "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
}

TEST(RspTables, HoldTheVectorUnitsReciprocals) {
    // init fills both tables, and the checks read them only after it.
    tivra::rsp::init();
    const auto& rcp = tivra::rsp::reciprocal_table;
    const auto& rsq = tivra::rsp::inverse_sqrt_table;
    EXPECT_EQ(rcp[0], 0xFFFF);
    EXPECT_EQ(rcp[1], 0xFF00);
    EXPECT_EQ(rcp[2], 0xFE01);
    EXPECT_EQ(rcp[511], 0x0040);
    EXPECT_EQ(rsq[0], 0x6A09);
    EXPECT_EQ(rsq[1], 0xFFFF);
    EXPECT_EQ(rsq[2], 0x6955);
    EXPECT_EQ(rsq[511], 0x6A64);
}

} // namespace
