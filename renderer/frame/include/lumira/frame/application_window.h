// The renderer's handle on the SDL window it presents into: adopts the host's window or
// makes its own, routes SDL events to a listener, switches full screen, reports the
// display's refresh rate and notices when the window moved.
#pragma once

#include <atomic>
#include <cstdint>

#include <SDL.h>

namespace Lumira {

class ApplicationWindow {
public:
    class Listener {
    public:
        // Whether the listener wants to see SDL events first.
        virtual bool usesWindowMessageFilter() = 0;
        // True when the listener consumed the event.
        virtual bool sdlEventFilter(SDL_Event *event) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 720;

    ApplicationWindow() = default;
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow &) = delete;
    ApplicationWindow &operator=(const ApplicationWindow &) = delete;

    // Adopts a window the host made.
    void setup(SDL_Window *window, Listener *listener, uint32_t threadId);
    // Makes a resizable 1280 x 720 window centred on the primary display; false when SDL
    // could not.
    bool createWindow(const char *title, Listener *listener);
    void setFullScreen(bool fullScreen);
    // Reads the refresh rate of the window's display; keeps the last value on failure.
    void detectRefreshRate();
    uint32_t getRefreshRate() const { return refreshRate; }
    // True when the window's top-left corner changed since the last call (always on the
    // first call).
    bool detectWindowMoved();
    // Installs the SDL event filter once, when the listener wants events.
    void sdlCheckFilterInstallation();
    bool isFullScreen() const { return fullScreen; }

    SDL_Window *sdlWindow = nullptr;

private:
    static int eventFilter(void *userdata, SDL_Event *event);

    Listener *listener = nullptr;
    std::atomic<uint32_t> refreshRate = 0;
    bool fullScreen = false;
    bool ownsWindow = false;
    int lastX = 0x7FFFFFFF;
    int lastY = 0x7FFFFFFF;
    SDL_EventFilter previousFilter = nullptr;
    void *previousFilterUserdata = nullptr;
    bool usingSdlEventFilter = false;
};

// The refresh rate a display mode stands for: interlaced modes count both fields, and
// rates reported one below a round figure (59, 119) are that figure.
uint32_t normalizeRefreshRate(uint32_t rate, bool interlaced);

// Top-left corner of a client area of that size centred on a screen.
void centredOrigin(int screenWidth, int screenHeight, int width, int height, int &x, int &y);

} // namespace Lumira
