/*
 * Creates and releases the Vulkan objects behind the renderer's buffers, buffer views, textures,
 * texture views, samplers and acceleration structures. Small translators in the anonymous
 * namespace map the interface's enums to Vulkan values. Unknown inputs either fall back to a
 * default or return a MAX_ENUM value. Memory-backed objects go through the device allocator with
 * an allocation description built from heap type, dedicated flag and pool. Each constructor leaves
 * its handle VK_NULL_HANDLE on failure, and each destructor and factory checks that null handle.
 * Views hold a pointer to their buffer or texture and reach the device through it, so the owner
 * must outlive them.
 */
#include "velt/vulkan/vulkan_resources.h"

#include <algorithm>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"

namespace velt {

namespace {

// DEFAULT prefers device-local memory, UPLOAD asks for sequential host writes, and READBACK asks
// for random host access. GPU_UPLOAD requires memory that is both device-local and host-visible. A
// pool is used only when it exists and holds a live handle; otherwise the allocator's default
// memory is used.
VulkanAllocationDesc allocationOf(RenderHeapType heapType, bool committed, VulkanPool *pool) {
    VulkanAllocationDesc allocation;
    switch (heapType) {
    case RenderHeapType::DEFAULT: allocation.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD: allocation.hostSequentialWrite = true; break;
    case RenderHeapType::READBACK: allocation.hostRandomAccess = true; break;
    case RenderHeapType::GPU_UPLOAD:
        allocation.hostSequentialWrite = true;
        allocation.requiredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    default: break;
    }
    allocation.dedicated = committed;
    allocation.pool = (pool != nullptr && pool->vk) ? pool->vk.get() : nullptr;
    return allocation;
}

VkComponentSwizzle swizzleOf(RenderSwizzle swizzle) {
    switch (swizzle) {
    case RenderSwizzle::ZERO: return VK_COMPONENT_SWIZZLE_ZERO;
    case RenderSwizzle::ONE: return VK_COMPONENT_SWIZZLE_ONE;
    case RenderSwizzle::R: return VK_COMPONENT_SWIZZLE_R;
    case RenderSwizzle::G: return VK_COMPONENT_SWIZZLE_G;
    case RenderSwizzle::B: return VK_COMPONENT_SWIZZLE_B;
    case RenderSwizzle::A: return VK_COMPONENT_SWIZZLE_A;
    // Unknown swizzle values map to identity, so that channel keeps its own component.
    default: return VK_COMPONENT_SWIZZLE_IDENTITY;
    }
}

VkImageType imageTypeOf(RenderTextureDimension dimension) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D: return VK_IMAGE_TYPE_1D;
    case RenderTextureDimension::TEXTURE_2D: return VK_IMAGE_TYPE_2D;
    case RenderTextureDimension::TEXTURE_3D: return VK_IMAGE_TYPE_3D;
    // MAX_ENUM acts as an invalid marker; the texture constructor rejects a dimension that maps to
    // it.
    default: return VK_IMAGE_TYPE_MAX_ENUM;
    }
}

VkFilter filterOf(RenderFilter filter) {
    // Every filter other than LINEAR, including unknown values, becomes nearest.
    return filter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

VkSamplerAddressMode addressModeOf(RenderTextureAddressMode mode) {
    switch (mode) {
    case RenderTextureAddressMode::WRAP: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    // Unknown modes return MAX_ENUM rather than a working mode.
    default: return VK_SAMPLER_ADDRESS_MODE_MAX_ENUM;
    }
}

VkBorderColor borderColorOf(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::TRANSPARENT_BLACK: return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case RenderBorderColor::OPAQUE_WHITE: return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    // OPAQUE_BLACK and any unknown colour both end up here.
    default: return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    }
}

} // namespace

