/*
 * Connects SDL to the UI library's context. SystemInterface_SDL supplies elapsed time, mouse
 * cursors and clipboard access, and free functions translate SDL keycodes, modifier state and
 * mouse buttons into library input values. process_sdl_event takes one SDL_Event at a time and
 * forwards it to the matching Rml::Context call. The system cursors are created once in the
 * constructor, chosen by name in SetMouseCursor, and freed in the destructor.
 */
#include "tivraui/system_interface_sdl.h"

#include <unordered_map>

#include "rmlite/Context.h"

namespace tivraui {

using namespace Rml::Input;

// Any SDL_CreateSystemCursor call may return null; the destructor and SetMouseCursor skip null
// cursors.
SystemInterface_SDL::SystemInterface_SDL()
    : arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)), move(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL)),
      pointer(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)), resize(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE)),
      cross(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR)), text(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM)),
      unavailable(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO))
{}

SystemInterface_SDL::~SystemInterface_SDL()
{
    for (SDL_Cursor* cursor : {arrow, move, pointer, resize, cross, text, unavailable})
        if (cursor)
            SDL_FreeCursor(cursor);
}

// The static start value is captured on the first call, so time is measured from that call and the
// first result is 0.
double SystemInterface_SDL::GetElapsedTime()
{
    static const Uint64 start = SDL_GetPerformanceCounter();
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter() - start) / frequency;
}

// A name not listed leaves the current SDL cursor in place. "move" and every name starting with
// "rmlui-scroll" share the size-all cursor.
void SystemInterface_SDL::SetMouseCursor(const Rml::String& name)
{
    SDL_Cursor* cursor = nullptr;
    if (name.empty() || name == "arrow")
        cursor = arrow;
    else if (name == "move" || name.starts_with("rmlui-scroll"))
        cursor = move;
    else if (name == "cross")
        cursor = cross;
    else if (name == "resize")
        cursor = resize;
    else if (name == "pointer")
        cursor = pointer;
    else if (name == "text")
        cursor = text;
    else if (name == "unavailable")
        cursor = unavailable;
    if (cursor)
        SDL_SetCursor(cursor);
}

void SystemInterface_SDL::SetClipboardText(const Rml::String& clipboard) { SDL_SetClipboardText(clipboard.c_str()); }

// SDL returns an allocated copy, which is freed after it has been copied. A null result gives an
// empty string.
void SystemInterface_SDL::GetClipboardText(Rml::String& clipboard)
{
    char* raw = SDL_GetClipboardText();
    clipboard = raw ? raw : "";
    SDL_free(raw);
}

