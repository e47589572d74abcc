// The running UI: the library context "main", the shown contexts, input routing between mouse and
// keyboard/controller modes, and the renderer hooks that start, draw and end it.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "lumira/frame/ui_render_hooks.h"
#include "tivraui/context.h"

namespace Rml {
class Element;
}

namespace tivraui {

// The window the UI draws into and reads its size from; set by the program before the renderer starts.
void set_ui_window(SDL_Window* window);
// The drawable size of that window; 0 x 0 without one.
void get_window_size_in_pixels(int* width, int* height);
Lumira::UIRenderHooks make_render_hooks();
// The most samples per pixel the UI draws with (8 unless set); read when the renderer starts the UI.
void set_ui_max_samples(uint32_t max_samples);
// The samples per pixel of the running UI; 1 when it draws straight into the frame.
uint32_t get_ui_sample_count();
void init_hook(velt::RenderInterface* render_interface, velt::RenderDevice* device);
void draw_hook(velt::RenderCommandList* list, velt::RenderFramebuffer* framebuffer);
void deinit_hook();

// Held while the UI updates and draws; other threads take it to build documents while the UI runs.
std::recursive_mutex& get_ui_mutex();

void queue_event(const SDL_Event& event);
bool is_mouse_active();
void set_mouse_active(bool active);
void activate_mouse_mode();
bool is_controller_mode();
void set_controller_mode(bool controller);

void show_context(ContextId id);
void hide_context(ContextId id);
void hide_all_contexts();
bool is_context_shown(ContextId id);
bool any_context_shown();
bool is_context_capturing_input();
bool is_context_capturing_mouse();
// The first element with "autofocus" from start on in tab order; else the first focusable one reached.
Rml::Element* find_autofocus_element(Rml::Element* start);

// Images for documents to show by name; any thread while the UI runs.
void queue_image_from_bytes_file(const std::string& name, const std::vector<uint8_t>& bytes);
void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height);
bool release_image(const std::string& name);

// The SDL keycode a controller button stands for in the UI: the D-pad's arrows, 0 for other buttons.
SDL_Keycode controller_button_to_key(uint8_t button);
// The arrow key a push of the left stick stands for: right or left on X, up or down on Y.
SDL_Keycode stick_axis_to_key(uint8_t axis, float value);
// The library key of an SDL keycode; F16-F24, which the system interface leaves unknown, included.
int to_library_key(SDL_Keycode key);

} // namespace tivraui
