// Pure decisions of the Vulkan back end, kept apart from the Vulkan calls so that they
// can be checked on made-up device properties: device and queue-family choice, swap-chain
// image counts, timestamp conversion, ray-tracing layouts and the refresh rate.
#pragma once

#include <volk.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "velt/render_records.h"

namespace velt {

struct VulkanDeviceCandidate {
    std::string name;
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
};

// Index of the physical device to use, or -1 when none qualifies. The preferred name wins
// wherever it stands; otherwise the best type score (discrete, integrated, virtual, CPU),
// the first device on ties; devices of the other type are never taken by score.
int chooseVulkanDevice(const std::vector<VulkanDeviceCandidate> &devices, const std::string &preferredName);

// Score of a device type; negative for types beyond VK_PHYSICAL_DEVICE_TYPE_CPU.
int vulkanDeviceTypeScore(VkPhysicalDeviceType type);

// Queue families for the direct, compute and copy queue types, in that order.
struct VulkanQueueFamilyChoice {
    uint32_t indices[3] = {};
};
VulkanQueueFamilyChoice chooseVulkanQueueFamilies(const std::vector<VkQueueFamilyProperties> &families);

// Number of swap-chain images to ask for, from the request and the surface's limits
// (a maximum of 0 means no maximum).
uint32_t vulkanSwapChainTextureCount(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount);

// Timestamp ticks to nanoseconds in 16.16 fixed point with the device's timestamp period.
void vulkanTicksToNanoseconds(uint64_t *values, uint32_t count, float timestampPeriod);

// Refresh rate in whole hertz from a refresh duration in nanoseconds; 0 for a duration of 0.
uint32_t vulkanRefreshRateOf(uint64_t refreshDurationNanoseconds);

// Sample position offset in sixteenths of a pixel (-8..7) mapped into the device's range.
float vulkanSampleLocationOf(int8_t offset, float rangeMin, float rangeMax);

// Rounds n up to a power-of-two alignment; an alignment of 0 leaves n as it is.
uint64_t alignUp(uint64_t n, uint64_t alignment);

// Triangles a bottom-level mesh holds: indices / 3 with an index buffer, else vertices / 3.
uint32_t vulkanMeshPrimitiveCount(const RenderBottomLevelASMesh &mesh);

// One 64-byte instance record as the device reads it, bottom-level address supplied.
void vulkanPackInstance(const RenderTopLevelASInstance &instance, uint64_t bottomLevelAddress, uint8_t out[64]);

// Lays out a shader binding table from the handles of every shader group of a pipeline
// (groupCount handles of handleSize bytes each, in group order). Returns false when a
// program index names no group.
bool vulkanLayoutShaderBindingTable(RenderShaderBindingTableInfo &tableInfo, const RenderShaderBindingGroups &groups,
                                    const uint8_t *groupHandles, uint32_t groupCount, uint32_t handleSize,
                                    uint32_t handleAlignment, uint32_t baseAlignment);

// Stages, shader groups and program names of a ray-tracing pipeline: every symbol is a
// stage, ray-generation and miss symbols get general groups, every hit group a triangles
// group. Names that no stage carries print a message and leave the shader unused.
struct VulkanRaytracingStage {
    const RenderShader *shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol *symbol = nullptr;
    VkShaderStageFlagBits stage = VkShaderStageFlagBits(0);
};

struct VulkanRaytracingPrograms {
    std::vector<VulkanRaytracingStage> stages;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::unordered_map<std::string, uint32_t> nameProgramMap;
};

VulkanRaytracingPrograms vulkanRaytracingProgramsOf(const RenderRaytracingPipelineDesc &desc);

} // namespace velt
