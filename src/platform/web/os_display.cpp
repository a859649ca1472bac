// The screen and display modes in a page. A page cannot change the display's
// mode: an accepted full-screen mode is the browser's full screen, entered by
// the window that covers the mode, with the canvas at the mode's size scaled
// to the screen pixel by pixel (nearest neighbour, the aspect kept). Leaving
// it (the browser's own Escape) shows the canvas at its size again.
#include "platform/os_display.h"

#include <emscripten.h>

#include "platform/web/web_internal.h"

bool web_fullscreen_pending = false;
int32_t web_fullscreen_width = 0, web_fullscreen_height = 0;

namespace {

// clang-format off
EM_JS(int, web_screen_side, (int height), {
    if (typeof screen == 'undefined') return 0;
    return height ? screen.height : screen.width;
});
// The browser's full screen for the canvas, asked at once: the Retro! click
// that led here still counts as the user's (browsers allow full screen for a
// few seconds after one); where the browser refuses, the next click or key
// asks again. In full screen the canvas keeps its size and is scaled to the
// screen pixel by pixel, its aspect kept; out of it, it shows at its size.
EM_JS(void, web_fullscreen_js, (int enter), {
    var canvas = Module.canvas;
    if (!Module.webFullscreenWatch) {
        Module.webFullscreenWatch = true;
        document.addEventListener("fullscreenchange", function() {
            var on = document.fullscreenElement === canvas;
            canvas.style.width = on ? "100vw" : "";
            canvas.style.height = on ? "100vh" : "";
            canvas.style.objectFit = on ? "contain" : "";
            canvas.style.background = on ? "#000" : "";
            document.body.dataset.fullscreen = on ? "on" : "off";
        });
    }
    var again = function() {
        document.removeEventListener("mousedown", again, true);
        document.removeEventListener("keydown", again, true);
        if (Module.webFullscreenWanted && canvas.requestFullscreen) canvas.requestFullscreen().catch(function() {});
    };
    Module.webFullscreenWanted = !!enter;
    if (enter) {
        // In a frame whose host has not allowed it full screen (the iframe's
        // allow attribute) there is none to ask for: the intro shows in the
        // frame at the mode's size, as once full screen is left.
        if (!canvas.requestFullscreen || !document.fullscreenEnabled) return;
        canvas.requestFullscreen().catch(function() {
            document.addEventListener("mousedown", again, true);
            document.addEventListener("keydown", again, true);
        });
    } else if (document.fullscreenElement) {
        document.exitFullscreen().catch(function() {});
    }
});
// clang-format on

} // namespace

void web_enter_fullscreen() {
    web_fullscreen_js(1);
}

void web_leave_fullscreen() {
    web_fullscreen_js(0);
}

void web_display_finish() {
    web_fullscreen_pending = false;
    web_fullscreen_width = web_fullscreen_height = 0;
}

int32_t os_screen_width() {
    return web_screen_side(0);
}

int32_t os_screen_height() {
    return web_screen_side(1);
}

int32_t os_change_display_mode(const os_display_mode* mode, uint32_t) {
    if (!mode) {
        if (web_fullscreen_pending) web_leave_fullscreen();
        web_fullscreen_pending = false;
        return os_mode_change_done;
    }
    if (!web_started || mode->size < sizeof(os_display_mode)) return os_mode_change_failed;
    if (!(mode->fields & os_mode_width) || !(mode->fields & os_mode_height) || mode->width == 0 ||
        mode->height == 0)
        return os_mode_change_bad_mode;
    web_fullscreen_width = int32_t(mode->width);
    web_fullscreen_height = int32_t(mode->height);
    web_fullscreen_pending = true;
    return os_mode_change_done;
}

// The rate is that of the animation frames seen so far; before any, the
// usual 60.
bool os_read_display_mode(os_display_mode* mode) {
    if (!mode || mode->size < sizeof(os_display_mode) || !web_started) return false;
    const int32_t hz = web_refresh_hz();
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = 32;
    mode->width = uint32_t(os_screen_width());
    mode->height = uint32_t(os_screen_height());
    mode->refresh_hz = uint32_t(hz > 0 ? hz : 60);
    return true;
}
