// The UI library's render interface on the render hardware interface: one pass per presented frame,
// drawn into a multisampled target of its own and composited over the caller's framebuffer, or
// straight into that framebuffer where the device has no multisampling. Images reach it as bytes from
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Rml {
class RenderInterface;
}

namespace velt {
struct RenderInterface;
struct RenderDevice;
struct RenderCommandList;
struct RenderFramebuffer;
} // namespace velt

namespace tivraui {

class RmlRenderInterface_Lumira_impl;

class RmlRenderInterface_Lumira {
public:
    RmlRenderInterface_Lumira();
    ~RmlRenderInterface_Lumira();
    // Builds a new implementation on the device, replacing any earlier one. False when the device
    // could not make the objects the UI draws with; the UI then draws nothing.
    // The UI takes the most samples the device offers for its format, up to max_samples.
    bool init(velt::RenderInterface* render_interface, velt::RenderDevice* device, uint32_t max_samples = 8);
    // 1 when the UI draws straight into the caller's framebuffer.
    uint32_t get_sample_count() const;
    Rml::RenderInterface* get_rml_interface();
    void start(velt::RenderCommandList* list, uint32_t width, uint32_t height);
    void end(velt::RenderCommandList* list, velt::RenderFramebuffer* framebuffer);
    void reset();
    // Any thread, after init. A later image under a name already queued or loaded replaces it.
    void queue_image_from_bytes_file(const std::string& name, const std::vector<uint8_t>& bytes);
    void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height);

private:
    std::unique_ptr<RmlRenderInterface_Lumira_impl> impl;
};

// Bytes of padding that bring a row of row_size bytes to a multiple of 256.
uint32_t align_row_pitch(uint32_t row_size, uint32_t& padding);

} // namespace tivraui
