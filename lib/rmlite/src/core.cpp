/*
 * Keeps the engine's process-wide state in one CoreState, made on the first call to core(): the
 * system and render interfaces, the owned contexts, registered plugins, a texture cache and the
 * font engine. Initialise must run before CreateContext will succeed; it creates the font engine
 * and calls OnInitialise on plugins. Shutdown removes every context, calls OnShutdown, forgets
 * plugins and releases textures and the font engine. Contexts are owned here and found by name or
 * index. Textures are cached per render interface and source, and releasing any of them marks
 * every document's layout dirty.
 */
#include "rmlite/Core.h"

#include <algorithm>

#include "core_state.h"
#include "font_engine.h"

namespace Rml {

CoreState& core()
{
    static CoreState state;
    return state;
}

// Falls back to a default SystemInterface when none was set, so callers such as now() always get
// an object. GetSystemInterface still returns null in that case.
SystemInterface* system_interface()
{
    static SystemInterface default_interface;
    return core().system_interface ? core().system_interface : &default_interface;
}

void SetSystemInterface(SystemInterface* system_interface) { core().system_interface = system_interface; }
SystemInterface* GetSystemInterface() { return core().system_interface; }
void SetRenderInterface(RenderInterface* render_interface) { core().render_interface = render_interface; }
RenderInterface* GetRenderInterface() { return core().render_interface; }

bool Initialise()
{
    // Repeated calls do nothing and still report success.
    if (core().initialised)
        return true;
    font_engine();
    core().initialised = true;
    for_each_plugin(Plugin::EVT_BASIC, [](Plugin* p) { p->OnInitialise(); });
    return true;
}

void Shutdown()
{
    if (!core().initialised)
        return;
    // Contexts are removed from the back, by name, until none are left; each removal notifies
    // plugins before that context is destroyed.
    while (!core().contexts.empty())
        RemoveContext(core().contexts.back()->GetName());
    for_each_plugin(Plugin::EVT_BASIC, [](Plugin* p) { p->OnShutdown(); });
    core().plugins.clear();
    ReleaseTextures();
    core().font_engine.reset();
    core().initialised = false;
}

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface)
{
    if (!core().initialised) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s': the engine is not initialised.", name.c_str());
        return nullptr;
    }
    // Names must be unique; a duplicate name is refused with a warning.
    if (GetContext(name)) {
        Log::Message(Log::LT_WARNING, "A context named '%s' already exists.", name.c_str());
        return nullptr;
    }
    // A render interface passed here is used in place of the global one.
    RenderInterface* ri = render_interface ? render_interface : core().render_interface;
    if (!ri) {
        Log::Message(Log::LT_ERROR, "Cannot create context '%s' without a render interface.", name.c_str());
        return nullptr;
    }
    auto context = std::make_unique<Context>(name, ri);
    context->SetDimensions(dimensions);
    Context* raw = context.get();
    core().contexts.push_back(std::move(context));
    for_each_plugin(Plugin::EVT_BASIC, [raw](Plugin* p) { p->OnContextCreate(raw); });
    return raw;
}

bool RemoveContext(const String& name)
{
    auto& list = core().contexts;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->GetName() == name; });
    if (it == list.end())
        return false;
    Context* raw = it->get();
    for_each_plugin(Plugin::EVT_BASIC, [raw](Plugin* p) { p->OnContextDestroy(raw); });
    // The context leaves the list before it is destroyed, so GetContext no longer finds it while
    // it is being torn down.
    UniquePtr<Context> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
    return true;
}

Context* GetContext(const String& name)
{
    for (const auto& c : core().contexts)
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

Context* GetContext(int index)
{
    return index >= 0 && size_t(index) < core().contexts.size() ? core().contexts[size_t(index)].get() : nullptr;
}

int GetNumContexts() { return int(core().contexts.size()); }

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight, int face_index)
{
    return font_engine().LoadFontFace(file_path, fallback_face, weight, face_index);
}

LoadedTexture load_texture(RenderInterface* render_interface, const String& source)
{
    // A null interface or an empty source gives an empty texture without touching the cache.
    if (!render_interface || source.empty())
        return {};
    // The key pairs the render interface with the source, so each interface keeps its own entry
    // for the same source.
    auto key = std::make_pair(render_interface, source);
    auto it = core().textures.find(key);
    if (it != core().textures.end())
        return it->second;
    LoadedTexture t;
    t.handle = render_interface->LoadTexture(t.dimensions, source);
    if (!t.handle) {
        // Remembered as missing, so that it is reported once and not asked for at every layout.
        Log::Message(Log::LT_WARNING, "Failed to load texture '%s'.", source.c_str());
        t = {};
    }
    core().textures[key] = t;
    return t;
}

namespace {

// Documents lay out and draw again, loading their textures anew.
void dirty_all_documents()
{
    for (const auto& context : core().contexts)
        for (int i = 0; i < context->GetNumDocuments(); ++i)
            context->GetDocument(i)->DirtyLayout();
}

// Erases every matching cache entry, including remembered failures so that they are tried again,
// and releases each entry that has a handle. Returns whether any handle was released. Documents
// are dirtied even when nothing matched.
template <typename Match> bool release_textures(Match&& match)
{
    bool found = false;
    for (auto it = core().textures.begin(); it != core().textures.end();) {
        if (match(it->first)) {
            if (it->second.handle) {
                it->first.first->ReleaseTexture(it->second.handle);
                found = true;
            }
            it = core().textures.erase(it);
        } else {
            ++it;
        }
    }
    dirty_all_documents();
    return found;
}

} // namespace

bool ReleaseTexture(const String& source, RenderInterface* render_interface)
{
    return release_textures([&](const auto& key) {
        // A null render_interface matches the source under every interface.
        return key.second == source && (!render_interface || key.first == render_interface);
    });
}

void ReleaseTextures(RenderInterface* render_interface)
{
    release_textures([&](const auto& key) { return !render_interface || key.first == render_interface; });
    // The font engine's textures are released as well, when the engine exists.
    if (core().font_engine)
        core().font_engine->ReleaseTextures();
}

void RegisterPlugin(Plugin* plugin)
{
    if (!plugin)
        return;
    // The event classes are read once, at registration. A plugin registered after Initialise gets
    // OnInitialise at once if it takes basic events.
    core().plugins.emplace_back(plugin, plugin->GetEventClasses());
    if (core().initialised && (plugin->GetEventClasses() & Plugin::EVT_BASIC))
        plugin->OnInitialise();
}

void UnregisterPlugin(Plugin* plugin)
{
    auto& list = core().plugins;
    // Removes every entry for this plugin without calling OnShutdown on it.
    list.erase(std::remove_if(list.begin(), list.end(), [plugin](const auto& p) { return p.first == plugin; }), list.end());
}

} // namespace Rml
