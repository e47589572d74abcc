/*
 * Loads Vulkan entry points through volk, creates an instance with the surface extension plus the
 * window-system extensions SDL reports, and records the names of eligible GPUs. Construction
 * returns early at the first failure, so later steps never run. createVulkanInterface and
 * createDevice turn an invalid object into nullptr, so callers see failure as a null pointer.
 */
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <unordered_set>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {

// Names of the window-system instance extensions SDL needs for its surfaces; empty when SDL
// video is not running (headless use), in which case no swap chain can be made.
std::vector<std::string> sdlInstanceExtensions() {
    std::vector<std::string> names;
    // SDL_Vulkan_LoadLibrary returns 0 on success. The library is loaded only long enough to ask
    // for extension names and is unloaded again below.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_Vulkan_LoadLibrary(nullptr) != 0) {
        return names;
    }
    unsigned int count = 0;
    // Two-call query: the first call gets the count, the second fills a buffer of that size.
    if (SDL_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr)) {
        std::vector<const char *> raw(count);
        if (SDL_Vulkan_GetInstanceExtensions(nullptr, &count, raw.data())) {
            names.assign(raw.begin(), raw.begin() + count);
        }
    }
    SDL_Vulkan_UnloadLibrary();
    return names;
}

} // namespace

VulkanInterface::VulkanInterface() {
    const VkResult initResult = volkInitialize();
    if (initResult != VK_SUCCESS) {
        printVulkanFailure("volkInitialize", initResult);
        return;
    }

    appInfo.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    appInfo.pApplicationName = "velt";
    appInfo.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.pEngineName = "velt";
    appInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.apiVersion = VK_API_VERSION_1_2;

    uint32_t extensionCount = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, available.data());

    // The surface extension is always required; SDL's names are appended without duplicates.
    std::vector<std::string> required = {VK_KHR_SURFACE_EXTENSION_NAME};
    const std::vector<std::string> windowExtensions = sdlInstanceExtensions();
    for (const std::string &name : windowExtensions) {
        if (std::find(required.begin(), required.end(), name) == required.end()) {
            required.push_back(name);
        }
    }
    // Every required name starts as missing and is struck off when the driver lists it, so
    // whatever remains is unsupported.
    std::unordered_set<std::string> missing(required.begin(), required.end());
    for (const VkExtensionProperties &extension : available) {
        missing.erase(extension.extensionName);
    }
    if (!missing.empty()) {
        for (const std::string &name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create instance. Required extensions are missing.\n");
        return;
    }

    // The pointers come from required, which lives past vkCreateInstance, so they stay valid for
    // the call.
    std::vector<const char *> enabled;
    for (const std::string &name : required) {
        enabled.push_back(name.c_str());
    }
    VkInstanceCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    createInfo.pApplicationInfo = &appInfo;
    createInfo.enabledExtensionCount = uint32_t(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    const VkResult result = vkCreateInstance(&createInfo, nullptr, &instance);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateInstance", result);
        instance = VK_NULL_HANDLE;
        return;
    }

    // Instance-level function pointers can only be loaded once the instance exists; the device
    // enumeration below depends on them.
    volkLoadInstance(instance);
    capabilities.shaderFormat = RenderShaderFormat::SPIRV;
    // Without SDL's window extensions, no surface, and so no swap chain, can be created.
    surfacesSupported = !windowExtensions.empty();

    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // Devices whose type scores below zero are left out of the name list.
        if (vulkanDeviceTypeScore(properties.deviceType) >= 0) {
            deviceNames.emplace_back(properties.deviceName);
        }
    }
}

VulkanInterface::~VulkanInterface() {
    if (instance != VK_NULL_HANDLE) {
        vkDestroyInstance(instance, nullptr);
    }
}

std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string &preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    if (!device->isValid()) {
        return nullptr;
    }
    return device;
}

std::unique_ptr<RenderInterface> createVulkanInterface() {
    auto renderInterface = std::make_unique<VulkanInterface>();
    if (!renderInterface->isValid()) {
        return nullptr;
    }
    return renderInterface;
}

} // namespace velt
