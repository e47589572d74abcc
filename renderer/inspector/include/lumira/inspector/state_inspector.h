// The renderer's developer windows over the game: "Game editor" (live configuration, the
// debugger of the last frame's draw calls and the device's facts) and the draw-call preset
// library, built in the inspector host's frames.
// F1 creates it through the factory that installStateInspector registers.
#pragma once

#include <memory>

#include "lumira/frame/application.h"
#include "lumira/frame/developer_inspector.h"
#include "lumira/inspector/debugger_inspector.h"
#include "lumira/inspector/inspector.h"
#include "lumira/inspector/preset_library_inspector.h"

namespace Lumira {

class StateInspector final : public DeveloperInspector {
public:
    explicit StateInspector(Application &application);

    void inspect() override;
    void workloadPublished(const Workload &workload) override;
    void draw(velt::RenderCommandList *commandList) override;
    bool handleSdlEvent(const SDL_Event &event) override;

    Application &application;
    Inspector host;
    PresetDrawCallInspector drawCallInspector;
    DebuggerInspector debugger;

private:
    void pickUnderMouse();
    void inspectConfiguration();
    void inspectRender();
};

// Registers the factory that makes F1 open these windows.
void installStateInspector();

} // namespace Lumira
