// Every fixture run three ways on the same inputs: natively (the oracle), through its C
// text compiled into this test, and through the live generator. All must agree.
#include "fixture_harness.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using fixture_harness::Harness;
using fixture_harness::Path;

class Differential : public testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() {
        testing::internal::CaptureStdout(); // the translation's notes on tail calls
        harness_ = std::make_unique<Harness>(FIXTURE_BINARY, FIXTURE_SYMBOLS);
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() { harness_.reset(); }

    static inline std::unique_ptr<Harness> harness_;
};

TEST_P(Differential, AllPathsAgreeWithTheOracle) {
    ASSERT_TRUE(harness_->live_succeeded());
    const fixture_harness::Fixture& fixture = fixture_harness::fixtures()[GetParam()];
    ASSERT_NE(fixture.vram, 0u);
    for (uint32_t seed = 1; seed <= 24; seed++) {
        Io inputs = fixture_harness::make_inputs(seed);
        Io expected = inputs;
        fixture.host(&expected);
        Io c_text = harness_->run(Path::CText, fixture, inputs);
        Io live = harness_->run(Path::Live, fixture, inputs);
        EXPECT_EQ(std::memcmp(&c_text, &expected, sizeof(Io)), 0) << "C text, seed " << seed;
        EXPECT_EQ(std::memcmp(&live, &expected, sizeof(Io)), 0) << "live, seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Differential, testing::Range<size_t>(0, fixture_harness::fixtures().size()),
                         [](const testing::TestParamInfo<size_t>& param) {
                             return std::string(fixture_harness::fixtures()[param.param].name);
                         });

} // namespace
