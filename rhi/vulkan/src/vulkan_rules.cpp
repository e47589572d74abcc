/*
 * Stateless helpers for the Vulkan backend that rank devices and queue families, clamp swap-chain
 * image counts, convert timestamp ticks and refresh durations, and pack acceleration-structure
 * instances and shader binding tables into bytes. Callers pass in Vulkan properties they have
 * already queried and use the returned indices or filled buffers. No function here calls into
 * Vulkan.
 */
#include "velt/vulkan/vulkan_rules.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace velt {

// Discrete GPUs rank highest (4) and "other" lowest (0); unknown enum values give -1 so
// chooseVulkanDevice skips them.
int vulkanDeviceTypeScore(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_OTHER: return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    default: return -1;
    }
}

// Returns the index of the best-scoring device, or -1 if none qualifies. A device whose name
// equals preferredName wins at once and stops the search, whatever its type. Among equal scores
// the first device is kept. Example: {integrated, discrete, integrated named X} with preferredName
// X picks index 2.
int chooseVulkanDevice(const std::vector<VulkanDeviceCandidate> &devices, const std::string &preferredName) {
    int chosen = -1;
    // Because this starts at 0, an OTHER device (score 0) is chosen only when its name matches.
    int bestScore = 0;
    for (size_t i = 0; i < devices.size(); i++) {
        const int score = vulkanDeviceTypeScore(devices[i].type);
        if (score < 0) {
            continue;
        }
        const bool nameMatches = devices[i].name == preferredName;
        if (score > bestScore || nameMatches) {
            chosen = int(i);
            bestScore = score;
            if (nameMatches) {
                break;
            }
        }
    }
    return chosen;
}

// Handles three roles in turn: graphics+compute+transfer, compute+transfer, then transfer. For
// each role it picks the qualifying family with the fewest flag bits set, so dedicated families
// beat the general one. Ties go to the family with more queues, or to one that no earlier role
// took. If no family qualifies, the role gets index 0.
VulkanQueueFamilyChoice chooseVulkanQueueFamilies(const std::vector<VkQueueFamilyProperties> &families) {
    constexpr VkQueueFlags requiredFlags[3] = {
        VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_TRANSFER_BIT,
    };
    VulkanQueueFamilyChoice choice;
    // Holds the families chosen by earlier roles; indices of 64 and above are never marked.
    uint64_t usedFamilies = 0;
    for (uint32_t type = 0; type < 3; type++) {
        uint32_t bestIndex = 0;
        int bestBits = 32;
        uint32_t bestQueueCount = 0;
        bool bestUsed = false;
        for (uint32_t i = 0; i < families.size(); i++) {
            const VkQueueFlags flags = families[i].queueFlags;
            if ((flags & requiredFlags[type]) != requiredFlags[type]) {
                continue;
            }
            // Example: for the transfer role, a transfer|sparse family (2 bits) beats a
            // graphics|compute|transfer family (3 bits).
            const int bits = std::popcount(uint32_t(flags));
            const bool used = i < 64 && ((usedFamilies >> i) & 1) != 0;
            bool take = bits < bestBits;
            if (bits == bestBits) {
                take = families[i].queueCount > bestQueueCount || (!used && bestUsed);
            }
            if (take) {
                bestIndex = i;
                bestBits = bits;
                bestQueueCount = families[i].queueCount;
                bestUsed = used;
            }
        }
        choice.indices[type] = bestIndex;
        if (bestIndex < 64) {
            usedFamilies |= uint64_t(1) << bestIndex;
        }
    }
    return choice;
}

// Clamps requested into [min, max]; a max that is not above min makes min the upper bound.
// Example: request 3, min 2, max 0 gives 2; request 1, min 2, max 8 gives 2.
uint32_t vulkanSwapChainTextureCount(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount) {
    const uint32_t upper = maxImageCount > minImageCount ? maxImageCount : minImageCount;
    uint32_t count = requested > upper ? upper : requested;
    if (count < minImageCount) {
        count = minImageCount;
    }
    return count;
}

// Scales ticks by timestampPeriod (nanoseconds per tick) as 16.16 fixed point. The 128-bit product
// keeps large tick counts from overflowing before the shift. Example: period 1.5 gives multiplier
// 98304, so 1000 ticks become 1500.
void vulkanTicksToNanoseconds(uint64_t *values, uint32_t count, float timestampPeriod) {
    const uint64_t multiplier = uint64_t(double(timestampPeriod) * 65536.0);
    __extension__ typedef unsigned __int128 Wide;
    for (uint32_t i = 0; i < count; i++) {
        values[i] = uint64_t(Wide(values[i]) * multiplier >> 16);
    }
}

