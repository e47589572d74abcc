/*
 * Builds a one-subpass render pass and its framebuffer from color textures or views plus an
 * optional depth attachment, and destroys both on teardown. Attachment descriptions and image
 * views are gathered in parallel lists, colors first and depth last, so an attachment's index is
 * its position in both lists. Layouts are fixed at creation, so textures must already be in them
 * when the pass begins. The file also holds a timestamp query pool whose queryResults converts raw
 * ticks to nanoseconds.
 */
#include "velt/vulkan/vulkan_framebuffer.h"

#include <algorithm>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {
// Tag types only; each selects its own scratch vector from threadScratch, so the three lists never
// share storage.
struct FramebufferAttachmentsTag;
struct FramebufferViewsTag;
struct FramebufferReferencesTag;
}

VulkanFramebuffer::VulkanFramebuffer(VulkanDevice *device, const RenderFramebufferDesc &desc)
    : device(device), depthAttachmentReadOnly(desc.depthAttachmentReadOnly) {
    if (desc.colorAttachmentsCount == 0 && desc.depthAttachment == nullptr && desc.depthAttachmentView == nullptr) {
        // A framebuffer takes its size from its attachments; without any it has none.
        std::fprintf(stderr, "A framebuffer needs at least one attachment.\n");
        // On this early return the object gets no render pass or framebuffer; the same holds after
        // either create call fails below.
        return;
    }
    std::vector<VkAttachmentDescription> &attachments =
        threadScratch<VkAttachmentDescription, FramebufferAttachmentsTag>();
    std::vector<VkImageView> &views = threadScratch<VkImageView, FramebufferViewsTag>();
    std::vector<VkAttachmentReference> &colorReferences =
        threadScratch<VkAttachmentReference, FramebufferReferencesTag>();

    // Color attachment i gets reference index i, which relies on the scratch lists starting empty
    // so that positions line up.
    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        const VulkanTexture *texture = static_cast<const VulkanTexture *>(desc.colorAttachments[i]);
        VkImageView view = texture->imageView;
        RenderFormat format = texture->desc.format;
        // A view, when given, overrides the texture, image view and format, so the attachment
        // format follows the view.
        if (desc.colorAttachmentViews != nullptr && desc.colorAttachmentViews[i] != nullptr) {
            const auto *textureView = static_cast<const VulkanTextureView *>(desc.colorAttachmentViews[i]);
            texture = textureView->texture;
            view = textureView->vk;
            format = textureView->desc.format;
        }
        colorAttachments.push_back(texture);
        VkAttachmentDescription attachment = {};
        attachment.format = vulkanFormatOf(format);
        // The sample count is cast straight to a flag bit, which works because Vulkan's
        // sample-count bits equal their counts (1, 2, 4, 8).
        attachment.samples = VkSampleCountFlagBits(texture->desc.multisampling.sampleCount);
        // LOAD and STORE keep earlier contents, and both layouts are color-attachment, so no
        // transition happens inside the pass.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        views.push_back(view);
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }

    VkAttachmentReference depthReference = {};
    // Either a depth texture or a depth view enables depth; when both are set, the view wins.
    const bool hasDepth = desc.depthAttachment != nullptr || desc.depthAttachmentView != nullptr;
    if (hasDepth) {
        RenderTextureViewDesc viewDesc;
        VkImageView view = VK_NULL_HANDLE;
        if (desc.depthAttachmentView != nullptr) {
            const auto *textureView = static_cast<const VulkanTextureView *>(desc.depthAttachmentView);
            depthAttachment = textureView->texture;
            view = textureView->vk;
            viewDesc = textureView->desc;
        } else {
            depthAttachment = static_cast<const VulkanTexture *>(desc.depthAttachment);
            view = depthAttachment->imageView;
            viewDesc.format = depthAttachment->desc.format;
            viewDesc.dimension = viewDimensionOf(depthAttachment->desc.dimension);
        }
        if (viewDesc.format == RenderFormat::D32_FLOAT_S8_UINT) {
            // Depth-stencil attachments need both aspects in the view; the texture's own view
            // has only depth, for sampling.
            depthAttachmentView = std::make_unique<VulkanTextureView>(const_cast<VulkanTexture *>(depthAttachment),
                                                                      viewDesc);
            view = depthAttachmentView->vk;
        }
        const VkImageLayout layout = depthAttachmentReadOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                             : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // A read-only depth pass uses NONE load and store ops when the device supports them, so
        // the pass does not touch the attachment contents. Otherwise it falls back to LOAD and
        // STORE.
        const bool none = depthAttachmentReadOnly && device->loadStoreOpNoneSupported;
        VkAttachmentDescription attachment = {};
        attachment.format = vulkanFormatOf(viewDesc.format);
        attachment.samples = VkSampleCountFlagBits(depthAttachment->desc.multisampling.sampleCount);
        attachment.loadOp = none ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = none ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
        // Stencil reuses the depth ops, so the stencil part of D32_FLOAT_S8_UINT is treated the
        // same way.
        attachment.stencilLoadOp = attachment.loadOp;
        attachment.stencilStoreOp = attachment.storeOp;
        attachment.initialLayout = layout;
        attachment.finalLayout = layout;
        attachments.push_back(attachment);
        views.push_back(view);
        // Depth always sits after every color attachment, at index colorAttachmentsCount.
        depthReference = {desc.colorAttachmentsCount, layout};
    }

    // The framebuffer takes the first color attachment's size, falling back to the depth texture's
    // size.
    if (!colorAttachments.empty()) {
        width = colorAttachments[0]->desc.width;
        height = colorAttachments[0]->desc.height;
    } else if (depthAttachment != nullptr) {
        width = depthAttachment->desc.width;
        height = depthAttachment->desc.height;
    }

    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = uint32_t(colorReferences.size());
    subpass.pColorAttachments = colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    VkRenderPassCreateInfo passInfo = {};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    passInfo.attachmentCount = uint32_t(attachments.size());
    passInfo.pAttachments = attachments.data();
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    VkResult result = vkCreateRenderPass(device->vk, &passInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateRenderPass", result);
        renderPass = VK_NULL_HANDLE;
        return;
    }

    VkFramebufferCreateInfo framebufferInfo = {};
    framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    framebufferInfo.renderPass = renderPass;
    framebufferInfo.attachmentCount = uint32_t(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = width;
    framebufferInfo.height = height;
    framebufferInfo.layers = 1;
    result = vkCreateFramebuffer(device->vk, &framebufferInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateFramebuffer", result);
        vk = VK_NULL_HANDLE;
    }
}

