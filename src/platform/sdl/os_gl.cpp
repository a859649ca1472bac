// Pixel formats and GL contexts over SDL (devices and the choice of a format
// are the core's). A window is its own device context for its whole life; its
// pixel format becomes the SDL GL attributes, and since those fix the
// window's visual, a format unlike the one the window was made with makes the
// window again.
#include "platform/os_gl.h"

#include <cstring>
#include <ctime>
#include <string>

#include <GL/gl.h>
#include <SDL.h>

#include "platform/core/gl_driver.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/swap_pace.h"

namespace {

sdl_context_slot sdl_contexts[sdl_max_contexts];
std::string sdl_extensions;
os_gl_context sdl_extensions_context{};

int sdl_context_index(os_gl_context context) {
    const uintptr_t v = uintptr_t(context);
    if (v == 0 || v > sdl_max_contexts || !sdl_contexts[v - 1].used) return -1;
    return int(v - 1);
}

swap_pace sdl_pace{};

// The rate of the display the current window is on; 0 when it tells none
// (a virtual X server reports none).
int32_t sdl_current_refresh() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// The driver is told, where it can be (a virtual X server's cannot), and
// the swap keeps the interval itself whatever the driver makes of it: one
// that takes it and then does not wait is common. So it always succeeds.
int32_t sdl_swap_interval(int32_t interval) {
    SDL_GL_SetSwapInterval(interval);
    swap_pace_set(&sdl_pace, interval, sdl_current_refresh(),
                  int64_t(SDL_GetPerformanceFrequency()));
    return 1;
}

// Sleeps until the counter reads `due`; a few tens of microseconds early is
// close enough. A signal cuts a sleep short; the loop goes on sleeping.
void sdl_wait_until(int64_t due) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    if (frequency == 0) return;
    for (;;) {
        const int64_t now = int64_t(SDL_GetPerformanceCounter());
        if (now >= due) return;
        const uint64_t ns = uint64_t(due - now) * 1000000000ull / frequency;
        if (ns < 50000) return;
        timespec wait{};
        wait.tv_sec = time_t(ns / 1000000000ull);
        wait.tv_nsec = long(ns % 1000000000ull);
        nanosleep(&wait, nullptr);
    }
}

} // namespace

void sdl_apply_format(const sdl_gl_format& f) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.double_buffer);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, f.accum_red);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, f.accum_green);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, f.accum_blue);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, f.accum_alpha);
    // OpenGL 1.1 drawing: any compatibility context will do.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void sdl_gl_finish() {
    sdl_gl_warm_wait();
    if (sdl_started) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    for (sdl_context_slot& c : sdl_contexts) {
        if (c.used) SDL_GL_DeleteContext(c.context);
        c = {};
    }
    sdl_extensions.clear();
    sdl_extensions_context = {};
    sdl_pace = {};
}

// The format is made from the request: a second request must come to the
// same format, and one unlike that of the window's visual makes the window
// again. (A page has one drawing buffer whatever the request.)
bool gl_driver_set_pixel_format(int i, const os_pixel_format_request& r) {
    sdl_window_slot& slot = sdl_windows[i];
    const int channel = r.colour_bits >= 24 ? 8 : r.colour_bits >= 15 ? 5 : 3;
    sdl_gl_format f = {r.red_bits ? r.red_bits : channel,
                       r.green_bits ? r.green_bits : channel,
                       r.blue_bits ? r.blue_bits : channel,
                       r.alpha_bits,
                       r.depth_bits,
                       r.stencil_bits,
                       (r.flags & os_format_double_buffer) ? 1 : 0,
                       r.accum_red_bits,
                       r.accum_green_bits,
                       r.accum_blue_bits,
                       r.accum_alpha_bits};
    // A window's format is set once.
    if (slot.format_set) return f == slot.format;
    // Another program's window keeps the visual it has.
    if (slot.adopted) {
        slot.format = f;
        slot.format_set = true;
        return true;
    }
    slot.format = f;
    slot.format_set = true;
    if (f == sdl_default_format) return true;
    // The visual is fixed when the window is made: make it again for this one.
    SDL_DestroyWindow(slot.window);
    if (!sdl_make_window(i)) {
        // No window to be had again: its slot is free.
        slot = {};
        core_windows[i] = {};
        return false;
    }
    return true;
}

