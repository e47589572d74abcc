/*
 * Runs one ImGui frame per inspect call through a host bound to the application's device, swap
 * chain, graphics API and SDL window. A frame handles a right-click pick on the game picture and
 * the debugger's call-index popup. It draws a tabbed Game editor window for user configuration,
 * the debugger and device facts, plus a second window that edits draw call presets while holding
 * their mutex. installStateInspector registers the factory that builds it, and draw and
 * handleSdlEvent hand rendering and input to the host.
 */
#include "lumira/inspector/state_inspector.h"

#include <imgui.h>

namespace Lumira {

namespace {

// Each list is indexed by its enum's underlying value, so its order must follow the enum's order.
constexpr const char *ResolutionNames[] = {"Original", "Window Integer Scale", "Manual"};
constexpr const char *FilteringNames[] = {"Nearest", "Linear", "Pixel Scaling"};
constexpr const char *AspectNames[] = {"Original", "Expand", "Manual"};
constexpr const char *Upscale2DNames[] = {"Original", "Scaled Only", "All"};
constexpr const char *RefreshRateNames[] = {"Original", "Display", "Manual"};

// Converts through int for ImGui::Combo and writes back only when the user picks an entry; returns
// whether it did.
template <typename Enum, size_t N>
bool enumCombo(const char *label, Enum &value, const char *const (&names)[N]) {
    int index = int(value);
    if (!ImGui::Combo(label, &index, names, int(N))) {
        return false;
    }
    value = Enum(index);
    return true;
}

std::unique_ptr<DeveloperInspector> makeStateInspector(Application &application) {
    return std::make_unique<StateInspector>(application);
}

} // namespace

// The host gets a null window when there is no application window, and the ImGui ini file is set
// only when user paths exist.
StateInspector::StateInspector(Application &application)
    : application(application), host(application.device.get(), application.swapChain.get(),
                                     int32_t(application.chosenAPI),
                                     application.appWindow != nullptr ? application.appWindow->sdlWindow : nullptr) {
    if (!application.userPaths.isEmpty()) {
        host.setIniFilename(application.userPaths.imguiPath);
    }
}

void StateInspector::inspect() {
    // newFrame opens the frame, so every ImGui call in this method comes after it and before
    // endFrame.
    host.newFrame();
    application.inspectorJustOpened = false;
    pickUnderMouse();
    // True when the popup wants the Debugger tab shown; the SetSelected flag below switches to
    // that tab.
    const bool focusDebugger = debugger.inspectCallIndicesPopup(application.drawPresets);
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 140), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Game editor")) {
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                inspectConfiguration();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Debugger", nullptr, focusDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
                debugger.inspect(drawCallInspector);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                inspectRender();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(8, 156), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 76), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(drawCallInspector.windowName)) {
        // Held while the draw call window reads and edits drawCalls, and released at the end of
        // this block.
        std::lock_guard lock(application.drawPresets.mutex);
        drawCallInspector.inspect(application.drawPresets.drawCalls);
    }
    ImGui::End();
    host.endFrame();
}

// Acts only on a right click that ImGui itself doesn't want, and only when both sizes are
// positive, which keeps the scaling from dividing by zero. Example: the mouse at (640, 360) on a
// 1280x720 display with a 320x240 picture picks (160, 120).
void StateInspector::pickUnderMouse() {
    const ImGuiIO &io = ImGui::GetIO();
    const VI::Size shown = application.core.decodeVI().outputSize();
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Right) || io.WantCaptureMouse || io.DisplaySize.x <= 0.0f ||
        io.DisplaySize.y <= 0.0f || shown.width <= 0 || shown.height <= 0) {
        return;
    }
    // The window shows the VI's picture stretched over it.
    debugger.pickDrawCalls(io.MousePos.x * float(shown.width) / io.DisplaySize.x,
                           io.MousePos.y * float(shown.height) / io.DisplaySize.y);
}

