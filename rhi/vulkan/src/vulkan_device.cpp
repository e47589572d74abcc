/*
 * Chooses a physical GPU, checks its extensions, queries its features and properties, and creates
 * the logical device with its queues and memory allocator. The constructor runs in order:
 * enumerate and choose a device, match its extensions against the required and optional sets, link
 * feature records into a query chain, then relink the usable ones into a second chain passed to
 * vkCreateDevice. Each failure before the device exists logs to stderr and returns without making
 * vk. After that it fetches queue handles, builds the allocator, and fills the capability summary.
 * queueFamilyIndexOf and getSampleCountsSupported read the state stored here.
 */
#include "velt/vulkan/vulkan_device.h"

#include <unordered_set>

#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {

// If the device lacks any of these, it is rejected.
const std::unordered_set<std::string> requiredDeviceExtensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};

// Each of these names that the device lists is enabled. Whether its features are used is decided
// separately below.
const std::unordered_set<std::string> optionalDeviceExtensions = {
    VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
    VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
    VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
    VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
    VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
    VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
    VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
    VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME,
    VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
    VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
    VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
    VK_KHR_PRESENT_ID_EXTENSION_NAME,
    VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
    VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME,
    "VK_KHR_portability_subset",
};

// Appends a feature or property record to a pNext chain.
template <typename T>
void chain(void **tail, T &record) {
    // Clears the record's own link, so the record ends the chain until another record is appended.
    // The caller must then move tail to this record's pNext. Because the link is cleared, the same
    // records can be relinked into a second chain.
    record.pNext = nullptr;
    *tail = &record;
}

} // namespace

