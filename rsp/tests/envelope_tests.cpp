#include "audio_task.hpp"
#include "reference.hpp"

namespace tivra::aspmain::test {
namespace {

class EnvelopeMix : public AudioTask {
protected:
    static constexpr uint32_t state_addr = 0x7200;
    static constexpr uint32_t dry_left = 0x100;
    static constexpr uint32_t dry_right = 0x200;
    static constexpr uint32_t wet_left = 0x300;
    static constexpr uint32_t wet_right = 0x400;

    void queue_setup(uint32_t count, uint16_t left_start, uint32_t left_rate, uint16_t left_target,
                     uint16_t right_start, uint32_t right_rate, uint16_t right_target, uint16_t dry, uint16_t wet) {
        cmd(Opcode::set_buffers, aux | dry_right, (wet_left << 16) | wet_right);
        cmd(Opcode::set_buffers, 0x000, (dry_left << 16) | count);
        cmd(Opcode::set_volume, volume | left | left_start, 0);
        cmd(Opcode::set_volume, volume | right_start, 0);
        cmd(Opcode::set_volume, left | left_target, left_rate);
        cmd(Opcode::set_volume, right_target, right_rate);
        cmd(Opcode::set_volume, aux | dry, wet);
    }

    // Expected bus contents after mixing the constant input into empty buses.
    static std::vector<int16_t> expected_bus(int16_t in, uint16_t start, int32_t rate, uint16_t target, int16_t gain,
                                             uint32_t n, uint32_t first = 0) {
        std::vector<int16_t> bus;
        for (uint32_t j = first; j < first + n; ++j) {
            bus.push_back(reference_mix_sample(0, in, reference_gain(reference_volume(start, rate, target, j), gain)));
        }
        return bus;
    }
};

TEST_F(EnvelopeMix, RampsStopAtTheTargetFromTheSideTheRateGives) {
    struct Case {
        uint16_t start;
        int32_t rate;
        uint16_t target;
        int16_t wet_gain;
    };
    const Case cases[] = {
        {0x7000, 0x00100000, 0x6000, 0x5000},  // rate of 1.0 or more, above the target: at the target throughout
        {0x1000, 0x01000000, 0x1800, 0x5000},  // climbs by the rate each block until it meets the target
        {0x1000, 0x00000000, 0x3000, 0x5000},  // rate 0 below the target: at the target from the first block
        {0x7000, -0x02000000, 0x6400, 0x5000}, // falls until it meets the target from above
        {0x2000, 0x00008000, 0x1000, 0x5000},  // a rate below 1.0 only falls back to the target
        {0x8000, 0x00100000, 0x8000, -0x8000}, // full negative volume and gain: the lane gain is 32768
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        words.clear();
        fill_dmem(buf(0x100), 0x400, 0);
        put_dmem_samples(buf(0), std::vector<int16_t>(80, 0x4000));
        queue_setup(160, c.start, static_cast<uint32_t>(c.rate), c.target, 0x4000, 0, 0x4000, 0x7FFF,
                    static_cast<uint16_t>(c.wet_gain));
        cmd(Opcode::envelope_mix, init | aux, state_addr);
        ASSERT_EQ(run(), exit_done);
        EXPECT_EQ(dmem_samples(buf(dry_left), 80), expected_bus(0x4000, c.start, c.rate, c.target, 0x7FFF, 80));
        EXPECT_EQ(dmem_samples(buf(wet_left), 80), expected_bus(0x4000, c.start, c.rate, c.target, c.wet_gain, 80));
        EXPECT_EQ(dmem_samples(buf(dry_right), 80), expected_bus(0x4000, 0x4000, 0, 0x4000, 0x7FFF, 80));
    }
}

TEST_F(EnvelopeMix, InitCoversTwoBlocksAndTheSavedStateContinuesTheRamp) {
    const uint16_t start = 0x0800;
    const int32_t rate = 0x00400000;
    const uint16_t target = 0x7000;
    put_dmem_samples(buf(0), std::vector<int16_t>(16, -0x3000));
    fill_dmem(buf(0x100), 0x400, 0);
    queue_setup(16, start, static_cast<uint32_t>(rate), target, 0x7FFF, static_cast<uint32_t>(-0x00100000), 0x1000,
                0x6000, 0x2000);
    cmd(Opcode::envelope_mix, init, state_addr);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_samples(buf(dry_left), 24), [&] {
        auto bus = expected_bus(-0x3000, start, rate, target, 0x6000, 16);
        bus.resize(24);
        return bus;
    }());
    // Without aux the wet buses stay untouched.
    EXPECT_EQ(dmem_samples(buf(wet_left), 16), std::vector<int16_t>(16));

    // Run on from the saved state; the volume words in DMEM no longer count.
    words.clear();
    fill_dmem(buf(0x100), 0x400, 0);
    put_dmem_samples(buf(16), std::vector<int16_t>(8, -0x3000));
    cmd(Opcode::set_buffers, aux | dry_right, (wet_left << 16) | wet_right);
    cmd(Opcode::set_buffers, 0x010, (dry_left << 16) | 16);
    cmd(Opcode::set_volume, left | 0x0100, 0x7FFF0000);
    cmd(Opcode::set_volume, aux | 0x0001, 0x0001);
    cmd(Opcode::envelope_mix, aux, state_addr);
    ASSERT_EQ(run(), exit_done);
    auto expected = expected_bus(-0x3000, start, rate, target, 0x6000, 8, 16);
    expected.resize(16);
    EXPECT_EQ(dmem_samples(buf(dry_left), 16), expected);
    EXPECT_EQ(dmem_samples(buf(dry_right), 8), expected_bus(-0x3000, 0x7FFF, -0x00100000, 0x1000, 0x6000, 8, 16));
    EXPECT_EQ(dmem_samples(buf(wet_right), 8), expected_bus(-0x3000, 0x7FFF, -0x00100000, 0x1000, 0x2000, 8, 16));
}

} // namespace
} // namespace tivra::aspmain::test