VulkanBuffer::VulkanBuffer(VulkanDevice *device, VulkanPool *pool, const RenderBufferDesc &desc)
    : device(device), pool(pool), desc(desc) {
    VkBufferCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    createInfo.size = desc.size;
    // Device-address usage is only added when the device supports it, and getDeviceAddress repeats
    // this same call to decide whether an address exists.
    createInfo.usage = vulkanBufferUsageOf(desc, device->capabilities.bufferDeviceAddress);
    createInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Each buffer has memory of its own whose offset 0 meets every alignment, the shader
    // binding table's base alignment included.
    const VulkanAllocationDesc allocationDesc = allocationOf(desc.heapType, desc.committed, pool);
    // On failure vk is reset to null, which the destructor and getDeviceAddress callers can test.
    const VkResult result = device->allocator->createBuffer(createInfo, allocationDesc, &vk, &allocation);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vmaCreateBuffer", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanBuffer::~VulkanBuffer() {
    if (vk != VK_NULL_HANDLE) {
        device->allocator->destroyBuffer(vk, allocation);
    }
}

void *VulkanBuffer::map(uint32_t, const RenderRange *) {
    void *data = nullptr;
    // Any range arguments are ignored; the whole allocation is mapped, and nullptr is returned on
    // failure.
    const VkResult result = device->allocator->map(allocation, &data);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vmaMapMemory", result);
        return nullptr;
    }
    return data;
}

void VulkanBuffer::unmap(uint32_t, const RenderRange *) {
    device->allocator->unmap(allocation);
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    auto view = std::make_unique<VulkanBufferFormattedView>(this, format);
    // A view whose Vulkan creation failed is dropped, so callers see nullptr rather than an empty
    // view.
    if (view->vk == VK_NULL_HANDLE) {
        return nullptr;
    }
    return view;
}

void VulkanBuffer::setName(const std::string &) {}

uint64_t VulkanBuffer::getDeviceAddress() const {
    // Only buffers made with device-address usage have an address.
    const VkBufferUsageFlags usage = vulkanBufferUsageOf(desc, device->capabilities.bufferDeviceAddress);
    // Buffers without that usage bit report address 0, which addressOf in the ray-tracing code
    // passes on as-is.
    if ((usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) == 0) {
        return 0;
    }
    VkBufferDeviceAddressInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO;
    info.buffer = vk;
    return vkGetBufferDeviceAddress(device->vk, &info);
}

VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer *buffer, RenderFormat format) : buffer(buffer) {
    VkBufferViewCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
    createInfo.buffer = buffer->vk;
    createInfo.format = vulkanFormatOf(format);
    createInfo.offset = 0;
    // The view always covers the whole buffer, from offset 0 to desc.size.
    createInfo.range = buffer->desc.size;
    const VkResult result = vkCreateBufferView(buffer->device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateBufferView", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyBufferView(buffer->device->vk, vk, nullptr);
    }
}

