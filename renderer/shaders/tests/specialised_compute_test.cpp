/*
 * Checks on a real device that baking specialisation constants into the combine module gives the
 * same results as handing them to the driver. For each constant state, the module runs once with
 * driver constants and once specialised, and both outputs must match a CPU model of the shader.
 * The fixture makes a 256-entry read-write storage buffer, a readback buffer, and a descriptor set
 * and layout over them. compute builds a pipeline from given words and constants, dispatches it,
 * copies the output and returns it.
 */
#include <cstring>
#include <vector>

#include "lumira/shaders/spirv_specialiser.h"
#include "combine_module.h"
#include "spirv_module.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {


using test::combineModule;
using test::RasterWords;

// compute dispatches Count / 64 groups, 4 groups here.
constexpr uint32_t Count = 256;

// What the combine module computes, written out independently.
uint32_t combineModel(const RasterWords &w, uint32_t i) {
    // All arithmetic wraps modulo 2^32, as uint32_t does in the shader.
    const uint32_t v = i * 2654435761u;
    uint32_t r = (w.flags & 8) ? v ^ w.ccL : v + w.ccH;
    // Bits 20 and 21 of omH pick the case: 0x00100000 gives case 1 and 0x00300000 gives the
    // default.
    switch ((w.omH >> 20) & 3) {
    case 0:
        r *= 3;
        break;
    case 1:
        r >>= 3;
        break;
    case 2:
        r = ~r;
        break;
    default:
        r -= w.omL;
        break;
    }
    if (w.omL & 0x10) {
        // r & 0xFFFF is exact in a float, and the product is truncated back to an integer.
        r += uint32_t(float(r & 0xFFFF) * 0.5f);
    }
    if (int32_t(w.ccH) < 0 && i > 31) {
        // The divisor is 1 to 8, so it is never zero; this only runs when ccH's sign bit is set,
        // as in 0x80000000.
        r /= (w.ccL & 7) + 1;
    }
    return r;
}

class SpecialisedComputeTest : public velt::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        const velt::RenderDescriptorRange range = {velt::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0,
                                                   nullptr};
        // range is a local, so its pointer is cleared once the layout is made, leaving setDesc
        // without a pointer into a dead stack frame.
        setDesc.descriptorRanges = &range;
        setDesc.descriptorRangesCount = 1;
        output = device->createBuffer(velt::RenderBufferDesc::DefaultBuffer(Count * 4, velt::RenderBufferFlag::STORAGE));
        readback = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(Count * 4));
        set = device->createDescriptorSet(setDesc);
        // A 4-byte stride makes each element one uint32_t.
        const velt::RenderBufferStructuredView view = {4, 0};
        set->setBuffer(0, output.get(), 0, &view);
        velt::RenderPipelineLayoutDesc layoutDesc;
        layoutDesc.descriptorSetDescs = &setDesc;
        layoutDesc.descriptorSetDescsCount = 1;
        layout = device->createPipelineLayout(layoutDesc);
        setDesc.descriptorRanges = nullptr;
    }

    void TearDown() override {
        // Device objects are released before the base class teardown runs.
        layout.reset();
        set.reset();
        readback.reset();
        output.reset();
        VulkanTest::TearDown();
    }

    // Returns an empty vector if the pipeline cannot be made; the caller's size checks then fail.
    std::vector<uint32_t> compute(const std::vector<uint32_t> &words, const std::vector<velt::RenderSpecConstant> &constants) {
        auto computeShader = shader(words);
        auto pipeline = device->createComputePipeline(
            {layout.get(), computeShader.get(), constants.data(), uint32_t(constants.size())});
        EXPECT_NE(pipeline, nullptr);
        if (pipeline == nullptr) {
            return {};
        }
        run([&](velt::RenderCommandList &list) {
            // The output buffer goes to write access before the dispatch and to read access before
            // the copy into readback.
            const velt::RenderBufferBarrier toCompute = {output.get(), velt::RenderBufferAccess::WRITE};
            list.barriers(velt::RenderBarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
            list.setPipeline(pipeline.get());
            list.setComputePipelineLayout(layout.get());
            list.setComputeDescriptorSet(set.get(), 0);
            list.dispatch(Count / 64, 1, 1);
            const velt::RenderBufferBarrier toCopy = {output.get(), velt::RenderBufferAccess::READ};
            list.barriers(velt::RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
            list.copyBuffer(readback.get(), output.get());
        });
        const std::vector<uint8_t> bytes = readBuffer(*readback, Count * 4);
        std::vector<uint32_t> values(Count);
        std::memcpy(values.data(), bytes.data(), Count * 4);
        return values;
    }

    velt::RenderDescriptorSetDesc setDesc;
    std::unique_ptr<velt::RenderBuffer> output;
    std::unique_ptr<velt::RenderBuffer> readback;
    std::unique_ptr<velt::RenderDescriptorSet> set;
    std::unique_ptr<velt::RenderPipelineLayout> layout;
};

TEST_F(SpecialisedComputeTest, SpecialisedModuleComputesWhatTheDriverComputesWithTheSameConstants) {
    // The constructor takes a size in bytes, hence four times the word count.
    SpirvSpecialiser specialiser(combineModule.data(), combineModule.size() * 4);
    ASSERT_FALSE(specialiser.empty());
    for (const RasterWords &w : test::CombineStates) {
        SCOPED_TRACE(testing::Message() << w);
        const std::vector<SpirvSpecConstant> constants = test::rasterConstants(w);
        std::vector<uint32_t> specialised;
        ASSERT_TRUE(SpirvSpecialiser::specialise(specialiser, constants.data(), 5, specialised, true));
        ASSERT_EQ(test::validationError(specialised), "");

        const std::vector<uint32_t> byDriver =
            compute(combineModule, {{0, w.omL}, {1, w.omH}, {2, w.ccL}, {3, w.ccH}, {4, w.flags}});
        // No constants are passed here, since the specialised module already holds them.
        const std::vector<uint32_t> bySpecialiser = compute(specialised, {});
        ASSERT_EQ(byDriver.size(), Count);
        ASSERT_EQ(bySpecialiser.size(), Count);
        for (uint32_t i = 0; i < Count; i++) {
            // The driver is checked against the model first, so a wrong module or model shows up
            // apart from a specialiser mismatch.
            ASSERT_EQ(byDriver[i], combineModel(w, i)) << i;
            ASSERT_EQ(bySpecialiser[i], byDriver[i]) << i;
        }
    }
}

} // namespace
} // namespace Lumira
