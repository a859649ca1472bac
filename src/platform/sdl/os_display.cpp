// The desktop's size and display modes over SDL. SDL changes modes only for a
// full-screen window, so an accepted change is kept and takes effect on the
// full-screen window made while it holds (os_create_window).
#include "platform/os_display.h"

#include <SDL.h>

#include "platform/sdl/sdl_internal.h"

bool sdl_fullscreen_pending = false;
SDL_DisplayMode sdl_fullscreen_mode;

void sdl_display_finish() {
    sdl_fullscreen_pending = false;
    sdl_fullscreen_mode = {};
}

int32_t os_screen_width() {
    SDL_DisplayMode m;
    return sdl_started && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.w : 0;
}

int32_t os_screen_height() {
    SDL_DisplayMode m;
    return sdl_started && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.h : 0;
}

int32_t os_change_display_mode(const os_display_mode* mode, uint32_t) {
    if (!mode) {
        sdl_fullscreen_pending = false;
        for (int i = 0; i < core_max_windows; i++) {
            if (core_windows[i].used && core_windows[i].fullscreen) {
                SDL_SetWindowFullscreen(sdl_windows[i].window, 0);
                core_windows[i].fullscreen = false;
            }
        }
        return os_mode_change_done;
    }
    if (!sdl_started || mode->size < sizeof(os_display_mode)) return os_mode_change_failed;
    // A mode whose rate the display does not tell (a virtual X server's, some
    // drivers') may be running at the rate asked for: it is taken when no mode
    // of that size is known to have the rate.
    const int count = SDL_GetNumDisplayModes(0);
    bool found = false;
    SDL_DisplayMode chosen{};
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        if ((mode->fields & os_mode_width) && uint32_t(m.w) != mode->width) continue;
        if ((mode->fields & os_mode_height) && uint32_t(m.h) != mode->height) continue;
        // 32 bits per pixel: four bytes a pixel, whether the fourth is used or not.
        if ((mode->fields & os_mode_bits_per_pixel) &&
            uint32_t(SDL_BYTESPERPIXEL(m.format)) * 8 != mode->bits_per_pixel)
            continue;
        if ((mode->fields & os_mode_refresh) && uint32_t(m.refresh_rate) != mode->refresh_hz) {
            if (m.refresh_rate == 0 && !found) {
                found = true;
                chosen = m;
            }
            continue;
        }
        found = true;
        chosen = m;
        break;
    }
    if (!found) return os_mode_change_bad_mode;
    sdl_fullscreen_mode = chosen;
    sdl_fullscreen_pending = true;
    return os_mode_change_done;
}

bool os_read_display_mode(os_display_mode* mode) {
    if (!mode || mode->size < sizeof(os_display_mode) || !sdl_started) return false;
    int display = 0;
    for (int i = 0; i < core_max_windows; i++)
        if (core_windows[i].used) display = SDL_GetWindowDisplayIndex(sdl_windows[i].window);
    SDL_DisplayMode m;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &m) != 0) return false;
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = uint32_t(SDL_BYTESPERPIXEL(m.format)) * 8;
    mode->width = uint32_t(m.w);
    mode->height = uint32_t(m.h);
    mode->refresh_hz = uint32_t(m.refresh_rate);
    return true;
}
