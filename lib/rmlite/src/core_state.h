/*
 * Holds the engine's process-wide state in one CoreState record reached through core(). The record
 * keeps the installed interfaces, the owned contexts, the registered plugins with their
 * event-class masks, the font engine, a texture cache and the element instancers.
 */
#pragma once
// Process-wide state of the engine.

#include <map>
#include "rmlite/Types.h"

namespace Rml {

class SystemInterface;
class RenderInterface;
class Context;
class Plugin;
class FontEngine;
class ElementInstancer;
class EventListenerInstancer;

struct LoadedTexture {
    TextureHandle handle = 0;
    Vector2i dimensions;
};

struct CoreState {
    SystemInterface* system_interface = nullptr;
    RenderInterface* render_interface = nullptr;
    bool initialised = false;
    Vector<UniquePtr<Context>> contexts;
    Vector<std::pair<Plugin*, int>> plugins;
    UniquePtr<FontEngine> font_engine;
    // Textures are cached per render interface and source path, so one path loaded through two
    // interfaces makes two entries.
    std::map<std::pair<RenderInterface*, String>, LoadedTexture> textures;
    UnorderedMap<String, ElementInstancer*> instancers;
    EventListenerInstancer* event_listener_instancer = nullptr;
};

CoreState& core();
SystemInterface* system_interface();

// Loads (once) the texture for an already joined source path.
LoadedTexture load_texture(RenderInterface* render_interface, const String& source);

// Calls f for each plugin whose class mask shares a bit with event_class, in the order the plugins
// vector holds them. For example, a plugin with mask EVT_BASIC|EVT_ELEMENT is called for a query
// on either class.
template <typename F> void for_each_plugin(int event_class, F&& f)
{
    for (auto& [plugin, classes] : core().plugins)
        if (classes & event_class)
            f(plugin);
}

} // namespace Rml
