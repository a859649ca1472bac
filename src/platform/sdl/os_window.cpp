// SDL's windows beside the core's window slots, the cursor and the SDL timers
// behind window timers, and what SDL makes for a window class (its icon and
// cursor; the windows' table, the classes and the timers' table are the
// core's).
// A window keeps what SDL needs to make it again (its visual is fixed when it
// is made, see os_set_pixel_format).
#include "platform/os_window.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <SDL.h>

#include "platform/art_file.h"
#include "platform/resources.h"
#include "platform/sdl/sdl_internal.h"

sdl_class_art sdl_class_arts[core_max_classes];
sdl_window_slot sdl_windows[core_max_windows];

namespace {

// The SDL timer behind each of the core's timer slots, and whether an event
// of the slot's waits in SDL's queue: set on SDL's timer thread when it queues
// one, cleared here when it is taken, so that a loop slower than its timer
// finds one event a timer, not a queue full of them.
SDL_TimerID sdl_timer_ids[core_max_timers];
std::atomic<bool> sdl_timer_pending[core_max_timers];
// Which start of the slot's timer an event comes from: one still queued when
// its timer was killed (and the slot then given to another timer) is no tick
// of the new one. Kept on this thread; the tick carries it in its parameter.
uint32_t sdl_timer_starts[core_max_timers];
constexpr int sdl_timer_slot_bits = 4;
static_assert(core_max_timers <= 1 << sdl_timer_slot_bits);

SDL_Surface* sdl_surface_from(const art_picture& picture) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int32_t y = 0; y < picture.height; y++)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch),
                    picture.rgba + size_t(y) * size_t(picture.width) * 4,
                    size_t(picture.width) * 4);
    return s;
}

bool sdl_load_art(int32_t id, bool want_cursor, art_picture* picture) {
    const os_resource r = os_find_resource(id);
    return r.bytes && art_decode(r.bytes, r.size, picture) && picture->is_cursor == want_cursor;
}

// Runs on SDL's timer thread: queue one timer event unless one is waiting.
uint32_t sdl_timer_tick(uint32_t interval, void* param) {
    const auto start = uintptr_t(param);
    const int t = int(start & ((1u << sdl_timer_slot_bits) - 1));
    if (!sdl_timer_pending[t].exchange(true)) {
        SDL_Event e{};
        e.type = sdl_timer_event;
        e.user.code = t;
        e.user.data1 = param;
        SDL_PushEvent(&e);
    }
    return interval;
}

} // namespace

// Our windows keep the size they ask for, said as a least and a most size,
// which tiling window managers and Wayland compositors take as a window to
// float rather than to tile. SDL's Wayland driver sends them only to a window
// that is shown, and the compositor decides at the window's first frame.
void sdl_keep_size(SDL_Window* window, int width, int height) {
    SDL_SetWindowMinimumSize(window, width, height);
    SDL_SetWindowMaximumSize(window, width, height);
}

void sdl_show_window(int index) {
    const sdl_window_slot& slot = sdl_windows[index];
    const core_window& place = core_windows[index];
    if (slot.adopted) return;
    SDL_ShowWindow(slot.window);
    if (!place.fullscreen && !(slot.sdl_flags & SDL_WINDOW_RESIZABLE))
        sdl_keep_size(slot.window, place.width, place.height);
}

void sdl_set_program_icon(SDL_Window* window) {
    static art_picture picture;
    if (!sdl_load_art(resource_icon, false, &picture)) return;
    if (SDL_Surface* s = sdl_surface_from(picture)) {
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
    }
}

int sdl_window_index_of_id(uint32_t sdl_window_id) {
    SDL_Window* w = SDL_GetWindowFromID(sdl_window_id);
    for (int i = 0; i < core_max_windows; i++)
        if (core_windows[i].used && sdl_windows[i].window == w) return i;
    return -1;
}

bool sdl_make_window(int index) {
    sdl_window_slot& slot = sdl_windows[index];
    const core_window& place = core_windows[index];
    // The driver's first load is the warm-up's, if one is under way.
    if (slot.sdl_flags & SDL_WINDOW_OPENGL) sdl_gl_warm_wait();
    sdl_apply_format(slot.format_set ? slot.format : sdl_default_format);
    const bool shown = slot.sdl_flags & SDL_WINDOW_SHOWN;
    const uint32_t flags = (slot.sdl_flags & ~uint32_t(SDL_WINDOW_SHOWN)) | SDL_WINDOW_HIDDEN;
    slot.window = SDL_CreateWindow(slot.title, place.x, place.y, place.width, place.height, flags);
    if (!slot.window) return false;
    const sdl_class_art& c = sdl_class_arts[place.class_index];
    if (c.icon) SDL_SetWindowIcon(slot.window, c.icon);
    if (place.fullscreen) {
        SDL_SetWindowDisplayMode(slot.window, &sdl_fullscreen_mode);
        SDL_SetWindowFullscreen(slot.window, SDL_WINDOW_FULLSCREEN);
    }
    if (shown) sdl_show_window(index);
    return true;
}

void sdl_window_finish() {
    for (int i = 0; i < core_max_windows; i++) {
        if (core_windows[i].used) SDL_DestroyWindow(sdl_windows[i].window);
        sdl_windows[i] = {};
    }
    core_window_finish();
}

