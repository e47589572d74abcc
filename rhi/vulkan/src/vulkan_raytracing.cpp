/*
 * Fills and records Vulkan ray-tracing work: acceleration-structure builds, ray dispatches and
 * ray-tracing pipelines. The two set...BuildInfo methods on the device run first; they pack
 * geometry or instance data into the caller's build info and query the scratch and structure
 * sizes. The caller then sizes buffers from those values and passes the same build info to
 * buildBottomLevelAS or buildTopLevelAS on a command list. setShaderBindingTableInfo takes group
 * handles from a VulkanRaytracingPipeline, and traceRays turns the resulting table offsets into
 * strided address regions. Every entry point first checks the device's raytracing capability and
 * returns early without it.
 */
#include <cstring>

#include "velt/vulkan/vulkan_command_list.h"
#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"
#include "velt/vulkan/vulkan_resources.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {

// These tag types are only template arguments to threadScratch, so each use below asks for its own
// scratch vector instead of sharing one.
struct PrimitiveCountsTag;
struct GroupHandlesTag;
struct RangesTag;

// Scratch and structure sizes and the packed instance buffer are all rounded up to this many
// bytes; for example, a 1000-byte scratch request becomes 1024.
constexpr uint64_t SizeAlignment = 256;

// Either flag, both, or neither may be set; the result is the OR of the matching Vulkan bits.
VkBuildAccelerationStructureFlagsKHR buildFlagsOf(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastBuild ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR : 0) |
           (preferFastTrace ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR : 0);
}

// A null buffer gives address 0; otherwise the reference offset is added to the buffer's device
// address.
uint64_t addressOf(RenderBufferReference reference) {
    if (reference.buffer == nullptr) {
        return 0;
    }
    return reference.buffer->getDeviceAddress() + reference.offset;
}

// Mode is always a fresh build, never an update; callers fill in the geometries, destination and
// scratch address afterwards.
VkAccelerationStructureBuildGeometryInfoKHR geometryInfoOf(VkAccelerationStructureTypeKHR type, bool preferFastBuild,
                                                           bool preferFastTrace) {
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo = {};
    geometryInfo.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR;
    geometryInfo.type = type;
    geometryInfo.flags = buildFlagsOf(preferFastBuild, preferFastTrace);
    geometryInfo.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    return geometryInfo;
}

// arrayOfPointers is false, so the address must point at instance records packed back to back
// rather than at an array of pointers.
VkAccelerationStructureGeometryKHR instancesGeometryOf(uint64_t instancesAddress) {
    VkAccelerationStructureGeometryKHR geometry = {};
    geometry.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR;
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = instancesAddress;
    return geometry;
}

// Prints its message on every failed check, so each call on an unsupported device logs once.
bool raytracingUsable(const VulkanDevice *device) {
    if (!device->capabilities.raytracing) {
        std::fprintf(stderr, "Ray tracing is not supported by this device.\n");
        return false;
    }
    return true;
}

// The build data holds the geometries, then one primitive count per mesh, so that every
// geometry of a multi-mesh build gets its own range.
const uint32_t *primitiveCountsOf(const RenderBottomLevelASBuildInfo &buildInfo) {
    // The counts start right after meshCount geometry structs; with 3 meshes they begin at 3 *
    // sizeof(VkAccelerationStructureGeometryKHR) bytes into buildData. This only holds for build
    // data laid out by setBottomLevelASBuildInfo.
    return reinterpret_cast<const uint32_t *>(buildInfo.buildData.data() +
                                              sizeof(VkAccelerationStructureGeometryKHR) * buildInfo.meshCount);
}

} // namespace

