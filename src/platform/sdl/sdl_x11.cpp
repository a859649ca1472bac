// What the SDL layer needs of Xlib itself: the end of the program when the X
// display goes away under it (its server ended, or the connection broke), and
// a window laid over the screen where no window manager would do it.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {

// Xlib's own handler ends the process with exit(1) from deep inside whatever
// call found the connection dead, and the exit handlers then take down a
// sound device whose thread still runs. Here the program ends in order: it
// says why, the music stops and its thread ends, and the process leaves with
// status 1. Leaving with _exit: the exit handlers of the GL driver and of SDL
// would only talk to the dead connection again, and nothing else is left to
// put back on a display that is gone.
int sdl_x11_connection_lost(Display* display) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) _exit(1);
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr,
                 "cracktro: the X display \"%s\" went away (its server ended or the "
                 "connection to it broke); ending.\n",
                 name ? name : "");
    sdl_audio_abandon();
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void sdl_x11_watch_connection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(sdl_x11_connection_lost);
}

// A window manager of today says so on the root window; one that does takes
// the full-screen state that SDL asks for. A bare X server (no manager, as a
// test's virtual one) leaves a window where it is: there it is moved and
// sized here, its size hints first widened so that nothing holds it.
bool sdl_x11_place_unmanaged(SDL_Window* window, int x, int y, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                           XA_WINDOW, &type, &format, &count, &left, &data);
        if (data) XFree(data);
        if (got == Success && count == 1) return false;
    }
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, info.info.x11.window, hints);
        XFree(hints);
    }
    XMoveResizeWindow(display, info.info.x11.window, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
    return true;
}

uint64_t sdl_x11_root_window() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}