void StateInspector::workloadPublished(const Workload &workload) {
    debugger.capture(workload);
}

// Changes to the resolution, downsample multiplier or aspect ratio also set targetsChanged, which
// is passed to updateUserConfig. Any change is first passed through validate.
void StateInspector::inspectConfiguration() {
    UserConfiguration &config = application.userConfig;
    bool changed = false;
    bool targetsChanged = false;
    ImGui::Separator();
    ImGui::Text("User Configuration (persistent)");
    ImGui::Separator();
    targetsChanged |= enumCombo("Resolution Mode", config.resolution, ResolutionNames);
    if (config.resolution == UserConfiguration::Resolution::Manual) {
        targetsChanged |= ImGui::InputDouble("Resolution Multiplier", &config.resolutionMultiplier, 0.0, 0.0, "%.6f");
    }
    targetsChanged |= ImGui::InputInt("Downsample Multiplier", &config.downsampleMultiplier, 1, 100);
    changed |= enumCombo("Filtering", config.filtering, FilteringNames);
    targetsChanged |= enumCombo("Aspect Ratio Mode", config.aspectRatio, AspectNames);
    if (config.aspectRatio == UserConfiguration::AspectRatio::Manual) {
        targetsChanged |= ImGui::InputDouble("Aspect Ratio", &config.aspectTarget, 0.0, 0.0, "%.6f");
    }
    changed |= enumCombo("Upscale 2D Mode", config.upscale2D, Upscale2DNames);
    changed |= enumCombo("Refresh Rate Mode", config.refreshRate, RefreshRateNames);
    if (config.refreshRate == UserConfiguration::RefreshRate::Manual) {
        changed |= ImGui::InputInt("Refresh Rate Target", &config.refreshRateTarget, 1, 100);
    }
    changed |= ImGui::Checkbox("Three-Point Filtering", &config.threePointFiltering);
    changed |= ImGui::Checkbox("High Performance State", &config.idleWorkActive);
    if (changed || targetsChanged) {
        config.validate();
        application.updateUserConfig(targetsChanged);
    }
}

// Capability flags are printed as integers.
void StateInspector::inspectRender() {
    const velt::RenderDevice &device = *application.device;
    switch (application.chosenAPI) {
    case UserConfiguration::GraphicsAPI::D3D12: ImGui::Text("Graphics API: D3D12"); break;
    case UserConfiguration::GraphicsAPI::Vulkan: ImGui::Text("Graphics API: Vulkan"); break;
    case UserConfiguration::GraphicsAPI::Metal: ImGui::Text("Graphics API: Metal"); break;
    default: ImGui::Text("Graphics API: Unknown"); break;
    }
    const velt::RenderDeviceDescription &description = device.getDescription();
    ImGui::Text("Vendor ID: 0x%08x", description.vendor);
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
    const velt::RenderDeviceCapabilities &capabilities = device.getCapabilities();
    ImGui::Text("Raytracing: %d", capabilities.raytracing);
    ImGui::Text("Raytracing State Update: %d", capabilities.raytracingStateUpdate);
    ImGui::Text("Sample Locations: %d", capabilities.sampleLocations);
    ImGui::Text("Descriptor Indexing: %d", capabilities.descriptorIndexing);
    ImGui::Text("Scalar Block Layout: %d", capabilities.scalarBlockLayout);
    ImGui::Text("Sampler Mirror Clamp To Edge: %d", capabilities.mirrorClampToEdge);
    ImGui::Text("Present Wait: %d", capabilities.presentWait);
    ImGui::Text("Display Timing: %d", capabilities.displayTiming);
}

void StateInspector::draw(velt::RenderCommandList *commandList) {
    host.draw(commandList);
}

bool StateInspector::handleSdlEvent(const SDL_Event &event) {
    return host.handleSdlEvent(event);
}

// Registers makeStateInspector as the factory for the developer inspector.
void installStateInspector() {
    setDeveloperInspectorFactory(makeStateInspector);
}

} // namespace Lumira
