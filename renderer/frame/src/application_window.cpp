/*
 * Wraps the SDL window the renderer draws into: either one handed in by the host, or one created,
 * centred and owned here. It also reports the display refresh rate and window moves. When the
 * listener asks for window messages, it installs an SDL event filter that gives the listener first
 * pick of each event and passes the rest to the filter that was there before.
 */
#include "lumira/frame/application_window.h"

#include <cstdio>

namespace Lumira {

// Interlaced rates are doubled, then rates ending in 9 are rounded up. For example, 59 becomes 60
// and 119 becomes 120, while 29 interlaced becomes 58 and stays.
uint32_t normalizeRefreshRate(uint32_t rate, bool interlaced) {
    if (interlaced) {
        rate *= 2;
    }
    if (rate % 10 == 9) {
        rate++;
    }
    return rate;
}

// For example, a 1920 by 1080 screen and a 640 by 480 window give an origin of 640, 300.
void centredOrigin(int screenWidth, int screenHeight, int width, int height, int &x, int &y) {
    x = (screenWidth - width) / 2;
    y = (screenHeight - height) / 2;
}

// The earlier filter is restored only when this window replaced it, and the SDL window is
// destroyed only when createWindow made it, never when the host supplied it.
ApplicationWindow::~ApplicationWindow() {
    if (usingSdlEventFilter) {
        SDL_SetEventFilter(previousFilter, previousFilterUserdata);
    }
    if (ownsWindow && sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
    }
}

// Takes the window and listener without owning them; the third argument is unused.
void ApplicationWindow::setup(SDL_Window *window, Listener *newListener, uint32_t) {
    sdlWindow = window;
    listener = newListener;
}

bool ApplicationWindow::createWindow(const char *title, Listener *newListener) {
    // The video subsystem is started only when it is not yet running.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem failed: %s\n", SDL_GetError());
        return false;
    }
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect bounds;
    // When display 0's bounds are known, the window is centred on it, offset by the display's
    // origin; otherwise SDL centres it.
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        centredOrigin(bounds.w, bounds.h, DefaultWidth, DefaultHeight, x, y);
        x += bounds.x;
        y += bounds.y;
    }
    SDL_Window *window = SDL_CreateWindow(title, x, y, DefaultWidth, DefaultHeight,
                                          SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    ownsWindow = true;
    setup(window, newListener, 0);
    return true;
}

void ApplicationWindow::setFullScreen(bool newFullScreen) {
    // A request for the current state, or with no window, does nothing. fullScreen records the
    // request whatever SDL returns.
    if (newFullScreen == fullScreen || sdlWindow == nullptr) {
        return;
    }
    // Borderless full screen on the window's display; SDL restores the windowed placement,
    // maximised or not, when it is left.
    SDL_SetWindowFullscreen(sdlWindow, newFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fullScreen = newFullScreen;
}

void ApplicationWindow::detectRefreshRate() {
    if (sdlWindow == nullptr) {
        return;
    }
    const int display = SDL_GetWindowDisplayIndex(sdlWindow);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        std::fprintf(stderr, "SDL_GetCurrentDisplayMode failed.\n");
        return;
    }
    // A refresh rate of 0 means SDL does not know it, so the earlier value is kept.
    if (mode.refresh_rate > 0) {
        refreshRate = normalizeRefreshRate(uint32_t(mode.refresh_rate), false);
    }
}

bool ApplicationWindow::detectWindowMoved() {
    if (sdlWindow == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    // Compares with the position seen at the previous call, so each move is reported once.
    if (x == lastX && y == lastY) {
        return false;
    }
    lastX = x;
    lastY = y;
    return true;
}

void ApplicationWindow::sdlCheckFilterInstallation() {
    // Installs the filter at most once, and only while the listener wants window messages.
    if (usingSdlEventFilter || sdlWindow == nullptr || listener == nullptr || !listener->usesWindowMessageFilter()) {
        return;
    }
    // When no filter was set, the saved filter and userdata are cleared so eventFilter does not
    // chain to anything.
    if (SDL_GetEventFilter(&previousFilter, &previousFilterUserdata) == SDL_FALSE) {
        previousFilter = nullptr;
        previousFilterUserdata = nullptr;
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    usingSdlEventFilter = true;
}

// SDL drops an event when the filter returns 0. Events the listener consumed are dropped; the rest
// go through the earlier filter, or are kept when there was none.
int ApplicationWindow::eventFilter(void *userdata, SDL_Event *event) {
    auto *window = static_cast<ApplicationWindow *>(userdata);
    if (window->listener->sdlEventFilter(event)) {
        return 0;
    }
    if (window->previousFilter != nullptr) {
        return window->previousFilter(window->previousFilterUserdata, event);
    }
    return 1;
}

} // namespace Lumira
