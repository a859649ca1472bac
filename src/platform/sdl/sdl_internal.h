// What the SDL layer's services share: the slots behind the handles it gives
// out, and the few helpers more than one service file needs. Private to
// src/platform/sdl/.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include <SDL.h>

#include "platform/core/window_driver.h"
#include "platform/os.h"

constexpr int sdl_max_contexts = 4;

// What SDL makes for a window class (core_classes holds the class itself).
struct sdl_class_art {
    SDL_Surface* icon;
    SDL_Cursor* cursor;
};

// What the window's framebuffer was asked for; SDL takes these before the
// window (and so its visual) is made.
struct sdl_gl_format {
    int red, green, blue, alpha, depth, stencil, double_buffer;
    int accum_red, accum_green, accum_blue, accum_alpha;
    bool operator==(const sdl_gl_format&) const = default;
};

// SDL's window beside the core's slot of the same index (core_windows holds
// its class, place, size and whether it is the full-screen window).
struct sdl_window_slot {
    SDL_Window* window;
    char title[256];
    uint32_t sdl_flags;
    bool format_set;
    sdl_gl_format format;
    // What the window system last gave the GL drawable, and whether the
    // viewport was moved to centre the frame in it.
    int drawable_width, drawable_height;
    bool viewport_moved;
    // Another program's window drawn in (os_adopt_window): never made again,
    // moved, sized or shown here.
    bool adopted;
};

struct sdl_context_slot {
    bool used;
    SDL_GLContext context;
    int window_index;
};

// os_process.cpp
extern bool sdl_started;
extern uint32_t sdl_timer_event; // SDL's event type for our timers, 0 when none
// Ctrl+C, a SIGTERM or a SIGHUP: turned into a close request on the next
// poll, so the program still shuts down in order and puts the display mode
// back.
extern volatile std::sig_atomic_t sdl_interrupted;
// True for the video drivers that show nothing (and for none at all).
bool sdl_driver_shows_nothing(const char* name);
// False for the video drivers whose windows take pixels only through GL.
bool sdl_driver_has_framebuffer(const char* name);

// os_window.cpp
extern sdl_class_art sdl_class_arts[core_max_classes];
extern sdl_window_slot sdl_windows[core_max_windows];
inline os_window sdl_window_handle(int index) {
    return core_window_handle(index);
}
int sdl_window_index_of_id(uint32_t sdl_window_id); // -1 for none
// Makes slot `index`'s SDL window from its stored parameters.
bool sdl_make_window(int index);
// Every window, class and timer gone, as before the first call.
void sdl_window_finish();
// The message one of our timer events makes; false for a stale one.
bool sdl_timer_message(const SDL_UserEvent& event, os_message* message);
// The program's icon on a window whose class gives it none (a dialog's).
void sdl_set_program_icon(SDL_Window* window);
// Asks the window system to keep WINDOW at WIDTH x HEIGHT; for a window
// that is shown.
void sdl_keep_size(SDL_Window* window, int width, int height);
// Shows the window of slot INDEX, keeping its size unless it may be resized.
void sdl_show_window(int index);

// sdl_events.cpp: one SDL event becomes at most one message; false when it
// means nothing here.
// The virtual key a key event stands for (0 for one we have no code for):
// the window messages and the dialogs share it.
uint32_t sdl_virtual_key(const SDL_Keysym& key);
bool sdl_translate_event(const SDL_Event& event, os_message* message);
void sdl_events_finish();

// sdl_message_queue.cpp: a close request to the first window, or the quit
// message at once without one.
bool sdl_close_request(os_message* message);

// os_display.cpp: an accepted full-screen mode waits for the window that
// covers it.
extern bool sdl_fullscreen_pending;
extern SDL_DisplayMode sdl_fullscreen_mode;
void sdl_display_finish();

// os_gl.cpp
// The standard double-buffered window with 8 bits a channel and a 16-bit
// depth buffer, so that the usual request needs no second window.
constexpr sdl_gl_format sdl_default_format = {8, 8, 8, 0, 16, 0, 1, 0, 0, 0, 0};
void sdl_apply_format(const sdl_gl_format& format);
void sdl_gl_finish();

// sdl_gl_warm.cpp: on SDL's X11 driver, the GL driver loaded and its first
// frame drawn on a thread of its own (os_gl_prepare); the first GL window,
// and the finish, wait for it to end.
void sdl_gl_warm_start();
void sdl_gl_warm_wait();
// While a dialog waits: once the thread has ended, SDL's own GL is loaded.
void sdl_gl_warm_idle();

// sdl_x11.cpp: on SDL's X11 driver, a display that goes away ends the
// program in order, saying so, with status 1. Once SDL's video is up.
void sdl_x11_watch_connection();
// Moves and sizes an X11 window directly when no window manager runs to take
// SDL's requests; false (nothing done) where one does, or off X11.
bool sdl_x11_place_unmanaged(SDL_Window* window, int x, int y, int width, int height);
// The X screen's root window, 0 off X11 or without a display.
uint64_t sdl_x11_root_window();

// os_audio.cpp: every device left open is reset and closed, SDL's audio ends.
void sdl_audio_finish();
// SDL's close of each device closed so far has ended (it runs on a thread of
// its own): SDL's disk driver has written and closed its file.
void sdl_audio_wait_closed();
// Every device still open stops at once and its thread ends, without another
// completion (its owner's code may be gone, or unable to go on): at exit, and
// when the display went away. SDL's audio stays up.
void sdl_audio_abandon();
