// The GPU image that stands in for one console framebuffer. It only grows; growing makes
// a new texture, cleared, and bumps textureGeneration. Draws go into drawFramebuffer (the
// colour image, or a multisampled one, with a depth image); `texture` holds the picture
// readers see, which resolve() brings up to date when multisampled. Has no lock: its users
// serialise through the shared resources' render mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lumira/frame/render_worker.h"
#include "velt/render_interface.h"

namespace Lumira {

enum class RenderTargetUsage : uint32_t { Color = 1, Depth = 2 };

class RenderTarget {
public:
    RenderTarget(uint32_t address, RenderTargetUsage usage, velt::RenderFormat colorFormat, uint32_t sampleCount = 1)
        : address(address), usage(usage), format(colorFormat), sampleCount(sampleCount) {}

    // Grows the target to hold width x height; true when it made a new texture. A texture
    // the device cannot create leaves the target empty.
    bool resize(RenderWorker *worker, uint32_t width, uint32_t height);
    // Clears the drawn colour to opaque black, leaving it ready for colour writes.
    void clearColor(RenderWorker *worker);
    // Clears the depth image to the far plane.
    void clearDepth(RenderWorker *worker);
    // Barriers that make the colour and depth images ready for drawing.
    void beginDrawing(velt::RenderCommandList &list);
    // Averages the multisampled image into `texture`; nothing with one sample.
    void resolve(velt::RenderCommandList &list);
    bool isEmpty() const { return texture == nullptr; }
    bool isMultisampled() const { return sampleCount > 1; }
    void releaseTextures();

    std::unique_ptr<velt::RenderTexture> texture;
    std::unique_ptr<velt::RenderTexture> multisampledTexture;
    std::unique_ptr<velt::RenderTexture> depthTexture;
    std::unique_ptr<velt::RenderFramebuffer> drawFramebuffer;
    uint32_t address;
    RenderTargetUsage usage;
    velt::RenderFormat format;
    uint32_t sampleCount;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t textureGeneration = 0;

private:
    bool setupColor(RenderWorker *worker, uint32_t width, uint32_t height);
};

// Identifies a console framebuffer: where and how the game draws it.
struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    RenderTargetUsage usage = RenderTargetUsage::Color;

    bool operator==(const RenderTargetKey &) const = default;
};

struct RenderTargetKeyHash {
    size_t operator()(const RenderTargetKey &key) const;
};

// One target per key, made on first use. Keys are compared whole: two keys whose digests
// collide still get targets of their own.
class RenderTargetManager {
public:
    explicit RenderTargetManager(velt::RenderFormat colorFormat = velt::RenderFormat::R8G8B8A8_UNORM,
                                 uint32_t sampleCount = 1)
        : colorFormat(colorFormat), sampleCount(sampleCount) {}

    RenderTarget &get(const RenderTargetKey &key);
    // The target of the key, or null when none was made.
    RenderTarget *find(const RenderTargetKey &key);
    void destroyAll() { targets.clear(); }

    velt::RenderFormat colorFormat;
    uint32_t sampleCount;

private:
    std::unordered_map<RenderTargetKey, std::unique_ptr<RenderTarget>, RenderTargetKeyHash> targets;
};

} // namespace Lumira
