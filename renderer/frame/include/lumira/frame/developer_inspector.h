// The developer inspector as the application sees it. The inspector lives in a library
// above this one, so the program registers a factory that F1 calls; the application owns
// the object and reaches it only under its inspector mutex.
#pragma once

#include <memory>

#include <SDL.h>

#include "lumira/workload/workload.h"
#include "velt/render_interface.h"

namespace Lumira {

class Application;

class DeveloperInspector {
public:
    virtual ~DeveloperInspector() = default;
    // One UI frame with the developer windows, on the thread that runs the renderer state.
    virtual void inspect() = 0;
    // Records the last finished UI frame into the swap-chain framebuffer, on top of the rest.
    virtual void draw(velt::RenderCommandList *commandList) = 0;
    // Sees each filled workload before the workload queue takes it, on the inspect thread.
    virtual void workloadPublished(const Workload &workload) = 0;
    // Feeds a window event to the UI; true when the UI took it.
    virtual bool handleSdlEvent(const SDL_Event &event) = 0;
};

using DeveloperInspectorFactory = std::unique_ptr<DeveloperInspector> (*)(Application &application);

// The factory F1 uses; null (the default) leaves F1 without an inspector to open.
void setDeveloperInspectorFactory(DeveloperInspectorFactory factory);
DeveloperInspectorFactory developerInspectorFactory();

// Raised while an inspector file dialog blocks the inspector's thread (which holds the
// inspector mutex): the window's event filters then leave the inspector and keys alone.
void setFileDialogOpen(bool open);
bool fileDialogOpen();

} // namespace Lumira