VulkanTexture::VulkanTexture(VulkanDevice *device, VulkanPool *pool, const RenderTextureDesc &desc)
    : device(device), pool(pool), ownsImage(true), desc(desc) {
    // Arrangements above ROW_MAJOR are unknown; the constructor returns before any image is made,
    // so no allocation or view is attempted.
    if (imageTypeOf(desc.dimension) == VK_IMAGE_TYPE_MAX_ENUM ||
        uint32_t(desc.textureArrangement) > uint32_t(RenderTextureArrangement::ROW_MAJOR)) {
        std::fprintf(stderr, "Texture dimension %u or arrangement %u is not one the interface knows.\n",
                     uint32_t(desc.dimension), uint32_t(desc.textureArrangement));
        return;
    }
    VkImageCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    createInfo.imageType = imageTypeOf(desc.dimension);
    createInfo.format = vulkanFormatOf(desc.format);
    createInfo.extent = {desc.width, desc.height, desc.depth};
    createInfo.mipLevels = desc.mipLevels;
    createInfo.arrayLayers = desc.arraySize;
    createInfo.samples = VkSampleCountFlagBits(desc.multisampling.sampleCount);
    // ROW_MAJOR gives linear tiling; every other known arrangement gives optimal tiling.
    createInfo.tiling = desc.textureArrangement == RenderTextureArrangement::ROW_MAJOR ? VK_IMAGE_TILING_LINEAR
                                                                                       : VK_IMAGE_TILING_OPTIMAL;
    createInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Transfer source, transfer destination and sampled usage are always present; the flags below
    // only add usage.
    createInfo.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.flags & RenderTextureFlag::RENDER_TARGET) createInfo.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET) createInfo.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::STORAGE) createInfo.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    // Sample-location compatibility is only requested for depth targets, and only when
    // multisampling enables sample locations.
    if ((desc.flags & RenderTextureFlag::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled) {
        createInfo.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    if (desc.flags & RenderTextureFlag::CUBE) createInfo.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;

    VulkanAllocationDesc allocationDesc;
    // Textures always prefer device-local memory; unlike buffers, heap type plays no part here.
    allocationDesc.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    allocationDesc.dedicated = desc.committed;
    allocationDesc.pool = (pool != nullptr && pool->vk) ? pool->vk.get() : nullptr;
    const VkResult result = device->allocator->createImage(createInfo, allocationDesc, &vk, &allocation);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vmaCreateImage", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    imageFormat = createInfo.format;
    // The subresource range must be filled before the view is made, because createImageView copies
    // imageSubresourceRange into its create info.
    fillSubresourceRange();
    createImageView(imageFormat);
}

// Wraps an image made elsewhere. ownsImage is false, so the destructor never frees it, and no
// default view is created here.
VulkanTexture::VulkanTexture(VulkanDevice *device, VkImage image) : vk(image), device(device), ownsImage(false) {}

VulkanTexture::~VulkanTexture() {
    // The view is destroyed before the image it refers to.
    destroyImageView();
    if (ownsImage && vk != VK_NULL_HANDLE) {
        device->allocator->destroyImage(vk, allocation);
    }
}

void VulkanTexture::fillSubresourceRange() {
    // Depth targets get only the depth aspect; everything else is treated as colour.
    imageSubresourceRange.aspectMask =
        (desc.flags & RenderTextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    imageSubresourceRange.baseMipLevel = 0;
    imageSubresourceRange.levelCount = desc.mipLevels;
    imageSubresourceRange.baseArrayLayer = 0;
    imageSubresourceRange.layerCount = desc.arraySize;
}

VkResult VulkanTexture::createImageView(VkFormat format) {
    VkImageViewCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    createInfo.image = vk;
    // The view type follows the texture's own dimension and array size, covering every mip level
    // and layer.
    createInfo.viewType = vulkanViewTypeOf(viewDimensionOf(desc.dimension), desc.arraySize);
    createInfo.format = format;
    createInfo.subresourceRange = imageSubresourceRange;
    const VkResult result = vkCreateImageView(device->vk, &createInfo, nullptr, &imageView);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateImageView", result);
        imageView = VK_NULL_HANDLE;
    }
    // The result is returned as well as logged, and imageView is null on failure.
    return result;
}

void VulkanTexture::destroyImageView() {
    if (imageView != VK_NULL_HANDLE) {
        vkDestroyImageView(device->vk, imageView, nullptr);
        // Resetting to null means a second call does nothing.
        imageView = VK_NULL_HANDLE;
    }
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc &viewDesc) {
    auto view = std::make_unique<VulkanTextureView>(this, viewDesc);
    // As with buffer views, a failed Vulkan view is reported as nullptr.
    if (view->vk == VK_NULL_HANDLE) {
        return nullptr;
    }
    return view;
}

void VulkanTexture::setName(const std::string &) {}

VulkanTextureView::VulkanTextureView(VulkanTexture *texture, const RenderTextureViewDesc &desc)
    : texture(texture), desc(desc) {
    const RenderTextureDesc &textureDesc = texture->desc;
    VkImageSubresourceRange range = {};
    range.aspectMask = texture->imageSubresourceRange.aspectMask;
    range.baseMipLevel = desc.mipSlice;
    // Both counts are clamped to what the texture has past the start. With 10 mips, mipSlice 4 and
    // 100 mips requested, 6 remain; with mipSlice 12, the inner min gives 10 and the count becomes
    // 0.
    range.levelCount = std::min(textureDesc.mipLevels - std::min(desc.mipSlice, textureDesc.mipLevels), desc.mipLevels);
    range.baseArrayLayer = desc.arrayIndex;
    range.layerCount =
        std::min(textureDesc.arraySize - std::min(desc.arrayIndex, textureDesc.arraySize), desc.arraySize);

    VkImageViewCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    createInfo.image = texture->vk;
    // The view type uses the clamped layer count, not the requested one.
    createInfo.viewType = vulkanViewTypeOf(desc.dimension, range.layerCount);
    createInfo.format = vulkanFormatOf(desc.format);
    createInfo.components = {swizzleOf(desc.componentMapping.r), swizzleOf(desc.componentMapping.g),
                             swizzleOf(desc.componentMapping.b), swizzleOf(desc.componentMapping.a)};
    createInfo.subresourceRange = range;
    const VkResult result = vkCreateImageView(texture->device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateImageView", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanTextureView::~VulkanTextureView() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyImageView(texture->device->vk, vk, nullptr);
    }
}

VulkanSampler::VulkanSampler(VulkanDevice *device, const RenderSamplerDesc &desc) : device(device) {
    VkSamplerCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    createInfo.minFilter = filterOf(desc.minFilter);
    createInfo.magFilter = filterOf(desc.magFilter);
    createInfo.mipmapMode = desc.mipmapMode == RenderMipmapMode::LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                        : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    createInfo.addressModeU = addressModeOf(desc.addressU);
    createInfo.addressModeV = addressModeOf(desc.addressV);
    createInfo.addressModeW = addressModeOf(desc.addressW);
    createInfo.mipLodBias = desc.mipLODBias;
    createInfo.anisotropyEnable = desc.anisotropyEnabled;
    // The integer anisotropy limit is converted to float because the Vulkan field is a float.
    createInfo.maxAnisotropy = float(desc.maxAnisotropy);
    createInfo.compareEnable = desc.comparisonEnabled;
    createInfo.compareOp = vulkanCompareOf(desc.comparisonFunc);
    createInfo.minLod = desc.minLOD;
    createInfo.maxLod = desc.maxLOD;
    createInfo.borderColor = borderColorOf(desc.borderColor);
    // Coordinates are always normalized to the 0..1 range.
    createInfo.unnormalizedCoordinates = VK_FALSE;
    const VkResult result = vkCreateSampler(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateSampler", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanSampler::~VulkanSampler() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroySampler(device->vk, vk, nullptr);
    }
}

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice *device,
                                                         const RenderAccelerationStructureDesc &desc)
    : device(device), type(desc.type) {
    // The entry point itself is also checked, since the capability flag alone does not show
    // whether the extension function was loaded.
    if (!device->capabilities.raytracing || vkCreateAccelerationStructureKHR == nullptr) {
        std::fprintf(stderr, "Acceleration structures are not supported by this device.\n");
        return;
    }
    VkAccelerationStructureCreateInfoKHR createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR;
    // A null buffer reference gives VK_NULL_HANDLE; the offset and size are still taken from the
    // description.
    createInfo.buffer = desc.buffer.buffer != nullptr ? static_cast<const VulkanBuffer *>(desc.buffer.buffer)->vk
                                                      : VK_NULL_HANDLE;
    createInfo.offset = desc.buffer.offset;
    createInfo.size = desc.size;
    // Any type other than TOP_LEVEL becomes a bottom-level structure.
    createInfo.type = desc.type == RenderAccelerationStructureType::TOP_LEVEL
                          ? VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR
                          : VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    const VkResult result = vkCreateAccelerationStructureKHR(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateAccelerationStructureKHR", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    // Only a structure that was actually created is destroyed; failed or unsupported ones keep a
    // null handle.
    if (vk != VK_NULL_HANDLE) {
        vkDestroyAccelerationStructureKHR(device->vk, vk, nullptr);
    }
}

} // namespace velt
