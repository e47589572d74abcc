// The renderer context that the OS emulation drives from its graphics thread, on top of
// the renderer application, and the mapping of the emulation's graphics settings into
// the renderer's user configuration.
#pragma once

#include <cstdint>
#include <memory>

#include "lumira/frame/application.h"
#include "lumira/frame/texture_packs.h"
#include "sorvane/renderer_context.hpp"

namespace tivraui::renderer {

// The highest MSAA level both sample-count masks allow: 0 none, 1 2x, 2 4x, 3 8x.
int32_t msaa_level_from_sample_counts(uint32_t sampleCounts);
// Maps the graphics settings into the renderer's user configuration.
void set_application_config(Lumira::UserConfiguration &config, const sorvane::renderer::GraphicsConfig &graphics);
Lumira::UserConfiguration::GraphicsAPI graphics_api_from_option(int32_t apiOption);
uint32_t to_runtime_graphics_api(Lumira::UserConfiguration::GraphicsAPI api);
// The scale of the rendered image over 240 lines.
float resolution_scale(const Lumira::UserConfiguration &config, uint32_t swapChainHeight);

// Device facts for the settings pages, written once by the first successful set-up.
int32_t get_max_msaa_level();
bool high_precision_framebuffer_enabled();

class LumiraContext final : public sorvane::renderer::RendererContext {
public:
    LumiraContext(uint8_t *rdram, sorvane::renderer::WindowHandle window, int32_t presentationMode,
                  bool developerMode, Lumira::UIRenderHooks uiHooks = {});
    ~LumiraContext() override;

    bool valid() override;
    bool update_config(const sorvane::renderer::GraphicsConfig &oldConfig,
                       const sorvane::renderer::GraphicsConfig &newConfig) override;
    void update_presentation_mode() override;
    void send_dl(const sorvane::SpTaskAction &task) override;
    void send_dummy_workload(uint32_t framebuffer) override;
    void update_screen() override;
    void shutdown() override;
    uint32_t get_display_framerate() override;
    float get_resolution_scale() override;

    // Null after a failed set-up; every slot then does nothing.
    Lumira::Application *application() { return app.get(); }
    // Applies the queued texture-pack actions; when there were any, loads the packs that are
    // on into the texture cache in their layer order (or unloads when none is), showing the
    // progress on the terminal and through texturePackProgress.
    void check_texture_pack_actions();
    Lumira::PackProgressCallback texturePackProgress;
    // Mod ids of the packs whose replacements the texture cache layers, lowest first.
    const std::vector<std::string> &texture_pack_layers() const { return texturePackLayers; }

private:
    std::unique_ptr<Lumira::Application> app;
    TexturePackSet texturePacks;
    std::vector<std::string> texturePackLayers;
};

std::unique_ptr<sorvane::renderer::RendererContext> create_render_context(uint8_t *rdram,
                                                                        sorvane::renderer::WindowHandle window,
                                                                        int32_t presentationMode, bool developerMode,
                                                                        Lumira::UIRenderHooks uiHooks = {});

} // namespace tivraui::renderer
