// The process over SDL: start-up and shut-down of SDL itself, the signals that
// become close requests, and SDL's counters.
#include "platform/os_process.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <SDL.h>

#include "platform/core/dialog_driver.h"
#include "platform/sdl/sdl_internal.h"

bool sdl_started = false;
uint32_t sdl_timer_event = 0;
volatile std::sig_atomic_t sdl_interrupted = 0;

namespace {

void sdl_on_interrupt(int) {
    sdl_interrupted = 1;
}

// Only where nobody else has claimed the signal. SIGHUP too: the terminal
// the program was started from has closed, and it should end as in order as
// after Ctrl+C.
void sdl_catch_interrupts() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = sdl_on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}

// Whether SDL_VIDEODRIVER (a name or a comma-separated list) names `name`.
bool sdl_driver_requested(const char* name) {
    const char* list = SDL_getenv("SDL_VIDEODRIVER");
    const size_t length = std::strlen(name);
    for (const char* p = list; p && *p;) {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == length && SDL_strncasecmp(p, name, n) == 0) return true;
        p = end ? end + 1 : p + n;
    }
    return false;
}

// Whether a Wayland client can find its compositor at all: through a socket
// handed down (WAYLAND_SOCKET), a socket named by its full path, or one in
// XDG_RUNTIME_DIR, which is unset over ssh and from cron.
bool sdl_wayland_reachable() {
    if (SDL_getenv("WAYLAND_SOCKET")) return true;
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return (wayland && wayland[0] == '/') || (runtime && runtime[0] == '/');
}

// SDL tries Wayland first, and Wayland's client library answers a connection
// it cannot make with "error: XDG_RUNTIME_DIR is invalid or not set in the
// environment." on stderr, ahead of our own message. Where Wayland cannot be
// reached, SDL is given every other driver it has, in its own order. A driver
// the user names stands.
void sdl_skip_unreachable_wayland() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((asked && *asked) || sdl_wayland_reachable()) return;
    char others[256] = "";
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || std::strcmp(name, "wayland") == 0) continue;
        if (others[0]) SDL_strlcat(others, ",", sizeof others);
        SDL_strlcat(others, name, sizeof others);
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others, SDL_HINT_OVERRIDE);
}

// Says why there is nowhere to show the intro, in terms a user can act on.
void sdl_report_no_display(const char* sdl_error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (asked && *asked)
        std::fprintf(stderr,
                     "cracktro: the video driver \"%s\" named by SDL_VIDEODRIVER cannot "
                     "be used: %s\n",
                     asked, sdl_error && *sdl_error ? sdl_error : "it shows nothing");
    else if (display && *display)
        std::fprintf(stderr,
                     "cracktro: cannot open the X display \"%s\": no X server answers "
                     "there, or it refuses the connection.\n",
                     display);
    else if (wayland && *wayland && !sdl_wayland_reachable())
        std::fprintf(stderr,
                     "cracktro: cannot open the Wayland display \"%s\": XDG_RUNTIME_DIR, the "
                     "folder of its socket, is not set.\n",
                     wayland);
    else if (wayland && *wayland)
        std::fprintf(stderr, "cracktro: cannot open the Wayland display \"%s\".\n", wayland);
    else
        std::fprintf(stderr, "cracktro: there is no display to show the intro on: neither "
                             "DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop "
                             "session.\n");
}

} // namespace

// The drivers that show nothing: fine when asked for by name (tests, a
// recording), but fallen back to on their own they would leave the intro
// running unseen for ever.
bool sdl_driver_shows_nothing(const char* name) {
    return !name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

// Wayland's and the console's drivers give a window's pixels only through
// GL: SDL has no pixel path of its own there.
bool sdl_driver_has_framebuffer(const char* name) {
    return name && std::strcmp(name, "wayland") != 0 && std::strcmp(name, "kmsdrm") != 0;
}

bool os_start() {
    if (sdl_started) return true;
    // A closed window must reach the window procedure as a close request, not
    // end the program behind its back.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With SDL's handlers for SIGINT and SIGTERM in place its X11 message
    // boxes fail at once; ours only raise a flag that the next poll reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_catch_interrupts();
    sdl_skip_unreachable_wayland();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        sdl_report_no_display(SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (sdl_driver_shows_nothing(driver) && !sdl_driver_requested(driver))) {
        SDL_Quit();
        sdl_report_no_display(nullptr);
        return false;
    }
    sdl_x11_watch_connection();
    sdl_started = true;
    sdl_timer_event = SDL_RegisterEvents(1);
    if (sdl_timer_event == uint32_t(-1)) sdl_timer_event = 0;
    return true;
}

void os_finish() {
    // Contexts before their windows, everything before SDL itself.
    sdl_audio_finish();
    sdl_gl_finish();
    core_dialog_finish();
    sdl_window_finish();
    sdl_display_finish();
    sdl_events_finish();
    if (sdl_started) SDL_Quit();
    sdl_started = false;
    sdl_timer_event = 0;
}

// A program here prints to where it was started from already.
void os_use_parent_console() {}

// A command line is the only host here.
const char* os_host_pages(size_t*) {
    return nullptr;
}

void os_host_pages_refused(const char*) {}

os_instance os_module_instance() {
    return os_instance(1);
}

bool os_counter_frequency(int64_t* counts_per_second) {
    const uint64_t f = SDL_GetPerformanceFrequency();
    if (counts_per_second) *counts_per_second = int64_t(f);
    return f != 0;
}

bool os_read_counter(int64_t* count) {
    if (count) *count = int64_t(SDL_GetPerformanceCounter());
    return true;
}

uint32_t os_tick_ms() {
    return SDL_GetTicks();
}

bool os_read_setting(const char*, uint32_t*) {
    return false;
}

bool os_write_setting(const char*, uint32_t) {
    return false;
}