os_gl_context os_gl_create_context(os_device device) {
    const int i = core_device_index(device);
    if (i < 0 || !sdl_windows[i].format_set) return {};
    int index = -1;
    for (int c = 0; c < sdl_max_contexts && index < 0; c++)
        if (!sdl_contexts[c].used) index = c;
    if (index < 0) return {};
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    sdl_apply_format(sdl_windows[i].format);
    SDL_GLContext context = SDL_GL_CreateContext(sdl_windows[i].window);
    if (!context) return {};
    // SDL makes a new context current; here making current is a step of its own.
    SDL_GL_MakeCurrent(previous_window, previous);
    sdl_contexts[index] = {true, context, i};
    return os_gl_context(uintptr_t(index) + 1);
}

bool os_gl_make_current(os_device device, os_gl_context context) {
    if (context == os_gl_context{}) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        return true;
    }
    const int c = sdl_context_index(context);
    const int i = core_device_index(device);
    if (c < 0 || i < 0) return false;
    return SDL_GL_MakeCurrent(sdl_windows[i].window, sdl_contexts[c].context) == 0;
}

bool os_gl_delete_context(os_gl_context context) {
    const int c = sdl_context_index(context);
    if (c < 0) return false;
    if (SDL_GL_GetCurrentContext() == sdl_contexts[c].context)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(sdl_contexts[c].context);
    sdl_contexts[c] = {};
    sdl_pace = {}; // the interval was the context's
    if (sdl_extensions_context == context) sdl_extensions_context = {}, sdl_extensions.clear();
    return true;
}

// The window system's swap control is ours, over SDL's where SDL has one: it
// is offered under the name the shell looks for on every context.
const char* os_gl_extensions() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current) return nullptr;
    os_gl_context handle{};
    for (int c = 0; c < sdl_max_contexts; c++)
        if (sdl_contexts[c].used && sdl_contexts[c].context == current)
            handle = os_gl_context(uintptr_t(c) + 1);
    if (handle != sdl_extensions_context || sdl_extensions.empty()) {
        const GLubyte* gl = glGetString(GL_EXTENSIONS);
        sdl_extensions = gl ? reinterpret_cast<const char*>(gl) : "";
        sdl_extensions += " WGL_EXT_swap_control";
        sdl_extensions_context = handle;
    }
    return sdl_extensions.c_str();
}

os_gl_entry os_gl_lookup(const char* name) {
    if (!name || !SDL_GL_GetCurrentContext()) return nullptr;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return reinterpret_cast<os_gl_entry>(&sdl_swap_interval);
    return reinterpret_cast<os_gl_entry>(SDL_GL_GetProcAddress(name));
}

// A window manager that gives the window another size than it asked for (a
// tiling one, or a user's forced resize) would leave the frame in the corner
// that GL counts from: its viewport is centred in what the window got, the
// rest cleared black as every frame clears. The shell sets its viewport once,
// for the size it asked for.
void sdl_centre_viewport(int index) {
    sdl_window_slot& slot = sdl_windows[index];
    const core_window& place = core_windows[index];
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(slot.window, &width, &height);
    if (width == slot.drawable_width && height == slot.drawable_height) return;
    slot.drawable_width = width;
    slot.drawable_height = height;
    if (width <= 0 || height <= 0 || SDL_GL_GetCurrentWindow() != slot.window) return;
    if (width == place.width && height == place.height && !slot.viewport_moved) return;
    glViewport((width - place.width) / 2, (height - place.height) / 2, place.width, place.height);
    slot.viewport_moved = true;
}

void os_gl_prepare() {
    sdl_gl_warm_start();
}

bool os_swap_buffers(os_device device) {
    const int i = core_device_index(device);
    if (i < 0) return false;
    const int64_t before = int64_t(SDL_GetPerformanceCounter());
    SDL_GL_SwapWindow(sdl_windows[i].window);
    const int64_t after = int64_t(SDL_GetPerformanceCounter());
    if (!core_windows[i].fullscreen) sdl_centre_viewport(i);
    sdl_wait_until(swap_pace_after_swap(&sdl_pace, before, after));
    return true;
}
