/*
 * Checks the backend's device-free decision helpers against hand-built Vulkan structures. These
 * cover choosing a physical device and queue families, matching memory types to allocation needs,
 * sizing swap chains, and converting timestamps, refresh rates and sample positions. They also
 * cover packing ray-tracing instances and laying out shader binding tables and ray-tracing program
 * groups. Each test fixes its inputs in tables or locals and compares every result with a number
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "velt/vulkan/vulkan_memory.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {
namespace {

// Short names for the device types, used in the case table below.
constexpr VkPhysicalDeviceType OTHER = VK_PHYSICAL_DEVICE_TYPE_OTHER;
constexpr VkPhysicalDeviceType INTEGRATED = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr VkPhysicalDeviceType DISCRETE = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr VkPhysicalDeviceType CPU = VK_PHYSICAL_DEVICE_TYPE_CPU;

TEST(VulkanRulesTest, DeviceChoice) {
    // Without a name, a discrete device beats integrated and CPU. A matching name wins over type,
    // and an unmatched name falls back to type; equal types keep the first. Only OTHER devices, or
    // none, give -1, and a matching name on the out-of-range type 7 is passed over for the CPU
    // device.
    const struct {
        std::vector<VulkanDeviceCandidate> devices;
        std::string preferred;
        // Index into devices, or -1 when none is chosen.
        int expected;
    } cases[] = {
        {{{"cpu", CPU}, {"igpu", INTEGRATED}, {"dgpu", DISCRETE}}, "", 2},
        {{{"dgpu", DISCRETE}, {"igpu", INTEGRATED}}, "igpu", 1},
        {{{"igpu", INTEGRATED}, {"dgpu", DISCRETE}}, "igpu", 0},
        {{{"igpu", INTEGRATED}, {"dgpu", DISCRETE}}, "missing", 1},
        {{{"first", DISCRETE}, {"second", DISCRETE}}, "", 0},
        {{{"odd", OTHER}, {"odd2", OTHER}}, "", -1},
        {{{"beyond", VkPhysicalDeviceType(7)}, {"cpu", CPU}}, "beyond", 1},
        {{}, "", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(chooseVulkanDevice(c.devices, c.preferred), c.expected) << c.preferred;
    }
}

TEST(VulkanRulesTest, QueueFamilyChoicePrefersSpecialisedFamilies) {
    constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT, C = VK_QUEUE_COMPUTE_BIT, T = VK_QUEUE_TRANSFER_BIT,
                           S = VK_QUEUE_SPARSE_BINDING_BIT;
    // Builds a family with the given flags and queue count; the other fields stay zero.
    const auto family = [](VkQueueFlags flags, uint32_t count) { return VkQueueFamilyProperties{flags, count, 0, {}}; };

    // A graphics family and a transfer-only family: compute shares graphics, copy goes alone.
    VulkanQueueFamilyChoice choice =
        chooseVulkanQueueFamilies({family(G | C | T, 16), family(S, 1), family(T, 2)});
    // indices[0] is graphics, [1] compute and [2] copy, as the cases read them.
    EXPECT_EQ(choice.indices[0], 0u);
    EXPECT_EQ(choice.indices[1], 0u);
    // The sparse-only family 1 is skipped, and family 2 offers transfer alone.
    EXPECT_EQ(choice.indices[2], 2u);

    // An async-compute family wins compute; among equal transfer families the unused one wins.
    choice = chooseVulkanQueueFamilies({family(G | C | T | S, 1), family(C | T, 4), family(C | T, 4)});
    EXPECT_EQ(choice.indices[0], 0u);
    EXPECT_EQ(choice.indices[1], 1u);
    // Both C|T families qualify; family 1 already serves compute, so copy takes family 2.
    EXPECT_EQ(choice.indices[2], 2u);

    // Nothing qualifies: family 0.
    choice = chooseVulkanQueueFamilies({family(S, 1)});
    EXPECT_EQ(choice.indices[0], 0u);
}

TEST(VulkanRulesTest, MemoryTypesFollowHeapNeeds) {
    constexpr VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
                                    HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, CA = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // A discrete card: device memory, two kinds of host memory and a small shared window.
    VkPhysicalDeviceMemoryProperties properties = {};
    const VkMemoryPropertyFlags types[] = {DL, HV | HC, HV | HC | CA, DL | HV | HC, HV};
    // typeBits below are masks over these five indices, with bit i allowing type i; e.g. 0x1E
    // forbids type 0.
    properties.memoryTypeCount = 5;
    for (uint32_t i = 0; i < 5; i++) {
        properties.memoryTypes[i].propertyFlags = types[i];
    }
    VulkanAllocationDesc device;
    device.preferredFlags = DL;
    VulkanAllocationDesc upload;
    upload.hostSequentialWrite = true;
    VulkanAllocationDesc readback;
    readback.hostRandomAccess = true;
    // Keeps upload's sequential host writes but also requires device-local and host-visible
    // memory, which only type 3 offers.
    VulkanAllocationDesc gpuUpload = upload;
    gpuUpload.requiredFlags = DL | HV;
    // Device memory picks type 0, or type 3 when 0 is masked out. Upload picks 1 and readback
    // picks the cached type 2. With mask 0x11, upload accepts neither type 0, which lacks host
    // access, nor type 4, which is host-visible but not coherent.
    const struct {
        const VulkanAllocationDesc &desc;
        uint32_t typeBits;
        VkResult result;
        uint32_t index;
    } cases[] = {
        {device, 0x1F, VK_SUCCESS, 0},     {device, 0x1E, VK_SUCCESS, 3},
        {upload, 0x1F, VK_SUCCESS, 1},     {readback, 0x1F, VK_SUCCESS, 2},
        {gpuUpload, 0x1F, VK_SUCCESS, 3},  {upload, 0x11, VK_ERROR_FEATURE_NOT_PRESENT, 0},
    };
    for (const auto &c : cases) {
        // index is read only for the successful cases.
        uint32_t index = 0;
        EXPECT_EQ(vulkanMemoryTypeOf(properties, c.typeBits, c.desc, &index), c.result) << c.typeBits;
        if (c.result == VK_SUCCESS) {
            EXPECT_EQ(index, c.index) << c.typeBits;
        }
    }
}

TEST(VulkanRulesTest, SwapChainTextureCount) {
    // The result stays between the second and third arguments: 1 rises to 2, 9 falls to 8 and 3 is
    // kept. With a third argument of 0, the result equals the second.
    EXPECT_EQ(vulkanSwapChainTextureCount(3, 2, 0), 2u);
    EXPECT_EQ(vulkanSwapChainTextureCount(3, 2, 8), 3u);
    EXPECT_EQ(vulkanSwapChainTextureCount(1, 2, 8), 2u);
    EXPECT_EQ(vulkanSwapChainTextureCount(9, 2, 8), 8u);
}

TEST(VulkanRulesTest, TimestampsAndRefreshRates) {
    uint64_t ticks[3] = {1000, 7, 1ull << 40};
    // Ticks are converted in place, scaled by the last argument; a factor of 1.0 leaves even 2^40
    // unchanged.
    vulkanTicksToNanoseconds(ticks, 3, 1.0f);
    EXPECT_EQ(ticks[0], 1000u);
    EXPECT_EQ(ticks[2], 1ull << 40);
    // Halving truncates: 7 becomes 3, not 4.
    vulkanTicksToNanoseconds(ticks, 3, 0.5f);
    EXPECT_EQ(ticks[0], 500u);
    EXPECT_EQ(ticks[1], 3u);
    EXPECT_EQ(ticks[2], 1ull << 39);

    // Each expected rate is 1e9 divided by the argument and rounded: 1e9 / 16666667 ≈ 60 and 1e9 /
    // 6944444 ≈ 144. An argument of 0 gives 0.
    EXPECT_EQ(vulkanRefreshRateOf(16666667), 60u);
    EXPECT_EQ(vulkanRefreshRateOf(6944444), 144u);
    EXPECT_EQ(vulkanRefreshRateOf(0), 0u);

    // The ends -8 and 7 land on 0 and 0.9375, consistent with (n + 8) / 16.
    EXPECT_FLOAT_EQ(vulkanSampleLocationOf(-8, 0.0f, 0.9375f), 0.0f);
    EXPECT_FLOAT_EQ(vulkanSampleLocationOf(7, 0.0f, 0.9375f), 0.9375f);
}

TEST(VulkanRulesTest, MeshPrimitivesAndInstancePacking) {
    RenderBottomLevelASMesh mesh;
    mesh.indexCount = 300;
    mesh.vertexCount = 100;
    // With no index buffer, primitives come from vertices: 100 / 3 = 33, truncated.
    EXPECT_EQ(vulkanMeshPrimitiveCount(mesh), 33u);
    const int marker = 0;
    // The marker gives the mesh a non-null index buffer, after which primitives come from indices:
    // 300 / 3 = 100.
    mesh.indexBuffer.buffer = reinterpret_cast<const RenderBuffer *>(&marker);
    EXPECT_EQ(vulkanMeshPrimitiveCount(mesh), 100u);

    RenderTopLevelASInstance instance;
    instance.instanceID = 0x12345678;
    instance.instanceMask = 0x1AB;
    instance.instanceContributionToHitGroupIndex = 0xFF000005;
    instance.cullDisable = true;
    instance.transform[0][0] = 1.0f;
    instance.transform[2][3] = -2.5f;
    uint8_t bytes[64];
    // Fields wider than their packed slots keep only their low bits: the custom index and record
    // offset keep 24 bits (0x345678 and 5), and the mask keeps 8 bits (0xAB).
    vulkanPackInstance(instance, 0x1122334455667788ull, bytes);
    VkAccelerationStructureInstanceKHR packed;
    // 64 bytes: a 3x4 float transform, two 32-bit words of packed fields and the 64-bit reference.
    static_assert(sizeof(packed) == 64);
    std::memcpy(&packed, bytes, 64);
    EXPECT_EQ(packed.instanceCustomIndex, 0x345678u);
    EXPECT_EQ(packed.mask, 0xABu);
    EXPECT_EQ(packed.instanceShaderBindingTableRecordOffset, 5u);
    EXPECT_EQ(packed.flags, uint32_t(VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR));
    EXPECT_EQ(packed.accelerationStructureReference, 0x1122334455667788ull);
    EXPECT_EQ(packed.transform.matrix[0][0], 1.0f);
    EXPECT_EQ(packed.transform.matrix[2][3], -2.5f);
}

TEST(VulkanRulesTest, ShaderBindingTableLayout) {
    // Four groups with 32-byte handles whose bytes name the group.
    std::vector<uint8_t> handles(4 * 32);
    for (size_t i = 0; i < handles.size(); i++) {
        handles[i] = uint8_t(i / 32 + 1);
    }
    // Programs name handle indices: ray generation uses handle 0, miss uses 1 and 2, callable uses
    // 3, and there is no hit group.
    const RenderPipelineProgram rayGen[] = {{0}};
    const RenderPipelineProgram miss[] = {{1}, {2}};
    const RenderPipelineProgram callable[] = {{3}};
    RenderShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    groups.miss = {miss, 2};
    groups.callable = {callable, 1};
    RenderShaderBindingTableInfo table;
    // With these sizes each record takes 64 bytes, a 32-byte handle plus padding. Regions
    // therefore sit at 0, 64 and 192, and the table is 256 bytes.
    ASSERT_TRUE(vulkanLayoutShaderBindingTable(table, groups, handles.data(), 4, 32, 32, 64));
    EXPECT_EQ(table.groups.rayGen.offset, 0u);
    EXPECT_EQ(table.groups.rayGen.size, 64u);
    EXPECT_EQ(table.groups.rayGen.stride, 64u);
    EXPECT_EQ(table.groups.miss.offset, 64u);
    EXPECT_EQ(table.groups.miss.size, 128u);
    EXPECT_EQ(table.groups.hitGroup.size, 0u);
    EXPECT_EQ(table.groups.hitGroup.stride, 0u);
    EXPECT_EQ(table.groups.callable.offset, 192u);
    EXPECT_EQ(table.groups.callable.size, 64u);
    ASSERT_EQ(table.tableBufferData.size(), 256u);
    // [0] is handle 0's first byte and [32] the padding after it. [64] and [128] are the two miss
    // handles, and [192 + 31] is the last byte of the callable handle.
    EXPECT_EQ(table.tableBufferData[0], 1);
    EXPECT_EQ(table.tableBufferData[32], 0);
    EXPECT_EQ(table.tableBufferData[64], 2);
    EXPECT_EQ(table.tableBufferData[128], 3);
    EXPECT_EQ(table.tableBufferData[192 + 31], 4);

    const RenderPipelineProgram unknown[] = {{9}};
    groups.hitGroup = {unknown, 1};
    // Program 9 names none of the four handles, so layout fails.
    EXPECT_FALSE(vulkanLayoutShaderBindingTable(table, groups, handles.data(), 4, 32, 32, 64));
}

TEST(VulkanRulesTest, RaytracingProgramsGetStagesGroupsAndNames) {
    using Type = RenderRaytracingPipelineLibrarySymbolType;
    // Symbols in order; only the miss symbol carries an export name.
    const RenderRaytracingPipelineLibrarySymbol symbols[] = {
        {"rayGenMain", Type::RAYGEN, nullptr, nullptr, 0},
        {"missMain", Type::MISS, "Miss", nullptr, 0},
        {"hitMain", Type::CLOSEST_HIT, nullptr, nullptr, 0},
        {"callMain", Type::CALLABLE, nullptr, nullptr, 0},
    };
    const RenderRaytracingPipelineLibrary library = {nullptr, symbols, 4};
    // The second hit group refers to a symbol that does not exist.
    const RenderRaytracingPipelineHitGroup hitGroups[] = {
        {"Hit", "hitMain", nullptr, nullptr},
        {"Broken", "noSuchProgram", nullptr, nullptr},
    };
    RenderRaytracingPipelineDesc desc;
    desc.libraries = &library;
    desc.librariesCount = 1;
    desc.hitGroups = hitGroups;
    desc.hitGroupsCount = 2;
    const VulkanRaytracingPrograms programs = vulkanRaytracingProgramsOf(desc);

    // One stage per symbol, in symbol order; the miss stage still records its import name.
    ASSERT_EQ(programs.stages.size(), 4u);
    EXPECT_EQ(programs.stages[1].stage, VK_SHADER_STAGE_MISS_BIT_KHR);
    EXPECT_STREQ(programs.stages[1].symbol->importName, "missMain");
    // Callable shaders get a stage but no group.
    ASSERT_EQ(programs.groups.size(), 4u);
    // Ray generation and miss become general groups pointing at stages 0 and 1.
    EXPECT_EQ(programs.groups[0].generalShader, 0u);
    EXPECT_EQ(programs.groups[1].generalShader, 1u);
    EXPECT_EQ(programs.groups[2].type, VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
    EXPECT_EQ(programs.groups[2].closestHitShader, 2u);
    // Unused shader slots are marked VK_SHADER_UNUSED_KHR.
    EXPECT_EQ(programs.groups[2].anyHitShader, VK_SHADER_UNUSED_KHR);
    EXPECT_EQ(programs.groups[2].intersectionShader, VK_SHADER_UNUSED_KHR);
    // The broken hit group still gets a group, but with no closest-hit shader.
    EXPECT_EQ(programs.groups[3].closestHitShader, VK_SHADER_UNUSED_KHR);

    // Names map to groups: export names replace import names, so "Miss" is present and "missMain"
    // is not. Hit groups appear under their own names.
    EXPECT_EQ(programs.nameProgramMap.at("rayGenMain"), 0u);
    EXPECT_EQ(programs.nameProgramMap.at("Miss"), 1u);
    EXPECT_EQ(programs.nameProgramMap.count("missMain"), 0u);
    EXPECT_EQ(programs.nameProgramMap.at("Hit"), 2u);
}

} // namespace
} // namespace velt
