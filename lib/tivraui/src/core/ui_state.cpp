/*
 * Runs the UI on the render thread. SDL events may be queued from any thread into a lock-free
 * queue; draw_hook drains them each frame, sends them to the library context when a shown context
 * captures input or mouse, then runs each shown context's updates and renders. A recursive mutex
 * guards UIState, which init_hook creates and deinit_hook destroys; the public functions check it
 * and return a default or throw when the UI is not running. It tracks mouse mode against keyboard
 * or controller mode, moving or clearing focus when the mode changes, and turns d-pad and
 * left-stick pushes into arrow and Return keys with auto-repeat.
 */
#include "tivraui/ui_state.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "rmlite/Context.h"
#include "rmlite/Core.h"
#include "rmlite/Debugger.h"
#include "rmlite/ElementDocument.h"
#include "tivraui/color_parser.h"
#include "tivraui/document.h"
#include "tivraui/menus/menus.h"
#include "tivraui/program_config.h"
#include "tivraui/prompt.h"
#include "tivraui/render_interface.h"
#include "tivraui/system_interface_sdl.h"
#include "tivraui/ui_library.h"

namespace tivraui {

namespace {

using Clock = std::chrono::steady_clock;
// A held key repeats first after 500 ms, then every 50 ms.
constexpr auto kFirstRepeat = std::chrono::milliseconds(500);
constexpr auto kNextRepeat = std::chrono::milliseconds(50);
// Measured in motion-event coordinates from the last recorded mouse position.
constexpr float kMouseModeDistance = 100.f;

// The document is stored at show time so hide_all_contexts can hide it straight away.
struct Shown {
    ContextId id;
    Rml::ElementDocument* document;
};

// mode_changed holds only for the frame that set it; stick_held has one entry per left-stick axis,
// indexed by the SDL axis value 0 or 1.
struct UIState {
    bool mode_changed = false;
    std::vector<Shown> shown;
    bool input_seen = false;
    bool mouse_active = false;
    bool controller_mode = false;
    bool stick_held[2] = {};
    int32_t last_mouse_x = 0, last_mouse_y = 0;
    std::unique_ptr<SystemInterface_SDL> system_interface;
    RmlRenderInterface_Lumira render_interface;
    Rml::Context* context = nullptr;
};

// Recursive because locked functions call other locking ones, such as draw_hook reaching
// is_context_capturing_input.
std::recursive_mutex g_ui_mutex;
std::unique_ptr<UIState> g_state;
SDL_Window* g_window = nullptr;
// Starts with room for 1024 events and may be filled from any thread without the UI mutex.
moodycamel::ConcurrentQueue<SDL_Event> g_events{1024};
std::atomic<bool> g_mouse_active = false;
// Read only by init_hook, so a change takes effect at the next start.
std::atomic<uint32_t> g_max_samples = 8;
// Zero means no key is repeating.
SDL_Keycode g_repeat_key = 0;
Clock::time_point g_next_repeat;
// Zero forces the first frame to set the context's size.
uint32_t g_applied_width = 0, g_applied_height = 0;

// Takes a ContextId member predicate so the capture checks share one loop.
bool any_shown(bool (ContextId::*flag)() const)
{
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return false;
    for (const Shown& s : g_state->shown)
        if ((s.id.*flag)())
            return true;
    return false;
}

// Takes no lock and expects g_state to exist; the last shown context that captures the mouse is
// the topmost.
ContextId topmost_mouse_context()
{
    for (auto it = g_state->shown.rbegin(); it != g_state->shown.rend(); ++it)
        if (it->id.captures_mouse())
            return it->id;
    return kNullContext;
}

// Sends the key with no modifiers.
void send_key(SDL_Keycode key) { g_state->context->ProcessKeyDown(Rml::Input::KeyIdentifier(to_library_key(key)), 0); }

void update_mouse_mode(bool mouse_seen, bool other_seen)
{
    UIState& s = *g_state;
    s.mode_changed = false;
    // Other input wins over mouse input in the same frame: a key and a click together leave mouse
    // mode off.
    if (other_seen) {
        if (s.mouse_active) {
            s.mouse_active = false;
            s.mode_changed = true;
        }
    } else if (mouse_seen && !s.mouse_active) {
        s.mouse_active = true;
        s.mode_changed = true;
    }
    if (mouse_seen || other_seen)
        s.input_seen = true;
    // The global flag is left alone until the first input of either kind.
    if (s.input_seen)
        set_mouse_active(s.mouse_active);
    const ContextId top = topmost_mouse_context();
    if (top == kNullContext)
        return;
    Rml::ElementDocument* document = top.get_document();
    Rml::Element* window = document ? document->GetElementById("window") : nullptr;
    if (!window)
        return;
    // The "mouse-active" attribute on the topmost document's "window" element follows the mode.
    if (s.mouse_active && !window->HasAttribute("mouse-active"))
        window->SetAttribute("mouse-active", true);
    else if (!s.mouse_active && window->HasAttribute("mouse-active"))
        window->RemoveAttribute("mouse-active");
}

// The mouse flag is not used here.
void update_focus(bool, bool other_seen)
{
    UIState& s = *g_state;
    const ContextId top = topmost_mouse_context();
    if (top == kNullContext)
        return;
    Rml::ElementDocument* document = top.get_document();
    // Without keyboard or controller input outside controller mode, the only action is to drop
    // focus on the frame mouse mode begins.
    if (!other_seen && !s.controller_mode) {
        if (s.mouse_active && s.mode_changed)
            if (Rml::Element* focused = document->GetContext() ? document->GetContext()->GetFocusElement() : nullptr)
                focused->Blur();
        return;
    }
    if (!other_seen)
        return;
    // The context is made current just to query focus, and closed again only if this call opened
    // it.
    const bool opened = top.open_if_not_already();
    Element* focused = top.get_focused_element();
    // Focus is restored to the last focused target, else to the autofocus element, only when
    // nothing useful has focus.
    if (!focused || focused->focusability() != Focusability::Target) {
        Element* last = top.get_root_element()->get_last_focused_element();
        if (last && last->focusability() == Focusability::Target)
            last->focus();
        else if (Rml::Element* autofocus = find_autofocus_element(document))
            autofocus->Focus();
    }
    if (opened)
        top.close();
}

// Routes one SDL event; sets the frame's input flags.
void route_event(const SDL_Event& event, bool captures_input, bool captures_mouse, bool flags[4])
{
    enum { Mouse, Other, Keyboard, Controller };
    UIState& s = *g_state;
    auto general = [&] {
        if (captures_input)
            process_sdl_event(s.context, event);
    };
    auto mouse = [&] {
        if (captures_mouse)
            process_sdl_event(s.context, event);
    };
    switch (event.type) {
    case SDL_KEYDOWN:
        // Escape does not count as keyboard input, so it never ends mouse mode.
        if (event.key.keysym.scancode != SDL_SCANCODE_ESCAPE)
            flags[Keyboard] = flags[Other] = true;
        // F8 toggles the library's debugger and the key is still passed on.
        if (event.key.keysym.scancode == SDL_SCANCODE_F8)
            Rml::Debugger::SetVisible(!Rml::Debugger::IsVisible());
        general();
        break;
    case SDL_MOUSEMOTION: {
        // Outside mouse mode, motion within 100 of the last recorded point is passed on but
        // neither switches mode nor moves that point, so drift adds up: from (0,0) to (60,0)
        // stays, then (120,0) counts.
        if (!s.mouse_active) {
            const float dx = float(event.motion.x - s.last_mouse_x), dy = float(event.motion.y - s.last_mouse_y);
            if (std::sqrt(dx * dx + dy * dy) < kMouseModeDistance) {
                general();
                break;
            }
        }
        s.last_mouse_x = event.motion.x;
        s.last_mouse_y = event.motion.y;
        // In controller mode motion is passed on without counting as mouse input.
        if (s.controller_mode) {
            general();
            break;
        }
        flags[Mouse] = true;
        mouse();
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        flags[Mouse] = true;
        mouse();
        break;
    case SDL_MOUSEBUTTONUP:
    // Button release and wheel only reach a context that captures the mouse and never switch mode.
    case SDL_MOUSEWHEEL: mouse(); break;
    case SDL_CONTROLLERAXISMOTION: {
        const uint8_t axis = event.caxis.axis;
        if (axis <= SDL_CONTROLLER_AXIS_LEFTY) {
            // The raw value is scaled to about -1..1; pushing past 0.5 presses and falling under
            // 0.15 releases, so 20000 (about 0.61) presses and 4000 (about 0.12) releases.
            const float value = float(event.caxis.value) * (1.f / 32768.f);
            bool& held = s.stick_held[axis];
            if (std::fabs(value) > 0.5f) {
                flags[Controller] = true;
                // Only the first crossing sends a key; repeats come from draw_hook.
                if (!held) {
                    held = true;
                    const SDL_Keycode key = stick_axis_to_key(axis, value);
                    if (captures_input && key != 0) {
                        send_key(key);
                        g_repeat_key = key;
                        g_next_repeat = Clock::now() + kFirstRepeat;
                    }
                }
                flags[Other] = true;
            } else if (std::fabs(value) < 0.15f && held) {
                held = false;
                // Either direction of this axis stops: a stick comes back to rest on either side of zero.
                if (g_repeat_key == stick_axis_to_key(axis, 1.f) || g_repeat_key == stick_axis_to_key(axis, -1.f))
                    g_repeat_key = 0;
            }
        }
        general();
        break;
    }
    case SDL_USEREVENT:
        // The input layer used this stick push itself.
        if (event.user.code == 0 || event.user.code == 1)
            s.stick_held[event.user.code] = true;
        general();
        break;
    // Release is handled in draw_hook, which stops the repeat for that button's key.
    case SDL_CONTROLLERBUTTONDOWN: {
        const SDL_Keycode key = controller_button_to_key(event.cbutton.button);
        flags[Controller] = true;
        if (captures_input && key != 0) {
            send_key(key);
            g_repeat_key = key;
            g_next_repeat = Clock::now() + kFirstRepeat;
        }
        flags[Other] = true;
        general();
        break;
    }
    default: general(); break;
    }
}

} // namespace

void set_ui_window(SDL_Window* window) { g_window = window; }

// Reports 0 by 0 when no window is set.
void get_window_size_in_pixels(int* width, int* height)
{
    *width = *height = 0;
    if (g_window)
        SDL_GetWindowSizeInPixels(g_window, width, height);
}

Lumira::UIRenderHooks make_render_hooks() { return {init_hook, draw_hook, deinit_hook}; }

void set_ui_max_samples(uint32_t max_samples) { g_max_samples = max_samples; }

uint32_t get_ui_sample_count()
{
    std::lock_guard lock(g_ui_mutex);
    // Reports 1 while the UI is not running.
    return g_state ? g_state->render_interface.get_sample_count() : 1;
}

void init_hook(velt::RenderInterface* render_interface, velt::RenderDevice* device)
{
    std::lock_guard lock(g_ui_mutex);
    auto state = std::make_unique<UIState>();
    state->system_interface = std::make_unique<SystemInterface_SDL>();
    state->render_interface.init(render_interface, device, g_max_samples);
    // Both interfaces are installed before the library is initialised.
    Rml::SetSystemInterface(state->system_interface.get());
    Rml::SetRenderInterface(state->render_interface.get_rml_interface());
    Rml::Initialise();
    install_color_support();
    int width = 0, height = 0;
    if (g_window)
        SDL_GetWindowSizeInPixels(g_window, &width, &height);
    // Without a window the context starts at 0 by 0; draw_hook resizes it to the framebuffer.
    state->context = Rml::CreateContext("main", {width, height});
    set_library_context(state->context);
    Rml::Debugger::Initialise(state->context);
    // These fonts load only if the files exist, and the second argument is true only for the Noto
    // file.
    for (const char* fixed : {"NotoEmoji-Regular.ttf", "promptfont/promptfont.ttf"})
        if (std::filesystem::exists(get_asset_path(fixed)))
            Rml::LoadFontFace(get_asset_path(fixed).string(), std::string_view(fixed).starts_with("Noto"));
    g_applied_width = g_applied_height = 0;
    // g_state is set before fonts, styles, prompt and menus are set up, so functions that check it
    // during that setup see a running UI.
    g_state = std::move(state);
    load_registered_fonts();
    init_styling(get_asset_path("tivra.rcss"));
    init_prompt();
    if (menus_enabled())
        init_menus();
}

void deinit_hook()
{
    // Contexts are destroyed before the lock is taken and before the library shuts down.
    destroy_all_contexts();
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return;
    Rml::Debugger::Shutdown();
    Rml::Shutdown();
    set_library_context(nullptr);
    g_state->render_interface.reset();
    g_state.reset();
}

void draw_hook(velt::RenderCommandList* list, velt::RenderFramebuffer* framebuffer)
{
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return;
    UIState& s = *g_state;
    bool flags[4] = {}; // mouse, other, keyboard, controller input seen
    bool mouse_dispatched = false;
    SDL_Event event;
    while (g_events.try_dequeue(event)) {
        // A button release ends the repeat only if that button's key is the one repeating.
        if (event.type == SDL_CONTROLLERBUTTONUP && controller_button_to_key(event.cbutton.button) == g_repeat_key)
            g_repeat_key = 0;
        const bool was_mouse = flags[0];
        route_event(event, is_context_capturing_input(), is_context_capturing_mouse(), flags);
        mouse_dispatched = mouse_dispatched || (!was_mouse && flags[0]);
    }
    // At most one repeat fires per frame and the next time is stepped from the last one: if a
    // frame comes 600 ms after a press, the 500 ms repeat fires then and the 550 ms one fires next
    // frame.
    if (g_repeat_key != 0 && Clock::now() >= g_next_repeat) {
        send_key(g_repeat_key);
        g_next_repeat += kNextRepeat;
    }
    // Mode changes only on a frame with keyboard, controller or mouse input, and becomes
    // controller mode only if controller input came in.
    if (flags[2] || flags[3] || mouse_dispatched)
        s.controller_mode = flags[3];
    update_mouse_mode(flags[0], flags[1]);
    update_focus(flags[0], flags[1]);
    if (menus_enabled())
        update_menus();
    if (s.shown.empty())
        return;
    // Iterates over a copy because a context's updates may show or hide contexts and change the
    // list.
    for (const Shown& shown : std::vector<Shown>(s.shown)) {
        shown.id.open();
        shown.id.process_updates();
        shown.id.close();
    }
    const uint32_t width = framebuffer->getWidth(), height = framebuffer->getHeight();
    // Sizes scale with framebuffer height against 1080, so 2160 pixels tall gives a ratio of 2.
    s.context->SetDensityIndependentPixelRatio(float(height) / 1080.f);
    s.render_interface.start(list, width, height);
    // Resizing is skipped unless the framebuffer size changed.
    if (width != g_applied_width || height != g_applied_height) {
        s.context->SetDimensions({int(width), int(height)});
        g_applied_width = width;
        g_applied_height = height;
    }
    s.context->Update();
    s.context->Render();
    s.render_interface.end(list, framebuffer);
}

std::recursive_mutex& get_ui_mutex() { return g_ui_mutex; }

void queue_event(const SDL_Event& event) { g_events.enqueue(event); }
bool is_mouse_active() { return g_mouse_active; }
void set_mouse_active(bool active) { g_mouse_active = active; }

// Treats the call as mouse input seen this frame.
void activate_mouse_mode()
{
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return;
    update_mouse_mode(true, false);
    update_focus(true, false);
}

bool is_controller_mode()
{
    std::lock_guard lock(g_ui_mutex);
    return g_state && g_state->controller_mode;
}

void set_controller_mode(bool controller)
{
    std::lock_guard lock(g_ui_mutex);
    if (g_state)
        g_state->controller_mode = controller;
}

void show_context(ContextId id)
{
    // The current context is closed around the change and reopened afterwards.
    const ContextId previous = try_close_current_context();
    {
        std::lock_guard lock(g_ui_mutex);
        if (!g_state)
            throw std::logic_error("show_context needs the UI to be running");
        for (const Shown& s : g_state->shown)
            if (s.id == id)
                message_box("Attemped to show the same context twice");
        Rml::ElementDocument* document = id.get_document();
        // A newly shown context goes last, so it becomes the topmost one that captures the mouse.
        g_state->shown.push_back({id, document});
        document->PullToFront();
        document->Show();
        // Autofocus is applied only outside mouse mode.
        if (!g_state->mouse_active)
            if (Element* autofocus = id.get_autofocus_element())
                autofocus->get_library_element()->Focus();
    }
    if (previous != kNullContext)
        previous.open();
}

// When the hidden context was topmost and another remains, focus moves to that one's last focused
// target, else to its autofocus element.
void hide_context(ContextId id)
{
    ContextId top_before = kNullContext;
    {
        std::lock_guard lock(g_ui_mutex);
        if (g_state)
            top_before = topmost_mouse_context();
    }
    const ContextId previous = try_close_current_context();
    ContextId top_after = kNullContext;
    {
        std::lock_guard lock(g_ui_mutex);
        if (!g_state)
            throw std::logic_error("hide_context needs the UI to be running");
        auto& shown = g_state->shown;
        const size_t before = shown.size();
        std::erase_if(shown, [id](const Shown& s) { return s.id == id; });
        if (shown.size() == before)
            message_box("Attemped to hide a context that isn't shown");
        id.get_document()->Hide();
        top_after = topmost_mouse_context();
    }
    if (previous != kNullContext)
        previous.open();
    if (top_before != id || top_after == kNullContext)
        return;
    Element* target = top_after.get_last_focused_element();
    if (!target || target->focusability() != Focusability::Target)
        target = top_after.get_autofocus_element();
    if (target)
        target->get_library_element()->Focus();
}

// Hides every shown document and empties the list without moving focus.
void hide_all_contexts()
{
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return;
    for (const Shown& s : g_state->shown)
        s.document->Hide();
    g_state->shown.clear();
}

bool is_context_shown(ContextId id)
{
    std::lock_guard lock(g_ui_mutex);
    if (!g_state)
        return false;
    for (const Shown& s : g_state->shown)
        if (s.id == id)
            return true;
    return false;
}

bool any_context_shown()
{
    std::lock_guard lock(g_ui_mutex);
    return g_state && !g_state->shown.empty();
}

bool is_context_capturing_input() { return any_shown(&ContextId::captures_input); }
bool is_context_capturing_mouse() { return any_shown(&ContextId::captures_mouse); }

// Walks focusable elements from start and returns the first with "autofocus"; if the walk comes
// back to the first one found, that one is returned: with A, B, C and none marked, it returns A.
// start itself is checked for the attribute but never used as the fallback.
Rml::Element* find_autofocus_element(Rml::Element* start)
{
    Rml::Element* first = nullptr;
    for (Rml::Element* e = start; e; e = find_next_focusable(e, true)) {
        if (e->HasAttribute("autofocus"))
            return e;
        if (e == first)
            return first;
        if (!first && e != start)
            first = e;
    }
    return first;
}

// Before the UI's renderer exists there is nowhere to make textures: the bytes are dropped.
void queue_image_from_bytes_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    if (g_state)
        g_state->render_interface.queue_image_from_bytes_file(name, bytes);
}

void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height)
{
    if (g_state)
        g_state->render_interface.queue_image_from_bytes_rgba32(name, bytes, width, height);
}