VulkanDevice::VulkanDevice(VulkanInterface *renderInterface, const std::string &preferredDeviceName)
    : renderInterface(renderInterface) {
    VkInstance instance = renderInterface->instance;
    uint32_t deviceCount = 0;
    // Standard two-call pattern: the first call gets the count, the second fills the array.
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    if (devices.empty()) {
        std::fprintf(stderr, "Unable to find devices that support Vulkan.\n");
        return;
    }

    std::vector<VulkanDeviceCandidate> candidates;
    // Properties are kept for every device, so the chosen one is read again without another query.
    std::vector<VkPhysicalDeviceProperties> allProperties(devices.size());
    for (size_t i = 0; i < devices.size(); i++) {
        vkGetPhysicalDeviceProperties(devices[i], &allProperties[i]);
        candidates.push_back({allProperties[i].deviceName, allProperties[i].deviceType});
    }
    // A negative result means no candidate was chosen.
    const int chosen = chooseVulkanDevice(candidates, preferredDeviceName);
    if (chosen < 0) {
        std::fprintf(stderr, "Unable to find a device with the required features.\n");
        return;
    }
    physicalDevice = devices[chosen];
    const VkPhysicalDeviceProperties &chosenProperties = allProperties[chosen];
    description.name = chosenProperties.deviceName;
    const uint32_t type = uint32_t(chosenProperties.deviceType);
    // Vulkan device types 1 to 4 are cast directly. Any other value, including 0, becomes UNKNOWN.
    description.type = (type >= 1 && type <= 4) ? RenderDeviceType(type) : RenderDeviceType::UNKNOWN;
    description.vendor = chosenProperties.vendorID;
    description.driverVersion = chosenProperties.driverVersion;

    uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extensionCount, available.data());
    // Starts as a copy of the required set. Each extension the device lists is erased, and
    // whatever is left gets printed.
    std::unordered_set<std::string> missing = requiredDeviceExtensions;
    std::unordered_set<std::string> optional;
    for (const VkExtensionProperties &extension : available) {
        missing.erase(extension.extensionName);
        if (optionalDeviceExtensions.count(extension.extensionName) != 0) {
            optional.insert(extension.extensionName);
        }
    }
    if (!missing.empty()) {
        for (const std::string &name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create device. Required extensions are missing.\n");
        return;
    }
    // True only for names that are both in the optional list and reported by the device.
    auto present = [&](const char *name) { return optional.count(name) != 0; };

    // Stored for later limit lookups: texture size, sampled images per stage, and sample counts.
    vkGetPhysicalDeviceProperties(physicalDevice, &physicalDeviceProperties);

    // Each record starts zeroed with its sType set. A record that is never chained keeps every
    // feature false.
    VkPhysicalDeviceDescriptorIndexingFeatures indexingFeatures = {};
    indexingFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES;
    VkPhysicalDeviceScalarBlockLayoutFeatures scalarBlockFeatures = {};
    scalarBlockFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES;
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeatures = {};
    presentIdFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR;
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures = {};
    presentWaitFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR;
    VkPhysicalDeviceRobustness2FeaturesEXT robustnessFeatures = {};
    robustnessFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT;
    VkPhysicalDeviceBufferDeviceAddressFeatures addressFeatures = {};
    addressFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES;
    VkPhysicalDevicePortabilitySubsetFeaturesKHR portabilityFeatures = {};
    portabilityFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR;
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rtPipelineFeatures = {};
    rtPipelineFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationFeatures = {};
    accelerationFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR;

    const bool indexingPresent = present(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME);
    const bool scalarPresent = present(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME);
    // Present wait needs both extensions, and ray tracing likewise needs both of its extensions.
    const bool presentWaitPresent =
        present(VK_KHR_PRESENT_ID_EXTENSION_NAME) && present(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
    const bool robustnessPresent = present(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
    const bool addressPresent = present(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME);
    const bool portabilityPresent = present("VK_KHR_portability_subset");
    const bool rtPresent = present(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) &&
                           present(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);

    VkPhysicalDeviceFeatures2 features = {};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    void **tail = &features.pNext;
    if (indexingPresent) { chain(tail, indexingFeatures); tail = &indexingFeatures.pNext; }
    if (scalarPresent) { chain(tail, scalarBlockFeatures); tail = &scalarBlockFeatures.pNext; }
    if (presentWaitPresent) {
        chain(tail, presentIdFeatures); tail = &presentIdFeatures.pNext;
        chain(tail, presentWaitFeatures); tail = &presentWaitFeatures.pNext;
    }
    if (robustnessPresent) { chain(tail, robustnessFeatures); tail = &robustnessFeatures.pNext; }
    if (addressPresent) { chain(tail, addressFeatures); tail = &addressFeatures.pNext; }
    if (portabilityPresent) { chain(tail, portabilityFeatures); tail = &portabilityFeatures.pNext; }
    if (rtPresent) {
        chain(tail, rtPipelineFeatures); tail = &rtPipelineFeatures.pNext;
        chain(tail, accelerationFeatures); tail = &accelerationFeatures.pNext;
    }
    // Fills every record linked above, along with the core features in features.features.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features);

    const bool sampleLocationsPresent = present(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME);
    // Only queried when one of these extensions is present. Otherwise the member property records
    // are not filled here.
    if (rtPresent || sampleLocationsPresent) {
        VkPhysicalDeviceProperties2 properties2 = {};
        properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        tail = &properties2.pNext;
        rtPipelineProperties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR;
        sampleLocationProperties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT;
        if (rtPresent) { chain(tail, rtPipelineProperties); tail = &rtPipelineProperties.pNext; }
        // rtPipelineProperties and sampleLocationProperties are members, so the values filled here
        // stay available after construction.
        if (sampleLocationsPresent) { chain(tail, sampleLocationProperties); tail = &sampleLocationProperties.pNext; }
        vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
    }

    // The creation chain takes each queried record whose features are usable, as filled.
    const bool rtSupported = rtPresent && rtPipelineFeatures.rayTracingPipeline &&
                             accelerationFeatures.accelerationStructure;
    // Descriptor indexing counts as supported only if all three features are present.
    const bool indexingSupported = indexingPresent && indexingFeatures.descriptorBindingPartiallyBound &&
                                   indexingFeatures.descriptorBindingVariableDescriptorCount &&
                                   indexingFeatures.runtimeDescriptorArray;
    const bool scalarSupported = scalarPresent && scalarBlockFeatures.scalarBlockLayout;
    const bool presentWaitSupported =
        presentWaitPresent && presentIdFeatures.presentId && presentWaitFeatures.presentWait;
    // Kept as a member. It also decides below whether nullBuffer is created.
    nullDescriptorSupported = robustnessPresent && robustnessFeatures.nullDescriptor;
    const bool addressSupported = addressPresent && addressFeatures.bufferDeviceAddress;

    // The same records are relinked. A record left out, such as robustness when nullDescriptor is
    // false, becomes unreachable from this chain even if it was in the query chain.
    void *createChain = nullptr;
    tail = &createChain;
    if (rtSupported) {
        chain(tail, rtPipelineFeatures); tail = &rtPipelineFeatures.pNext;
        chain(tail, accelerationFeatures); tail = &accelerationFeatures.pNext;
    }
    if (indexingSupported) { chain(tail, indexingFeatures); tail = &indexingFeatures.pNext; }
    if (scalarSupported) { chain(tail, scalarBlockFeatures); tail = &scalarBlockFeatures.pNext; }
    if (presentWaitSupported) {
        chain(tail, presentIdFeatures); tail = &presentIdFeatures.pNext;
        chain(tail, presentWaitFeatures); tail = &presentWaitFeatures.pNext;
    }
    if (nullDescriptorSupported) { chain(tail, robustnessFeatures); tail = &robustnessFeatures.pNext; }
    if (addressSupported) { chain(tail, addressFeatures); tail = &addressFeatures.pNext; }
    // The portability record depends only on the extension being present, not on any feature
    // value.
    if (portabilityPresent) { chain(tail, portabilityFeatures); tail = &portabilityFeatures.pNext; }

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> familyProperties(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, familyProperties.data());
    const VulkanQueueFamilyChoice familyChoice = chooseVulkanQueueFamilies(familyProperties);
    // Slot 0 serves graphics and any other type, slot 1 serves compute, and slot 2 serves copy, as
    // queueFamilyIndexOf reads them.
    std::copy(std::begin(familyChoice.indices), std::end(familyChoice.indices), queueFamilyIndices);

    queueFamilies.resize(familyCount);
    // Four entries, because at most four queues are requested per family.
    static const float priorities[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    // Removes duplicates, so indices {0, 0, 1} request families 0 and 1 once each. Vulkan forbids
    // repeating a family across queue create infos.
    std::unordered_set<uint32_t> usedFamilies(std::begin(queueFamilyIndices), std::end(queueFamilyIndices));
    for (uint32_t family = 0; family < familyCount; family++) {
        if (usedFamilies.count(family) == 0) {
            continue;
        }
        VkDeviceQueueCreateInfo queueInfo = {};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = std::min(familyProperties[family].queueCount, 4u);
        queueInfo.pQueuePriorities = priorities;
        queueInfos.push_back(queueInfo);
        // Indexed by family number. Families not in use keep zero queues.
        queueFamilies[family].queues.resize(queueInfo.queueCount);
    }

    // The c_str pointers stay valid: the required set is static, and optional lives until
    // vkCreateDevice returns.
    std::vector<const char *> enabled;
    for (const std::string &name : requiredDeviceExtensions) {
        enabled.push_back(name.c_str());
        enabledExtensions.insert(name);
    }
    for (const std::string &name : optional) {
        enabled.push_back(name.c_str());
        enabledExtensions.insert(name);
    }

    VkDeviceCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    createInfo.pNext = createChain;
    createInfo.queueCreateInfoCount = uint32_t(queueInfos.size());
    createInfo.pQueueCreateInfos = queueInfos.data();
    createInfo.enabledExtensionCount = uint32_t(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    // Every core feature the device reported is requested as-is. Only features.features is passed,
    // so the query chain hanging from features is not read here.
    createInfo.pEnabledFeatures = &features.features;
    const VkResult result = vkCreateDevice(physicalDevice, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateDevice", result);
        vk = VK_NULL_HANDLE;
        return;
    }

    // Loops zero times for families that got no queues.
    for (uint32_t family = 0; family < familyCount; family++) {
        for (uint32_t i = 0; i < queueFamilies[family].queues.size(); i++) {
            vkGetDeviceQueue(vk, family, i, &queueFamilies[family].queues[i].vk);
        }
    }

    // The allocator is told whether buffer device address was enabled.
    allocator = std::make_unique<VulkanMemoryAllocator>(physicalDevice, vk, addressSupported);

    const VkPhysicalDeviceMemoryProperties &memory = allocator->memoryProperties();
    bool unifiedMemory = false;
    for (uint32_t i = 0; i < memory.memoryTypeCount; i++) {
        const VkMemoryPropertyFlags both = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        // Set if any memory type is both device-local and host-visible.
        unifiedMemory |= (memory.memoryTypes[i].propertyFlags & both) == both;
    }
    for (uint32_t i = 0; i < memory.memoryHeapCount; i++) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            // Keeps the size of the largest device-local heap.
            description.dedicatedVideoMemory = std::max(description.dedicatedVideoMemory, memory.memoryHeaps[i].size);
        }
    }

    capabilities.geometryShader = features.features.geometryShader;
    capabilities.raytracing = rtSupported;
    capabilities.raytracingStateUpdate = false;
    // Short-circuits, so the property record is read only when it was queried.
    capabilities.sampleLocations =
        sampleLocationsPresent && sampleLocationProperties.sampleLocationSampleCounts != 0;
    capabilities.reservedFlagA = true;
    capabilities.reservedFlagB = false;
    capabilities.descriptorIndexing = indexingSupported;
    capabilities.scalarBlockLayout = scalarSupported;
    capabilities.bufferDeviceAddress = addressSupported;
    capabilities.mirrorClampToEdge = present(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
    capabilities.presentWait = presentWaitSupported;
    capabilities.displayTiming = present(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    capabilities.maxTextureSize = physicalDeviceProperties.limits.maxImageDimension2D;
    // The threshold 0x20000000 bytes is 512 MiB.
    capabilities.preferHDR = description.dedicatedVideoMemory > 0x20000000ull;
    capabilities.reservedFlagC = true;
    capabilities.reservedFlagD = true;
    // Requires both an integrated device and at least one memory type that is device-local and
    // host-visible. gpuUploadHeap follows the same value.
    capabilities.uma = description.type == RenderDeviceType::INTEGRATED && unifiedMemory;
    capabilities.gpuUploadHeap = capabilities.uma;
    capabilities.reservedFlagE = true;
    capabilities.maxPerStageSampledImages = physicalDeviceProperties.limits.maxPerStageDescriptorSampledImages;

    loadStoreOpNoneSupported = present(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);
    if (!nullDescriptorSupported) {
        // Created only when null descriptors are unsupported. The buffer is 16 bytes with the
        // vertex flag.
        nullBuffer = createBuffer(RenderBufferDesc::DefaultBuffer(16, RenderBufferFlag::VERTEX));
    }
}

// The buffer is released first, while the allocator and device still exist. The allocator goes
// next, since it was built on vk, and the device last. The device is not destroyed when vk is
// null.
VulkanDevice::~VulkanDevice() {
    nullBuffer.reset();
    allocator.reset();
    if (vk != VK_NULL_HANDLE) {
        vkDestroyDevice(vk, nullptr);
    }
}

// Any type other than COPY and COMPUTE uses slot 0.
uint32_t VulkanDevice::queueFamilyIndexOf(RenderCommandListType type) const {
    switch (type) {
    case RenderCommandListType::COPY: return queueFamilyIndices[2];
    case RenderCommandListType::COMPUTE: return queueFamilyIndices[1];
    default: return queueFamilyIndices[0];
    }
}

// Depth formats report the framebuffer depth limit. Every other format reports the color limit.
RenderSampleCounts VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    if (RenderFormatIsDepth(format)) {
        return physicalDeviceProperties.limits.framebufferDepthSampleCounts;
    }
    return physicalDeviceProperties.limits.framebufferColorSampleCounts;
}

} // namespace velt