// A picture that cannot be had leaves the default, as a missing resource
// would.
void window_driver_class_made(int c) {
    const os_window_class& info = core_classes[c].info;
    sdl_class_arts[c] = {};
    static art_picture picture;
    if (sdl_started && info.icon_id && sdl_load_art(info.icon_id, false, &picture))
        sdl_class_arts[c].icon = sdl_surface_from(picture);
    if (sdl_started && info.cursor_id && sdl_load_art(info.cursor_id, true, &picture)) {
        if (SDL_Surface* s = sdl_surface_from(picture)) {
            sdl_class_arts[c].cursor = SDL_CreateColorCursor(s, picture.hot_x, picture.hot_y);
            SDL_FreeSurface(s);
        }
    }
}

void window_driver_class_freed(int c) {
    sdl_class_art& art = sdl_class_arts[c];
    if (art.icon) SDL_FreeSurface(art.icon);
    if (art.cursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(art.cursor);
    }
    art = {};
}

// SDL keeps the windowed place itself and gives it back on leaving. The size
// it answers is the display's whole bounds, not what the window system has
// made of the window yet: the resize comes in its own time, and the frame
// is laid out for what it will be.
bool window_driver_fill_screen(int w, bool fill, int32_t* x, int32_t* y, int32_t* width,
                               int32_t* height) {
    if (sdl_windows[w].adopted) return false;
    SDL_Window* window = sdl_windows[w].window;
    SDL_Rect bounds{};
    if (fill && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return false;
    if (SDL_SetWindowFullscreen(window, fill ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    if (fill) {
        *x = bounds.x;
        *y = bounds.y;
        *width = bounds.w;
        *height = bounds.h;
    }
    sdl_x11_place_unmanaged(window, *x, *y, *width, *height);
    if (!fill && !(sdl_windows[w].sdl_flags & SDL_WINDOW_RESIZABLE))
        sdl_keep_size(window, *width, *height);
    return true;
}

void window_driver_minimise(os_window window) {
    const int i = core_window_index(window);
    if (i >= 0) SDL_MinimizeWindow(sdl_windows[i].window);
}

void window_driver_restore(os_window window) {
    const int i = core_window_index(window);
    if (i >= 0) SDL_RestoreWindow(sdl_windows[i].window);
}

bool window_driver_started() {
    return sdl_started;
}

bool window_driver_fullscreen_mode(int32_t* width, int32_t* height) {
    *width = sdl_fullscreen_mode.w;
    *height = sdl_fullscreen_mode.h;
    return sdl_fullscreen_pending;
}

bool window_driver_open(int w, const char* title, uint32_t style) {
    sdl_window_slot& slot = sdl_windows[w];
    slot = {};
    std::snprintf(slot.title, sizeof slot.title, "%s", title);
    // Captionless either way; SDL draws no thin border of its own.
    slot.sdl_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS |
                     ((style & os_style_visible) ? SDL_WINDOW_SHOWN : 0);
    if (!sdl_make_window(w)) {
        slot = {};
        return false;
    }
    const int c = core_windows[w].class_index;
    if (sdl_class_arts[c].cursor) SDL_SetCursor(sdl_class_arts[c].cursor);
    return true;
}

// SDL takes a foreign X window for GL only when told before; the window's
// own visual is then the one GL draws with.
bool window_driver_adopt(int w, uint64_t native, int32_t* width, int32_t* height) {
    sdl_window_slot& slot = sdl_windows[w];
    slot = {};
    const uint64_t id = native ? native : sdl_x11_root_window();
    if (id == 0) return false;
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    slot.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(id)));
    if (!slot.window) return false;
    slot.adopted = true;
    slot.sdl_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_FOREIGN | SDL_WINDOW_SHOWN;
    slot.format = sdl_default_format;
    SDL_GetWindowSize(slot.window, width, height);
    return true;
}

// Shown already when made so.
void window_driver_created(int, uint32_t) {}

void window_driver_close(int w) {
    SDL_DestroyWindow(sdl_windows[w].window);
    sdl_windows[w] = {};
}

void window_driver_focus(int w) {
    SDL_SetWindowInputFocus(sdl_windows[w].window);
}

void window_driver_show_cursor(bool visible) {
    if (sdl_started) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool os_show_window(os_window window, int32_t) {
    const int i = core_window_index(window);
    if (i < 0) return false;
    sdl_show_window(i);
    sdl_windows[i].sdl_flags |= SDL_WINDOW_SHOWN;
    return true;
}

bool os_set_foreground(os_window window) {
    const int i = core_window_index(window);
    if (i < 0) return false;
    SDL_RaiseWindow(sdl_windows[i].window);
    return true;
}

// Without an event type of our own there is nothing for a tick to queue.
bool window_driver_start_timer(int t, uint32_t milliseconds) {
    if (!sdl_timer_event) return false;
    sdl_timer_pending[t] = false;
    ++sdl_timer_starts[t];
    const uintptr_t start = uintptr_t(sdl_timer_starts[t]) << sdl_timer_slot_bits | uintptr_t(t);
    sdl_timer_ids[t] = SDL_AddTimer(milliseconds, sdl_timer_tick, reinterpret_cast<void*>(start));
    return sdl_timer_ids[t] != 0;
}

void window_driver_stop_timer(int t) {
    SDL_RemoveTimer(sdl_timer_ids[t]);
    sdl_timer_ids[t] = 0;
}

bool sdl_timer_message(const SDL_UserEvent& event, os_message* message) {
    const int t = event.code;
    if (t < 0 || t >= core_max_timers) return false;
    const uintptr_t start = uintptr_t(sdl_timer_starts[t]) << sdl_timer_slot_bits | uintptr_t(t);
    if (uintptr_t(event.data1) != start) return false; // from a timer since killed
    sdl_timer_pending[t] = false;
    return core_timer_message(t, message);
}
