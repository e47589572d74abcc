/*
 * Keeps the renderer callbacks and the current graphics configuration, and routes render-context
 * creation and API naming through those callbacks. The callbacks are copied in once by
 * set_callbacks and only read afterwards, while the configuration is shared between threads and
 * guarded by its own mutex. A render context can only come from the registered callback, so a
 * missing one reports the error and exits with code 1. API names fall back to a fixed table when
 * no callback names them. Storing a new configuration posts an UpdateConfigAction.
 */
#include "sorvane/renderer_context.hpp"

#include "sorvane/error.hpp"
#include "sorvane/events.hpp"

#include <mutex>

namespace sorvane::renderer {

namespace {

// Written once by the pre-initialisation.
RendererCallbacks renderer_callbacks;

std::mutex graphics_config_mutex;
GraphicsConfig graphics_config;

} // namespace

// All eleven fields are compared one by one; a field left out of this list would not count toward
// equality.
bool GraphicsConfig::operator==(const GraphicsConfig& other) const {
    return developer_mode == other.developer_mode && res_option == other.res_option &&
           wm_option == other.wm_option && hr_option == other.hr_option && api_option == other.api_option &&
           ar_option == other.ar_option && msaa_option == other.msaa_option && rr_option == other.rr_option &&
           hpfb_option == other.hpfb_option && rr_manual_value == other.rr_manual_value &&
           ds_option == other.ds_option;
}

void set_callbacks(const RendererCallbacks& callbacks) {
    renderer_callbacks = callbacks;
}

std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, WindowHandle window, bool developer_mode) {
    if (renderer_callbacks.create_render_context == nullptr) {
        report_error("[Error] The mandatory render callback `create_render_context` was not registered");
        fatal_exit(__FILE__, __LINE__, "create_render_context", 1);
    }
    return renderer_callbacks.create_render_context(rdram, window, developer_mode);
}

std::string get_graphics_api_name(uint32_t api) {
    if (renderer_callbacks.get_graphics_api_name != nullptr) {
        return renderer_callbacks.get_graphics_api_name(api);
    }
    // Any value outside the four listed enumerators, such as a number above the last one, gets the
    // unknown-API string.
    switch (static_cast<GraphicsApi>(api)) {
    case GraphicsApi::Auto: return "Auto";
    case GraphicsApi::D3D12: return "D3D12";
    case GraphicsApi::Vulkan: return "Vulkan";
    case GraphicsApi::Metal: return "Metal";
    default: return "[Unknown graphics API]";
    }
}

// Returns a copy taken under the lock, so a caller never sees a configuration that
// set_graphics_config has only half written.
GraphicsConfig get_graphics_config() {
    std::lock_guard lock(graphics_config_mutex);
    return graphics_config;
}

void set_graphics_config(const GraphicsConfig& config) {
    {
        std::lock_guard lock(graphics_config_mutex);
        graphics_config = config;
    }
    // The action is posted after the lock scope has ended, so the mutex is not held while
    // post_gfx_action runs.
    post_gfx_action(UpdateConfigAction{});
}

} // namespace sorvane::renderer