// Rounds to the nearest whole hertz, and a duration of 0 gives 0. Example: 16,666,667 ns gives
// 1,008,333,333 / 16,666,667 = 60.
uint32_t vulkanRefreshRateOf(uint64_t refreshDurationNanoseconds) {
    if (refreshDurationNanoseconds == 0) {
        return 0;
    }
    return uint32_t((1000000000ull + refreshDurationNanoseconds / 2) / refreshDurationNanoseconds);
}

// Maps offsets -8..7 linearly, so -8 gives rangeMin and 7 gives rangeMax.
float vulkanSampleLocationOf(int8_t offset, float rangeMin, float rangeMax) {
    return rangeMin + float(offset + 8) * (rangeMax - rangeMin) / 15.0f;
}

// The mask only works for a power-of-two alignment, and an alignment of 0 returns n unchanged.
// Example: alignUp(33, 32) = 64.
uint64_t alignUp(uint64_t n, uint64_t alignment) {
    if (alignment == 0) {
        return n;
    }
    return (n + alignment - 1) & ~(alignment - 1);
}

uint32_t vulkanMeshPrimitiveCount(const RenderBottomLevelASMesh &mesh) {
    return (mesh.indexBuffer.buffer != nullptr ? mesh.indexCount : mesh.vertexCount) / 3;
}

// Fills the 64-byte instance record in order: 48 transform bytes, a 24-bit instance ID with an
// 8-bit mask above it, a 24-bit hit-group offset with 8 flag bits above it, then the bottom-level
// address. Values wider than their fields are cut.
void vulkanPackInstance(const RenderTopLevelASInstance &instance, uint64_t bottomLevelAddress, uint8_t out[64]) {
    std::memcpy(out, instance.transform, 48);
    const uint32_t indexAndMask = (instance.instanceID & 0xFFFFFFu) | ((instance.instanceMask & 0xFFu) << 24);
    const uint32_t flags = instance.cullDisable ? VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR : 0;
    const uint32_t offsetAndFlags = (instance.instanceContributionToHitGroupIndex & 0xFFFFFFu) | (flags << 24);
    std::memcpy(out + 48, &indexAndMask, 4);
    std::memcpy(out + 52, &offsetAndFlags, 4);
    std::memcpy(out + 56, &bottomLevelAddress, 8);
}

bool vulkanLayoutShaderBindingTable(RenderShaderBindingTableInfo &tableInfo, const RenderShaderBindingGroups &groups,
                                    const uint8_t *groupHandles, uint32_t groupCount, uint32_t handleSize,
                                    uint32_t handleAlignment, uint32_t baseAlignment) {
    // Fails before writing anything if any program index lies outside the handle array.
    const RenderShaderBindingGroup *inputs[4] = {&groups.rayGen, &groups.miss, &groups.hitGroup, &groups.callable};
    for (const RenderShaderBindingGroup *group : inputs) {
        for (uint32_t i = 0; i < group->programCount; i++) {
            if (group->programIndices[i].index >= groupCount) {
                return false;
            }
        }
    }

    // All records share one stride. Example: handle size 32, handle alignment 32 and base
    // alignment 64 give a stride of 64.
    const uint32_t stride = uint32_t(alignUp(alignUp(handleSize, handleAlignment), baseAlignment));
    RenderShaderBindingGroupInfo *outputs[4] = {&tableInfo.groups.rayGen, &tableInfo.groups.miss,
                                                &tableInfo.groups.hitGroup, &tableInfo.groups.callable};
    uint64_t total = 0;
    // Regions follow one another in the order raygen, miss, hit group, callable. An empty group
    // gets an all-zero region and takes no space.
    for (int g = 0; g < 4; g++) {
        const uint32_t count = inputs[g]->programCount;
        if (count == 0) {
            *outputs[g] = {};
            continue;
        }
        *outputs[g] = {total, uint64_t(stride) * count, stride, 0};
        total += outputs[g]->size;
    }

    // The buffer size is rounded up to 256 bytes and zero-filled, so any padding stays zero.
    tableInfo.tableBufferData.assign(alignUp(total, 256), 0);
    for (int g = 0; g < 4; g++) {
        for (uint32_t i = 0; i < inputs[g]->programCount; i++) {
            const uint32_t program = inputs[g]->programIndices[i].index;
            std::memcpy(tableInfo.tableBufferData.data() + outputs[g]->offset + uint64_t(stride) * i,
                        groupHandles + uint64_t(program) * handleSize, handleSize);
        }
    }
    return true;
}