void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo &buildInfo,
                                             const RenderBottomLevelASMesh *meshes, uint32_t meshCount,
                                             bool preferFastBuild, bool preferFastTrace) {
    const size_t geometryBytes = sizeof(VkAccelerationStructureGeometryKHR) * meshCount;
    // One zero-filled block holds meshCount geometry structs followed by meshCount 32-bit
    // primitive counts, which is the layout primitiveCountsOf reads back.
    buildInfo.buildData.assign(geometryBytes + sizeof(uint32_t) * meshCount, 0);
    // The geometries live inside buildData itself, so pGeometries below and buildBottomLevelAS
    // both read straight from this vector; it must not be reassigned between this call and the
    // build.
    auto *geometries = reinterpret_cast<VkAccelerationStructureGeometryKHR *>(buildInfo.buildData.data());
    std::vector<uint32_t> &primitiveCounts = threadScratch<uint32_t, PrimitiveCountsTag>();
    // Without ray tracing, buffer addresses are left 0 and getDeviceAddress is never called, but
    // the geometry layout is still filled in.
    const bool usable = capabilities.raytracing;
    uint32_t totalPrimitives = 0;
    for (uint32_t i = 0; i < meshCount; i++) {
        const RenderBottomLevelASMesh &mesh = meshes[i];
        VkAccelerationStructureGeometryKHR geometry = {};
        geometry.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR;
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        geometry.flags = VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR |
                         (mesh.isOpaque ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0);
        VkAccelerationStructureGeometryTrianglesDataKHR &triangles = geometry.geometry.triangles;
        triangles.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
        triangles.vertexFormat = vulkanFormatOf(mesh.vertexFormat);
        triangles.vertexData.deviceAddress = usable ? addressOf(mesh.vertexBuffer) : 0;
        triangles.vertexStride = mesh.vertexStride;
        // maxVertex is the highest vertex index, so 3 vertices give 2; an empty mesh gives 0
        // instead of wrapping below zero.
        triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
        if (mesh.indexBuffer.buffer != nullptr) {
            triangles.indexType = vulkanIndexTypeOf(mesh.indexFormat);
            triangles.indexData.deviceAddress = usable ? addressOf(mesh.indexBuffer) : 0;
        } else {
            // Without an index buffer the triangles are read as a plain vertex list and indexData
            // stays zero.
            triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
        }
        geometries[i] = geometry;
        const uint32_t primitives = vulkanMeshPrimitiveCount(mesh);
        primitiveCounts.push_back(primitives);
        totalPrimitives += primitives;
    }
    std::memcpy(buildInfo.buildData.data() + geometryBytes, primitiveCounts.data(), sizeof(uint32_t) * meshCount);
    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = totalPrimitives;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    // The sizes are zeroed before the capability check, so an unsupported device hands back a
    // build info that asks for no memory.
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    if (!raytracingUsable(this)) {
        return;
    }

    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo =
        geometryInfoOf(VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR, preferFastBuild, preferFastTrace);
    geometryInfo.geometryCount = meshCount;
    geometryInfo.pGeometries = geometries;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {};
    sizes.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR;
    // The size query reads the geometry layout and the per-geometry primitive counts only, not the
    // buffer addresses, so the zero addresses set above do no harm here.
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &geometryInfo,
                                            primitiveCounts.data(), &sizes);
    buildInfo.scratchSize = alignUp(sizes.buildScratchSize, SizeAlignment);
    buildInfo.accelerationStructureSize = alignUp(sizes.accelerationStructureSize, SizeAlignment);
}

void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo &buildInfo,
                                          const RenderTopLevelASInstance *instances, uint32_t instanceCount,
                                          bool preferFastBuild, bool preferFastTrace) {
    const bool usable = capabilities.raytracing;
    // Each instance takes 64 bytes, the size of VkAccelerationStructureInstanceKHR, and the total
    // is rounded to SizeAlignment; 5 instances give 320 bytes, padded to 512.
    buildInfo.instancesBufferData.assign(alignUp(uint64_t(64) * instanceCount, SizeAlignment), 0);
    for (uint32_t i = 0; i < instanceCount; i++) {
        const uint64_t address = usable ? addressOf(instances[i].bottomLevelAS) : 0;
        vulkanPackInstance(instances[i], address, buildInfo.instancesBufferData.data() + 64 * size_t(i));
    }
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = 0;
    buildInfo.accelerationStructureSize = 0;
    if (!raytracingUsable(this)) {
        return;
    }

    // The size query ignores the instance data address, so 0 stands in here; buildTopLevelAS
    // passes the real instance buffer address.
    const VkAccelerationStructureGeometryKHR geometry = instancesGeometryOf(0);
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo =
        geometryInfoOf(VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, preferFastBuild, preferFastTrace);
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {};
    sizes.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR;
    // instanceCount is the one geometry's primitive count, so the sizes depend only on how many
    // instances there are, not on what they hold.
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &geometryInfo,
                                            &instanceCount, &sizes);
    buildInfo.scratchSize = alignUp(sizes.buildScratchSize, SizeAlignment);
    buildInfo.accelerationStructureSize = alignUp(sizes.accelerationStructureSize, SizeAlignment);
}