// The framebuffer is destroyed before the render pass it was created against; either may be null
// after a failed construction.
VulkanFramebuffer::~VulkanFramebuffer() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyFramebuffer(device->vk, vk, nullptr);
    }
    if (renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device->vk, renderPass, nullptr);
    }
}

// Matches by pointer against underlying textures, so an attachment given through a view is found
// by its parent texture.
bool VulkanFramebuffer::contains(const VulkanTexture *texture) const {
    return texture == depthAttachment ||
           std::find(colorAttachments.begin(), colorAttachments.end(), texture) != colorAttachments.end();
}

// A timestamp pool. results is sized only after creation succeeds, so a failed pool has empty
// results and queryResults returns at once.
VulkanQueryPool::VulkanQueryPool(VulkanDevice *device, uint32_t queryCount) : device(device) {
    VkQueryPoolCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    createInfo.queryType = VK_QUERY_TYPE_TIMESTAMP;
    createInfo.queryCount = queryCount;
    const VkResult result = vkCreateQueryPool(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateQueryPool", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    results.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyQueryPool(device->vk, vk, nullptr);
    }
}

void VulkanQueryPool::queryResults() {
    if (results.empty()) {
        return;
    }
    thread_local std::vector<uint64_t> raw;
    raw.resize(results.size());
    // Reads every query from index 0 as 64-bit values at an 8-byte stride, with no wait flag. If a
    // timestamp is not yet available, the call returns VK_NOT_READY and results keeps its old
    // values.
    const VkResult result = vkGetQueryPoolResults(device->vk, vk, 0, uint32_t(raw.size()), raw.size() * 8,
                                                  raw.data(), 8, VK_QUERY_RESULT_64_BIT);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkGetQueryPoolResults", result);
        return;
    }
    // Converts in place using the device's timestampPeriod, then replaces results in one
    // assignment. raw is reused per thread so each call avoids a fresh allocation.
    vulkanTicksToNanoseconds(raw.data(), uint32_t(raw.size()), device->physicalDeviceProperties.limits.timestampPeriod);
    results = raw;
}

} // namespace velt