bool release_image(const std::string& name)
{
    std::lock_guard lock(g_ui_mutex);
    // Returns false when the UI is not running.
    return g_state && Rml::ReleaseTexture(name);
}

SDL_Keycode controller_button_to_key(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return SDLK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return SDLK_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return SDLK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return SDLK_RIGHT;
    // The A button acts as Return; unmapped buttons give 0, which callers treat as no key.
    case SDL_CONTROLLER_BUTTON_A: return SDLK_RETURN;
    default: return 0;
    }
}

SDL_Keycode stick_axis_to_key(uint8_t axis, float value)
{
    switch (axis) {
    // Zero counts as right.
    case SDL_CONTROLLER_AXIS_LEFTX: return value >= 0 ? SDLK_RIGHT : SDLK_LEFT;
    // On the vertical axis negative values map to up.
    case SDL_CONTROLLER_AXIS_LEFTY: return value < 0 ? SDLK_UP : SDLK_DOWN;
    default: return 0;
    }
}

int to_library_key(SDL_Keycode key)
{
    const Rml::Input::KeyIdentifier converted = convert_sdl_key(key);
    // F16 to F24 are computed when the converter does not know them: F18 gives KI_F16 + 2.
    if (converted == Rml::Input::KI_UNKNOWN && key >= SDLK_F16 && key <= SDLK_F24)
        return Rml::Input::KI_F16 + (key - SDLK_F16);
    return converted;
}

} // namespace tivraui