void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo &tableInfo,
                                             const RenderShaderBindingGroups &groups, const RenderPipeline *pipeline,
                                             RenderDescriptorSet **, uint32_t) {
    if (!raytracingUsable(this)) {
        return;
    }
    const auto *raytracingPipeline = static_cast<const VulkanRaytracingPipeline *>(pipeline);
    const uint32_t handleSize = rtPipelineProperties.shaderGroupHandleSize;
    const uint32_t groupCount = raytracingPipeline->groupCount;
    std::vector<uint8_t> &handles = threadScratch<uint8_t, GroupHandlesTag>();
    // Handles for every group are fetched in group order, groupCount * handleSize bytes in all,
    // and the layout step copies them into the table by group index.
    handles.resize(size_t(groupCount) * handleSize);
    const VkResult result = vkGetRayTracingShaderGroupHandlesKHR(vk, raytracingPipeline->vk, 0, groupCount,
                                                                 handles.size(), handles.data());
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkGetRayTracingShaderGroupHandlesKHR", result);
        return;
    }
    // The layout pads each record to shaderGroupHandleAlignment and starts each group region at
    // shaderGroupBaseAlignment; false means a group names a program index this pipeline lacks.
    if (!vulkanLayoutShaderBindingTable(tableInfo, groups, handles.data(), groupCount, handleSize,
                                        rtPipelineProperties.shaderGroupHandleAlignment,
                                        rtPipelineProperties.shaderGroupBaseAlignment)) {
        std::fprintf(stderr, "Shader binding table names a program the pipeline does not have.\n");
    }
}

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure *dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer,
                                           const RenderBottomLevelASBuildInfo &buildInfo) {
    if (!raytracingUsable(device())) {
        return;
    }
    // Vulkan does not allow acceleration-structure builds inside a render pass, so any open pass
    // is closed first.
    endRenderPass();
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo = geometryInfoOf(
        VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR, buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    geometryInfo.dstAccelerationStructure =
        static_cast<const VulkanAccelerationStructure *>(dstAccelerationStructure)->vk;
    geometryInfo.scratchData.deviceAddress = addressOf(scratchBuffer);
    geometryInfo.geometryCount = buildInfo.meshCount;
    // The geometries and counts come from the block written by setBottomLevelASBuildInfo, so both
    // calls must use the same build info.
    geometryInfo.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR *>(buildInfo.buildData.data());
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> &ranges =
        threadScratch<VkAccelerationStructureBuildRangeInfoKHR, RangesTag>();
    const uint32_t *primitiveCounts = primitiveCountsOf(buildInfo);
    for (uint32_t i = 0; i < buildInfo.meshCount; i++) {
        // One range per mesh, with only the primitive count set: primitive offset, first vertex
        // and transform offset are all 0, so each mesh's data starts at its buffer reference's
        // offset.
        ranges.push_back({primitiveCounts[i], 0, 0, 0});
    }
    const VkAccelerationStructureBuildRangeInfoKHR *rangePointer = ranges.data();
    // A single build is recorded, so one pointer to the whole range array covers all meshCount
    // geometries.
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &geometryInfo, &rangePointer);
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure *dstAccelerationStructure,
                                        RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                        const RenderTopLevelASBuildInfo &buildInfo) {
    if (!raytracingUsable(device())) {
        return;
    }
    endRenderPass();
    const VkAccelerationStructureGeometryKHR geometry = instancesGeometryOf(addressOf(instancesBuffer));
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo = geometryInfoOf(
        VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    geometryInfo.dstAccelerationStructure =
        static_cast<const VulkanAccelerationStructure *>(dstAccelerationStructure)->vk;
    geometryInfo.scratchData.deviceAddress = addressOf(scratchBuffer);
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    // The single instance geometry takes instanceCount primitives, read from the start of
    // instancesBuffer.
    const VkAccelerationStructureBuildRangeInfoKHR range = {buildInfo.instanceCount, 0, 0, 0};
    const VkAccelerationStructureBuildRangeInfoKHR *rangePointer = &range;
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &geometryInfo, &rangePointer);
}