namespace {

VkShaderStageFlagBits stageOfSymbol(RenderRaytracingPipelineLibrarySymbolType type) {
    switch (type) {
    case RenderRaytracingPipelineLibrarySymbolType::RAYGEN: return VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::MISS: return VK_SHADER_STAGE_MISS_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::CLOSEST_HIT: return VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::ANY_HIT: return VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::INTERSECTION: return VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
    case RenderRaytracingPipelineLibrarySymbolType::CALLABLE: return VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    default: return VkShaderStageFlagBits(0);
    }
}

VkRayTracingShaderGroupCreateInfoKHR shaderGroup(VkRayTracingShaderGroupTypeKHR type) {
    VkRayTracingShaderGroupCreateInfoKHR group = {};
    group.sType = VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR;
    group.type = type;
    group.generalShader = VK_SHADER_UNUSED_KHR;
    group.closestHitShader = VK_SHADER_UNUSED_KHR;
    group.anyHitShader = VK_SHADER_UNUSED_KHR;
    group.intersectionShader = VK_SHADER_UNUSED_KHR;
    return group;
}

} // namespace

// Lists every library symbol as a stage, library by library. It then builds groups: one general
// group per raygen or miss symbol, in that order, followed by one triangles hit group per
// hit-group entry. nameProgramMap gives the group index for each raygen or miss name and each
// named hit group. Closest-hit, any-hit and intersection symbols get stages only, not groups.
VulkanRaytracingPrograms vulkanRaytracingProgramsOf(const RenderRaytracingPipelineDesc &desc) {
    VulkanRaytracingPrograms programs;
    std::unordered_map<std::string, uint32_t> stageIndices;
    for (uint32_t i = 0; i < desc.librariesCount; i++) {
        const RenderRaytracingPipelineLibrary &library = desc.libraries[i];
        for (uint32_t j = 0; j < library.symbolsCount; j++) {
            const RenderRaytracingPipelineLibrarySymbol &symbol = library.symbols[j];
            const std::string programName = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            const uint32_t stageIndex = uint32_t(programs.stages.size());
            if (symbol.type == RenderRaytracingPipelineLibrarySymbolType::RAYGEN ||
                symbol.type == RenderRaytracingPipelineLibrarySymbolType::MISS) {
                programs.nameProgramMap[programName] = uint32_t(programs.groups.size());
                VkRayTracingShaderGroupCreateInfoKHR group = shaderGroup(VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR);
                group.generalShader = stageIndex;
                programs.groups.push_back(group);
            }
            programs.stages.push_back({library.shader, &symbol, stageOfSymbol(symbol.type)});
            // A repeated name overwrites the earlier entry, so lookups find the last symbol with
            // that name.
            stageIndices[programName] = stageIndex;
        }
    }

    // A null name leaves the slot unused. An unknown name is reported and also left unused, so the
    // hit group is still created.
    const auto stageOfName = [&](const char *name) {
        if (name == nullptr) {
            return VK_SHADER_UNUSED_KHR;
        }
        const auto found = stageIndices.find(name);
        if (found == stageIndices.end()) {
            std::fprintf(stderr, "Hit group names an unknown program %s.\n", name);
            return VK_SHADER_UNUSED_KHR;
        }
        return found->second;
    };
    for (uint32_t i = 0; i < desc.hitGroupsCount; i++) {
        const RenderRaytracingPipelineHitGroup &hitGroup = desc.hitGroups[i];
        VkRayTracingShaderGroupCreateInfoKHR group =
            shaderGroup(VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR);
        group.closestHitShader = stageOfName(hitGroup.closestHitName);
        group.anyHitShader = stageOfName(hitGroup.anyHitName);
        group.intersectionShader = stageOfName(hitGroup.intersectionName);
        if (hitGroup.hitGroupName != nullptr) {
            programs.nameProgramMap[hitGroup.hitGroupName] = uint32_t(programs.groups.size());
        }
        programs.groups.push_back(group);
    }
    return programs;
}

} // namespace velt
