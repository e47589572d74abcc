// The UI library's system interface on SDL, and the feeding of SDL events into a library context.
#pragma once

#include <SDL2/SDL.h>

#include "rmlite/Input.h"
#include "rmlite/SystemInterface.h"

namespace Rml {
class Context;
}

namespace tivraui {

class SystemInterface_SDL : public Rml::SystemInterface {
public:
    SystemInterface_SDL();
    ~SystemInterface_SDL() override;
    SystemInterface_SDL(const SystemInterface_SDL&) = delete;
    SystemInterface_SDL& operator=(const SystemInterface_SDL&) = delete;
    double GetElapsedTime() override;
    void SetMouseCursor(const Rml::String& cursor_name) override;
    void SetClipboardText(const Rml::String& text) override;
    void GetClipboardText(Rml::String& text) override;

private:
    SDL_Cursor* arrow;
    SDL_Cursor* move;
    SDL_Cursor* pointer;
    SDL_Cursor* resize;
    SDL_Cursor* cross;
    SDL_Cursor* text;
    SDL_Cursor* unavailable;
};

// False when the library consumed the event.
bool process_sdl_event(Rml::Context* context, const SDL_Event& event);
Rml::Input::KeyIdentifier convert_sdl_key(SDL_Keycode key);
int get_sdl_key_modifiers();
int convert_sdl_mouse_button(uint8_t button);

} // namespace tivraui
