// What the SDL layer needs of Xlib itself: the end of the program when the X
// display goes away under it (its server ended, or the connection broke).
#include <X11/Xlib.h>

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
