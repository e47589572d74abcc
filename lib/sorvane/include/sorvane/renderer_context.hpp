// The renderer behind one abstract context that lives on the graphics thread, and the
// process-wide record of the user's graphics settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sorvane {
struct SpTaskAction;
}

namespace sorvane::renderer {

struct WindowHandle {
    void* window = nullptr;          // the native window (an SDL_Window* here)
    uint32_t thread_id = 0xFFFFFFFFu; // id of the thread that created it
};

enum class GraphicsApi : uint32_t { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

enum class SetupResult : uint32_t {
    Success = 0,
    DynamicLibrariesMissing = 1,
    GraphicsApiNotSupported = 2,
    GraphicsApiFailed = 3,
    GraphicsDeviceNotFound = 4,
};

class GraphicsConfig {
public:
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false; // "developer_mode"
    int32_t res_option = 0;      // "res_option"
    int32_t wm_option = 0;       // "wm_option"
    int32_t hr_option = 0;       // "hr_option"
    int32_t api_option = 0;      // "api_option"
    int32_t ar_option = 0;       // "ar_option"
    int32_t msaa_option = 0;     // "msaa_option"
    int32_t rr_option = 0;       // "rr_option"
    int32_t hpfb_option = 0;     // "hpfb_option"
    int32_t rr_manual_value = 0; // "rr_manual_value"
    int32_t ds_option = 0;       // "ds_option"

    bool operator==(const GraphicsConfig& other) const;
};

class RendererContext {
public:
    virtual ~RendererContext() = default;
    virtual bool valid() = 0;
    virtual uint32_t get_setup_result() const { return setup_result; }
    virtual uint32_t get_chosen_api() const { return chosen_api; }
    // True when a setting differed and was applied.
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    virtual void update_presentation_mode() = 0;
    // Runs the task's display lists before it returns.
    virtual void send_dl(const SpTaskAction& task) = 0;
    virtual void send_dummy_workload(uint32_t framebuffer) = 0;
    // Presents the frame described by the published VI registers.
    virtual void update_screen() = 0;
    virtual void shutdown() = 0;
    virtual uint32_t get_display_framerate() = 0;
    virtual float get_resolution_scale() = 0;

protected:
    uint32_t setup_result = 0;
    uint32_t chosen_api = 0;
};

struct RendererCallbacks {
    std::unique_ptr<RendererContext> (*create_render_context)(uint8_t* rdram, WindowHandle window,
                                                              bool developer_mode) = nullptr;
    std::string (*get_graphics_api_name)(uint32_t api) = nullptr;
};

void set_callbacks(const RendererCallbacks& callbacks);

// Ends the program when the host registered no factory.
std::unique_ptr<RendererContext> create_render_context(uint8_t* rdram, WindowHandle window, bool developer_mode);
std::string get_graphics_api_name(uint32_t api);

GraphicsConfig get_graphics_config();
// Stores the settings and asks the graphics thread to apply them.
void set_graphics_config(const GraphicsConfig& config);

} // namespace sorvane::renderer
