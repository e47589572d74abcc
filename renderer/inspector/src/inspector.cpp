/*
 * Wraps one Dear ImGui context that draws over the game. The constructor creates the context and,
 * when a window is given, the SDL input back end. For the Vulkan API it also sets up the renderer
 * back end with its own render pass, descriptor pool and font upload. A frame is built between
 * newFrame and endFrame, which hold frameMutex for that whole span. draw records the finished
 * frame into a command list under the same mutex, so it never reads a half-built frame.
 * handleSdlEvent feeds input in and reports whether the UI wants to keep it.
 */
#include "lumira/inspector/inspector.h"

#include <cstdio>
#include <string>

// The renderer's Vulkan headers come first: they include Vulkan without prototypes, as
// the UI's back end is built.
#include "lumira/frame/render_worker.h"
#include "velt/vulkan/vulkan_command_list.h"
#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_swap_chain.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_vulkan.h>

namespace Lumira {

namespace {

// The constructor compares graphicsAPI against this value to choose the Vulkan back end.
constexpr int32_t VulkanAPI = 1;

// The library keeps only a pointer to the ini file name, so the string outlives every context.
std::string &iniFilename() {
    static std::string name;
    return name;
}

// Failures are reported on stderr and execution carries on. The back end also sends its own
// results here through CheckVkResultFn.
void checkVulkanResult(VkResult result) {
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "ImGui Vulkan Backend failed with error code 0x%X.\n", unsigned(result));
    }
}

// userData is the address of VulkanBackend::instance, so instance must be set before the functions
// are loaded.
PFN_vkVoidFunction loadVulkanFunction(const char *name, void *userData) {
    return vkGetInstanceProcAddr(*static_cast<VkInstance *>(userData), name);
}

} // namespace

// The Vulkan objects the renderer back end draws with: its render pass (compatible with the
// swap chain's framebuffers) and descriptor pool, and a worker for the font upload.
struct Inspector::VulkanBackend {
    VkDevice device = VK_NULL_HANDLE;
    VkInstance instance = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    bool initialised = false;

    // Tear-down runs in reverse order of setUp and covers only the steps that were reached, so a
    // setUp that fails partway is still undone.
    ~VulkanBackend() {
        if (initialised) {
            ImGui_ImplVulkan_Shutdown();
        }
        if (descriptorPool != VK_NULL_HANDLE) {
            vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        }
        if (renderPass != VK_NULL_HANDLE) {
            vkDestroyRenderPass(device, renderPass, nullptr);
        }
    }

    bool setUp(velt::RenderDevice *renderDevice, velt::RenderSwapChain *renderSwapChain) {
        auto *vulkanDevice = static_cast<velt::VulkanDevice *>(renderDevice);
        auto *vulkanSwapChain = static_cast<velt::VulkanSwapChain *>(renderSwapChain);
        device = vulkanDevice->vk;
        instance = vulkanDevice->renderInterface->instance;
        // This must succeed before any other back-end call is made; on failure nothing has been
        // created yet.
        if (!ImGui_ImplVulkan_LoadFunctions(loadVulkanFunction, &instance)) {
            return false;
        }
        const VkFormat format = vulkanSwapChain->pickedSurfaceFormat.format;
        // The render pass has one colour attachment in the swap chain's format, no depth and one
        // sample, matching MSAASamples below.
        renderPass = velt::createCompatibleRenderPass(vulkanDevice, &format, 1, VK_FORMAT_UNDEFINED, VK_SAMPLE_COUNT_1_BIT);
        if (renderPass == VK_NULL_HANDLE) {
            return false;
        }
        // The pool has room for eight image-sampler sets, and the free flag lets sets be released
        // one at a time.
        const VkDescriptorPoolSize poolSize = {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 8};
        VkDescriptorPoolCreateInfo poolInfo = {};
        poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        poolInfo.maxSets = 8;
        poolInfo.poolSizeCount = 1;
        poolInfo.pPoolSizes = &poolSize;
        const VkResult result = vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool);
        if (result != VK_SUCCESS) {
            checkVulkanResult(result);
            return false;
        }

        velt::VulkanCommandQueue *queue = vulkanSwapChain->commandQueue;
        ImGui_ImplVulkan_InitInfo info = {};
        info.Instance = instance;
        info.PhysicalDevice = vulkanDevice->physicalDevice;
        info.Device = device;
        info.QueueFamily = queue->familyIndex;
        info.Queue = queue->queue->vk;
        info.DescriptorPool = descriptorPool;
        info.MinImageCount = 2;
        info.ImageCount = 2;
        info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
        info.CheckVkResultFn = checkVulkanResult;
        if (!ImGui_ImplVulkan_Init(&info, renderPass)) {
            return false;
        }
        // From this point the destructor must call the back end's shutdown.
        initialised = true;