// The range checks rely on consecutive SDL keycodes lining up with consecutive KeyIdentifier
// values. For example, SDLK_c is SDLK_a + 2, which gives KI_A + 2.
KeyIdentifier convert_sdl_key(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return KeyIdentifier(KI_A + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return KeyIdentifier(KI_0 + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return KeyIdentifier(KI_F1 + (key - SDLK_F1));
    if (key >= SDLK_F13 && key <= SDLK_F15)
        return KeyIdentifier(KI_F13 + (key - SDLK_F13));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return KeyIdentifier(KI_NUMPAD1 + (key - SDLK_KP_1));
    // Built once on the first call that gets past the range checks; numpad 0 and the named keys
    // are looked up here.
    static const std::unordered_map<SDL_Keycode, KeyIdentifier> table = {
        {SDLK_KP_0, KI_NUMPAD0}, {SDLK_BACKSPACE, KI_BACK}, {SDLK_TAB, KI_TAB}, {SDLK_RETURN, KI_RETURN},
        {SDLK_ESCAPE, KI_ESCAPE}, {SDLK_SPACE, KI_SPACE}, {34, KI_OEM_7}, {SDLK_PLUS, KI_OEM_PLUS},
        {SDLK_COMMA, KI_OEM_COMMA}, {SDLK_MINUS, KI_OEM_MINUS}, {SDLK_PERIOD, KI_OEM_PERIOD}, {SDLK_SLASH, KI_OEM_2},
        {SDLK_SEMICOLON, KI_OEM_1}, {SDLK_LEFTBRACKET, KI_OEM_4}, {SDLK_BACKSLASH, KI_OEM_5}, {SDLK_RIGHTBRACKET, KI_OEM_6},
        {96, KI_OEM_3}, {SDLK_DELETE, KI_DELETE}, {SDLK_CAPSLOCK, KI_CAPITAL}, {SDLK_SCROLLLOCK, KI_SCROLL},
        {SDLK_PAUSE, KI_PAUSE}, {SDLK_INSERT, KI_INSERT}, {SDLK_HOME, KI_HOME}, {SDLK_PAGEUP, KI_PRIOR}, {SDLK_END, KI_END},
        {SDLK_PAGEDOWN, KI_NEXT}, {SDLK_RIGHT, KI_RIGHT}, {SDLK_LEFT, KI_LEFT}, {SDLK_DOWN, KI_DOWN}, {SDLK_UP, KI_UP},
        {SDLK_NUMLOCKCLEAR, KI_NUMLOCK}, {SDLK_KP_DIVIDE, KI_DIVIDE}, {SDLK_KP_MULTIPLY, KI_MULTIPLY},
        {SDLK_KP_MINUS, KI_SUBTRACT}, {SDLK_KP_PLUS, KI_ADD}, {SDLK_KP_ENTER, KI_NUMPADENTER}, {SDLK_KP_PERIOD, KI_DECIMAL},
        {SDLK_KP_EQUALS, KI_OEM_NEC_EQUAL}, {SDLK_HELP, KI_HELP}, {SDLK_CLEAR, KI_CLEAR}, {SDLK_LCTRL, KI_LCONTROL},
        {SDLK_LSHIFT, KI_LSHIFT}, {SDLK_LALT, KI_LMENU}, {SDLK_LGUI, KI_LMETA}, {SDLK_RCTRL, KI_RCONTROL},
        {SDLK_RSHIFT, KI_RSHIFT}, {SDLK_RALT, KI_RMENU}, {SDLK_RGUI, KI_RMETA},
    };
    // Keys that match no range and no table entry become KI_UNKNOWN.
    const auto it = table.find(key);
    return it == table.end() ? KI_UNKNOWN : it->second;
}

// Reads SDL's modifier state at the time of the call, not the modifiers stored in the event, and
// maps each held group onto a library modifier bit.
int get_sdl_key_modifiers()
{
    const SDL_Keymod state = SDL_GetModState();
    int modifiers = 0;
    if (state & KMOD_CTRL)
        modifiers |= KM_CTRL;
    if (state & KMOD_SHIFT)
        modifiers |= KM_SHIFT;
    if (state & KMOD_ALT)
        modifiers |= KM_ALT;
    if (state & KMOD_CAPS)
        modifiers |= KM_CAPSLOCK;
    if (state & KMOD_NUM)
        modifiers |= KM_NUMLOCK;
    return modifiers;
}

// Any button besides left, right and middle is reported as 3.
int convert_sdl_mouse_button(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return 3;
    }
}

// Returns what the context call returns; window events and unhandled event types return true.
bool process_sdl_event(Rml::Context* context, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        // The context is resized with the new pixel size from the event; leaving the window is
        // reported as a mouse leave.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            context->SetDimensions({event.window.data1, event.window.data2});
        else if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            context->ProcessMouseLeave();
        return true;
    case SDL_KEYDOWN: {
        // Enter and keypad Enter also send a newline as text input. ProcessTextInput is on the
        // left of &&, so it runs even when the key-down result is false.
        bool result = context->ProcessKeyDown(convert_sdl_key(event.key.keysym.sym), get_sdl_key_modifiers());
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            result = context->ProcessTextInput(Rml::String("\n")) && result;
        return result;
    }
    case SDL_KEYUP: return context->ProcessKeyUp(convert_sdl_key(event.key.keysym.sym), get_sdl_key_modifiers());
    case SDL_TEXTINPUT: return context->ProcessTextInput(Rml::String(event.text.text));
    case SDL_MOUSEMOTION: return context->ProcessMouseMove(event.motion.x, event.motion.y, get_sdl_key_modifiers());
    case SDL_MOUSEBUTTONDOWN: {
        const bool result = context->ProcessMouseButtonDown(convert_sdl_mouse_button(event.button.button), get_sdl_key_modifiers());
        // Capturing the mouse while a button is down keeps motion and release events coming when
        // the pointer leaves the window; it is released on button up.
        SDL_CaptureMouse(SDL_TRUE);
        return result;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_CaptureMouse(SDL_FALSE);
        return context->ProcessMouseButtonUp(convert_sdl_mouse_button(event.button.button), get_sdl_key_modifiers());
    // SDL's wheel y is negated before it is passed to the context.
    case SDL_MOUSEWHEEL: return context->ProcessMouseWheel(float(-event.wheel.y), get_sdl_key_modifiers());
    default: return true;
    }
}

} // namespace tivraui
