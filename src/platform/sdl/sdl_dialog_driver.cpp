// The portable dialogs' windows over SDL: an ordinary decorated SDL window a
// dialog, its pixels put on the window's surface, and SDL's events for it
// turned into the dialog's input.
#include <SDL.h>

#include "platform/core/dialog_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace {

SDL_Window* dialog_windows[dialog_driver_slots];

// Events of other windows (there are none while the dialog runs) are dropped.
bool sdl_dialog_input(uint32_t id, const SDL_Event& e, dialog_input* in) {
    *in = {};
    switch (e.type) {
    case SDL_QUIT:
        in->kind = dialog_input_kind::close;
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != id) return false;
        in->kind = e.window.event == SDL_WINDOWEVENT_CLOSE        ? dialog_input_kind::close
                   : e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? dialog_input_kind::focus_lost
                                                                  : dialog_input_kind::repaint;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.windowID != id) return false;
        in->kind = e.type == SDL_KEYDOWN ? dialog_input_kind::key_down : dialog_input_kind::key_up;
        in->key = sdl_virtual_key(e.key.keysym);
        in->repeat = e.key.repeat != 0;
        in->shift = e.key.keysym.mod & KMOD_SHIFT;
        in->alt = e.key.keysym.mod & KMOD_ALT;
        return in->key != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) return false;
        in->kind = e.type == SDL_MOUSEBUTTONDOWN ? dialog_input_kind::left_down
                                                 : dialog_input_kind::left_up;
        in->x = e.button.x;
        in->y = e.button.y;
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != id) return false;
        in->kind = dialog_input_kind::motion;
        in->x = e.motion.x;
        in->y = e.motion.y;
        return true;
    default:
        return false;
    }
}

} // namespace

// Nobody could answer a dialog on a driver that shows nothing.
bool dialog_driver_usable() {
    return sdl_started && !sdl_driver_shows_nothing(SDL_GetCurrentVideoDriver());
}

bool dialog_driver_open(int d, const char* title, int32_t x, int32_t y, int32_t width,
                        int32_t height, bool centred) {
    // SDL's own pixel path where the video driver has one: a GL-backed
    // window surface would make SDL remake the window, and the dialog needs
    // no GL. Wayland's driver has none, and there the surface must be SDL's
    // GL-backed one or the window never shows.
    if (!sdl_driver_has_framebuffer(SDL_GetCurrentVideoDriver()))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_DEFAULT);
    else
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    dialog_windows[d] = SDL_CreateWindow(title, centred ? int(SDL_WINDOWPOS_CENTERED) : x,
                                         centred ? int(SDL_WINDOWPOS_CENTERED) : y, width, height,
                                         SDL_WINDOW_HIDDEN);
    if (!dialog_windows[d]) return false;
    // The system's dialogs show their program's icon in the title bar and the
    // task bar; ours, like the intro window, the program's own.
    sdl_set_program_icon(dialog_windows[d]);
    return true;
}

void dialog_driver_show(int d) {
    SDL_ShowWindow(dialog_windows[d]);
    int width = 0, height = 0;
    SDL_GetWindowSize(dialog_windows[d], &width, &height);
    sdl_keep_size(dialog_windows[d], width, height);
    SDL_RaiseWindow(dialog_windows[d]);
    SDL_SetWindowInputFocus(dialog_windows[d]);
}

void dialog_driver_present(int d, const uint32_t* pixels, int32_t width, int32_t height) {
    SDL_Surface* surface = SDL_GetWindowSurface(dialog_windows[d]);
    if (!surface) return;
    const int w = surface->w < width ? surface->w : width;
    const int h = surface->h < height ? surface->h : height;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, pixels, width * 4, surface->format->format,
                      surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(dialog_windows[d]);
}

bool dialog_driver_poll(int d, dialog_input* input) {
    const uint32_t id = SDL_GetWindowID(dialog_windows[d]);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (sdl_dialog_input(id, e, input)) return true;
    return false;
}

// Polled with a short sleep rather than waited for: SDL's wait wakes itself
// with an event sent to the window, and one still on its way when a click has
// ended the dialog and its window is gone is an X error that ends the
// process. The sleep also lets a signal be seen.
void dialog_driver_idle(int) {
    sdl_gl_warm_idle();
    SDL_Delay(10);
}

bool dialog_driver_interrupted() {
    if (!sdl_interrupted) return false;
    sdl_interrupted = 0;
    return true;
}

void dialog_driver_close(int d) {
    if (dialog_windows[d]) SDL_DestroyWindow(dialog_windows[d]);
    dialog_windows[d] = nullptr;
}