        // The font atlas goes up once, through a worker of its own so that no other
        // thread's command list is borrowed.
        RenderWorker worker(renderDevice, "Inspector Fonts", velt::RenderCommandListType::DIRECT);
        worker.commandList->begin();
        ImGui_ImplVulkan_CreateFontsTexture(static_cast<velt::VulkanCommandList *>(worker.commandList.get())->vk);
        worker.commandList->end();
        worker.execute();
        // Waiting before destroying the upload objects keeps the font's staging buffer alive until
        // the GPU has read it.
        worker.wait();
        ImGui_ImplVulkan_DestroyFontUploadObjects();
        return true;
    }
};

Inspector::Inspector(velt::RenderDevice *device, velt::RenderSwapChain *swapChain, int32_t graphicsAPI,
                     SDL_Window *sdlWindow)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(sdlWindow) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    // Without a window there is no input back end, and newFrame sets the display size from the
    // swap chain instead.
    if (sdlWindow != nullptr) {
        ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    }
    if (graphicsAPI == VulkanAPI) {
        vulkan = std::make_unique<VulkanBackend>();
        // If setup fails, the UI still builds frames but draw returns without rendering.
        if (!vulkan->setUp(device, swapChain)) {
            std::fprintf(stderr, "Unable to set up the inspector's Vulkan back end.\n");
            vulkan.reset();
        }
    }
}

Inspector::~Inspector() {
    shutdown();
}

void Inspector::shutdown() {
    // The renderer back end is released before the SDL back end and the context it belongs to.
    vulkan.reset();
    if (sdlWindow != nullptr) {
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext();
}

void Inspector::setIniFilename(const std::filesystem::path &path) {
    iniFilename() = path.string();
    // Reassigning the string can move its buffer, so the pointer handed to ImGui is refreshed
    // right after.
    ImGui::GetIO().IniFilename = iniFilename().c_str();
}

void Inspector::newFrame() {
    // The lock is released only in endFrame, so each newFrame must be followed by endFrame on the
    // same thread before draw can proceed.
    frameMutex.lock();
    if (sdlWindow != nullptr) {
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO &io = ImGui::GetIO();
        // When the SDL back end has no valid mouse position, the last one seen in handleSdlEvent
        // is used. A negative eventMouseX counts as no position seen yet.
        if (!ImGui::IsMousePosValid(&io.MousePos) && eventMouseX >= 0.0f) {
            io.MousePos = ImVec2(eventMouseX, eventMouseY);
        }
    } else {
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(swapChain->getWidth()), float(swapChain->getHeight()));
    }
    if (vulkan != nullptr) {
        ImGui_ImplVulkan_NewFrame();
    }
    ImGui::NewFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    // This marks that a complete frame exists; draw does nothing until the first endFrame.
    frameEnded = true;
    frameMutex.unlock();
}

void Inspector::draw(velt::RenderCommandList *commandList) {
    // Taking frameMutex makes draw wait while a frame is being built.
    std::lock_guard lock(frameMutex);
    ImDrawData *drawData = ImGui::GetDrawData();
    if (!frameEnded || drawData == nullptr || vulkan == nullptr) {
        return;
    }
    auto *vulkanList = static_cast<velt::VulkanCommandList *>(commandList);
    vulkanList->openRenderPass();
    ImGui_ImplVulkan_RenderDrawData(drawData, vulkanList->vk);
}

bool Inspector::handleSdlEvent(const SDL_Event &event) {
    // The mouse position is tracked before the checks below, so newFrame has it even when the SDL
    // back end does not process the event.
    if (event.type == SDL_MOUSEMOTION) {
        eventMouseX = float(event.motion.x);
        eventMouseY = float(event.motion.y);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        eventMouseX = float(event.button.x);
        eventMouseY = float(event.button.y);
    }
    // The function returns true only when ImGui processed the event and wants that kind of input,
    // telling the caller the UI has claimed it.
    if (sdlWindow == nullptr || !ImGui_ImplSDL2_ProcessEvent(&event)) {
        return false;
    }
    const ImGuiIO &io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return io.WantCaptureKeyboard;
    default: return false;
    }
}

} // namespace Lumira