void VulkanCommandList::traceRays(uint32_t width, uint32_t height, uint32_t depth,
                                  RenderBufferReference shaderBindingTable,
                                  const RenderShaderBindingGroupsInfo &shaderBindingGroupsInfo) {
    if (!raytracingUsable(device())) {
        return;
    }
    endRenderPass();
    const uint64_t base = addressOf(shaderBindingTable);
    // A group whose size is 0 keeps address 0, which marks that shader stage as absent. Otherwise,
    // the address skips to startIndex records; base B, offset 256, stride 64 and startIndex 2 give
    // B + 384.
    const auto regionOf = [base](const RenderShaderBindingGroupInfo &group, bool single) {
        VkStridedDeviceAddressRegionKHR region = {};
        if (group.size != 0) {
            region.deviceAddress = base + group.offset + uint64_t(group.stride) * group.startIndex;
        }
        region.stride = group.stride;
        region.size = single ? group.stride : group.size;
        return region;
    };
    // Vulkan requires the ray-generation region to be exactly one record, so its size is set to
    // the stride rather than the group size.
    const VkStridedDeviceAddressRegionKHR rayGen = regionOf(shaderBindingGroupsInfo.rayGen, true);
    const VkStridedDeviceAddressRegionKHR miss = regionOf(shaderBindingGroupsInfo.miss, false);
    const VkStridedDeviceAddressRegionKHR hit = regionOf(shaderBindingGroupsInfo.hitGroup, false);
    const VkStridedDeviceAddressRegionKHR callable = regionOf(shaderBindingGroupsInfo.callable, false);
    vkCmdTraceRaysKHR(vk, &rayGen, &miss, &hit, &callable, width, height, depth);
}

VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice *device, const RenderRaytracingPipelineDesc &desc)
    : VulkanPipeline(device, RenderPipelineType::RAYTRACING) {
    VulkanRaytracingPrograms programs = vulkanRaytracingProgramsOf(desc);
    // The program names and descriptor set count are set before the capability check, so
    // getProgram still works on a device without ray tracing.
    nameProgramMap = std::move(programs.nameProgramMap);
    const auto *layout = static_cast<const VulkanPipelineLayout *>(desc.pipelineLayout);
    descriptorSetCount = layout != nullptr ? uint32_t(layout->descriptorSetLayouts.size()) : 0;
    if (!raytracingUsable(device)) {
        return;
    }

    // This vector is sized once up front and never grows, so anything each build call keeps in its
    // element stays in place until the pipeline is created.
    std::vector<VulkanSpecialization> specializations(programs.stages.size());
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    for (size_t i = 0; i < programs.stages.size(); i++) {
        const VulkanRaytracingStage &program = programs.stages[i];
        VkPipelineShaderStageCreateInfo stage = {};
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = program.stage;
        stage.module = static_cast<const VulkanShader *>(program.shader)->vk;
        stage.pName = program.symbol->importName;
        stage.pSpecializationInfo =
            specializations[i].build(program.symbol->specConstants, program.symbol->specConstantsCount);
        stages.push_back(stage);
    }

    VkRayTracingPipelineCreateInfoKHR createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR;
    createInfo.stageCount = uint32_t(stages.size());
    createInfo.pStages = stages.data();
    createInfo.groupCount = uint32_t(programs.groups.size());
    createInfo.pGroups = programs.groups.data();
    createInfo.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    createInfo.layout = layout != nullptr ? layout->vk : VK_NULL_HANDLE;
    const VkResult result =
        vkCreateRayTracingPipelinesKHR(device->vk, VK_NULL_HANDLE, VK_NULL_HANDLE, 1, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateRayTracingPipelinesKHR", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    // groupCount is only set after creation succeeds; setShaderBindingTableInfo relies on it to
    // fetch handles.
    groupCount = uint32_t(programs.groups.size());
}

VulkanRaytracingPipeline::~VulkanRaytracingPipeline() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipeline(device->vk, vk, nullptr);
    }
}

RenderPipelineProgram VulkanRaytracingPipeline::getProgram(const std::string &name) const {
    const auto found = nameProgramMap.find(name);
    if (found == nameProgramMap.end()) {
        std::fprintf(stderr, "Ray-tracing pipeline has no program named %s.\n", name.c_str());
        // UINT32_MAX is the not-found program index returned when no program has that name.
        return {UINT32_MAX};
    }
    return {found->second};
}

} // namespace velt
