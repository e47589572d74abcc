// The hooks through which the UI draws over the game's picture. The UI registers them
// before the renderer starts; a hook that is not registered is skipped.
#pragma once

#include <functional>

#include "velt/render_interface.h"

namespace Lumira {

struct UIRenderHooks {
    // At set-up, with the interface and device the UI renders with.
    std::function<void(velt::RenderInterface *, velt::RenderDevice *)> init;
    // On the present thread, into the swap-chain image's framebuffer, after the picture.
    std::function<void(velt::RenderCommandList *, velt::RenderFramebuffer *)> draw;
    // At teardown, before the device goes.
    std::function<void()> deinit;
};

} // namespace Lumira
