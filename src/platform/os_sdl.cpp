// The operating-system layer over SDL2: windows with an OpenGL context, SDL
// events turned into the window messages the shell's procedure expects,
// display modes, message boxes, the counters.
#include "platform/os.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <GL/gl.h>
#include <SDL.h>

#include "platform/art_file.h"
#include "platform/resources.h"

namespace {

constexpr int sdl_max_classes = 4;
constexpr int sdl_max_windows = 4;
constexpr int sdl_max_contexts = 4;
constexpr int sdl_max_timers = 8;
constexpr size_t sdl_name_length = 64;

struct sdl_class {
    bool used;
    char name[sdl_name_length];
    os_window_class info;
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

struct sdl_window_slot {
    bool used;
    SDL_Window* window;
    int class_index;
    char title[256];
    int32_t x, y, width, height;
    uint32_t sdl_flags;
    bool fullscreen;
    bool format_set;
    sdl_gl_format format;
};

struct sdl_context_slot {
    bool used;
    SDL_GLContext context;
    int window_index;
};

struct sdl_timer_slot {
    bool used;
    SDL_TimerID id;
    uintptr_t timer_id;
    os_window window;
    std::atomic<bool> pending;
};

bool sdl_started = false;
uint32_t sdl_timer_event = 0;
sdl_class sdl_classes[sdl_max_classes];
sdl_window_slot sdl_windows[sdl_max_windows];
sdl_context_slot sdl_contexts[sdl_max_contexts];
sdl_timer_slot sdl_timers[sdl_max_timers];

// The standard double-buffered window with 8 bits a channel and a 16-bit
// depth buffer, so that the usual request needs no second window.
constexpr sdl_gl_format sdl_default_format = {8, 8, 8, 0, 16, 0, 1, 0, 0, 0, 0};

bool sdl_fullscreen_pending = false;
SDL_DisplayMode sdl_fullscreen_mode;

int32_t sdl_cursor_count = 0;
bool sdl_quit_pending = false;
int32_t sdl_quit_code = 0;
// Ctrl+C or a SIGTERM: turned into a close request on the next poll, so the
// program still shuts down in order and puts the display mode back.
volatile std::sig_atomic_t sdl_interrupted = 0;
uintptr_t sdl_buttons = 0;
os_window sdl_focus{};

std::string sdl_extensions;
os_gl_context sdl_extensions_context{};

int sdl_window_index(os_window window) {
    const uintptr_t v = uintptr_t(window);
    if (v == 0 || v > sdl_max_windows || !sdl_windows[v - 1].used) return -1;
    return int(v - 1);
}

os_window sdl_window_handle(int index) {
    return os_window(uintptr_t(index) + 1);
}

int sdl_window_index_of_device(os_device device) {
    return sdl_window_index(os_window(device));
}

int sdl_window_index_of_id(uint32_t id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    for (int i = 0; i < sdl_max_windows; i++)
        if (sdl_windows[i].used && sdl_windows[i].window == w) return i;
    return -1;
}

int sdl_context_index(os_gl_context context) {
    const uintptr_t v = uintptr_t(context);
    if (v == 0 || v > sdl_max_contexts || !sdl_contexts[v - 1].used) return -1;
    return int(v - 1);
}

int sdl_class_index(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < sdl_max_classes; i++)
        if (sdl_classes[i].used && std::strcmp(sdl_classes[i].name, name) == 0) return i;
    return -1;
}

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

// Makes the slot's SDL window from its stored parameters.
bool sdl_make_window(sdl_window_slot& slot) {
    sdl_apply_format(slot.format_set ? slot.format : sdl_default_format);
    const bool shown = slot.sdl_flags & SDL_WINDOW_SHOWN;
    const uint32_t flags = (slot.sdl_flags & ~uint32_t(SDL_WINDOW_SHOWN)) | SDL_WINDOW_HIDDEN;
    slot.window = SDL_CreateWindow(slot.title, slot.x, slot.y, slot.width, slot.height, flags);
    if (!slot.window) return false;
    const sdl_class& c = sdl_classes[slot.class_index];
    if (c.icon) SDL_SetWindowIcon(slot.window, c.icon);
    if (slot.fullscreen) {
        SDL_SetWindowDisplayMode(slot.window, &sdl_fullscreen_mode);
        SDL_SetWindowFullscreen(slot.window, SDL_WINDOW_FULLSCREEN);
    }
    if (shown) SDL_ShowWindow(slot.window);
    return true;
}

int32_t sdl_swap_interval(int32_t interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

// Whether SDL can set the swap interval on the current context: setting it to
// what it is changes nothing and fails where there is no support.
bool sdl_swap_interval_supported() {
    return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
}

uint32_t sdl_virtual_key(const SDL_Keysym& key) {
    const SDL_Keycode k = key.sym;
    if (k >= SDLK_a && k <= SDLK_z) return os_key_letter_a + uint32_t(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return os_key_digit_0 + uint32_t(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return os_key_f1 + uint32_t(k - SDLK_F1);
    switch (k) {
    case SDLK_ESCAPE:
        return os_key_escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return os_key_return;
    case SDLK_SPACE:
        return os_key_space;
    case SDLK_TAB:
        return os_key_tab;
    case SDLK_BACKSPACE:
        return os_key_backspace;
    case SDLK_LEFT:
        return os_key_left;
    case SDLK_RIGHT:
        return os_key_right;
    case SDLK_UP:
        return os_key_up;
    case SDLK_DOWN:
        return os_key_down;
    case SDLK_INSERT:
        return os_key_insert;
    case SDLK_DELETE:
        return os_key_delete;
    case SDLK_HOME:
        return os_key_home;
    case SDLK_END:
        return os_key_end;
    case SDLK_PAGEUP:
        return os_key_page_up;
    case SDLK_PAGEDOWN:
        return os_key_page_down;
    case SDLK_PAUSE:
        return os_key_pause;
    case SDLK_CAPSLOCK:
        return os_key_caps_lock;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return os_key_shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return os_key_control;
    case SDLK_LALT:
    case SDLK_RALT:
        return os_key_alt;
    default:
        return 0;
    }
}

uintptr_t sdl_modifier_bits() {
    const SDL_Keymod m = SDL_GetModState();
    return (m & KMOD_SHIFT ? os_button_shift : 0) | (m & KMOD_CTRL ? os_button_control : 0);
}

uintptr_t sdl_button_bit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return os_button_left;
    case SDL_BUTTON_RIGHT:
        return os_button_right;
    case SDL_BUTTON_MIDDLE:
        return os_button_middle;
    default:
        return 0;
    }
}

intptr_t sdl_activation(int index, bool active) {
    const bool minimised = SDL_GetWindowFlags(sdl_windows[index].window) & SDL_WINDOW_MINIMIZED;
    return intptr_t((active && !minimised ? os_activate_active : os_activate_inactive) |
                    (minimised ? os_activate_minimised_flag : 0));
}

// A close request to the first window, or the end at once without one.
bool sdl_close_request(os_message* m) {
    for (int i = 0; i < sdl_max_windows; i++) {
        if (sdl_windows[i].used) {
            *m = {sdl_window_handle(i), os_msg_close, 0, 0};
            return true;
        }
    }
    os_post_quit(0);
    return false;
}

// One SDL event becomes at most one message; false when it means nothing here.
bool sdl_translate(const SDL_Event& e, os_message* m) {
    *m = {};
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        const int i = sdl_window_index_of_id(e.window.windowID);
        if (i < 0) return false;
        m->window = sdl_window_handle(i);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            m->id = os_msg_activate;
            m->wparam = uintptr_t(sdl_activation(i, true));
            sdl_focus = m->window;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            m->id = os_msg_activate;
            m->wparam = uintptr_t(sdl_activation(i, false));
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                m->wparam = os_activate_inactive | os_activate_minimised_flag;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            m->id = os_msg_close;
            return true;
        default:
            return false;
        }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int i = sdl_window_index_of_id(e.key.windowID);
        const uint32_t key = sdl_virtual_key(e.key.keysym);
        if (i < 0 || key == 0) return false;
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = e.key.keysym.mod & KMOD_ALT;
        const bool system = alt || key == os_key_f10;
        m->window = sdl_window_handle(i);
        m->id = system ? (down ? os_msg_system_key_down : os_msg_system_key_up)
                       : (down ? os_msg_key_down : os_msg_key_up);
        m->wparam = key;
        // Repeat count 1, scan code, Alt as the context bit, previous state and
        // transition the way key messages carry them.
        uint32_t l = 1 | (uint32_t(e.key.keysym.scancode) & 0xFF) << 16;
        if (alt) l |= 1u << 29;
        if (!down || e.key.repeat) l |= 1u << 30;
        if (!down) l |= 1u << 31;
        m->lparam = intptr_t(int32_t(l));
        return true;
    }
    case SDL_TEXTINPUT: {
        // Characters come from SDL's own text input; plain ASCII is all that is
        // passed on.
        const int i = sdl_window_index_of_id(e.text.windowID);
        const unsigned char c = static_cast<unsigned char>(e.text.text[0]);
        if (i < 0 || c == 0 || c >= 0x80) return false;
        *m = {sdl_window_handle(i), os_msg_char, c, 1};
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int i = sdl_window_index_of_id(e.button.windowID);
        const uintptr_t bit = sdl_button_bit(e.button.button);
        if (i < 0 || bit == 0) return false;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        sdl_buttons = down ? (sdl_buttons | bit) : (sdl_buttons & ~bit);
        if (bit == os_button_middle) return false;
        m->window = sdl_window_handle(i);
        if (bit == os_button_left)
            m->id = down ? os_msg_left_down : os_msg_left_up;
        else
            m->id = down ? os_msg_right_down : os_msg_right_up;
        m->wparam = sdl_buttons | sdl_modifier_bits();
        m->lparam = os_make_position(e.button.x, e.button.y);
        return true;
    }
    case SDL_MOUSEMOTION: {
        const int i = sdl_window_index_of_id(e.motion.windowID);
        if (i < 0) return false;
        m->window = sdl_window_handle(i);
        m->id = os_msg_mouse_move;
        m->wparam = sdl_buttons | sdl_modifier_bits();
        m->lparam = os_make_position(e.motion.x, e.motion.y);
        return true;
    }
    case SDL_QUIT:
        // A request to end from outside (the last window closing sends none).
        return sdl_close_request(m);
    default:
        if (e.type == sdl_timer_event && sdl_timer_event != 0) {
            const int t = e.user.code;
            if (t < 0 || t >= sdl_max_timers || !sdl_timers[t].used) return false;
            sdl_timers[t].pending = false;
            if (sdl_window_index(sdl_timers[t].window) < 0) return false;
            *m = {sdl_timers[t].window, os_msg_timer, sdl_timers[t].timer_id, 0};
            return true;
        }
        return false;
    }
}

// Runs on SDL's timer thread: queue one timer event unless one is waiting.
uint32_t sdl_timer_tick(uint32_t interval, void* param) {
    const int t = int(reinterpret_cast<intptr_t>(param));
    if (!sdl_timers[t].pending.exchange(true)) {
        SDL_Event e{};
        e.type = sdl_timer_event;
        e.user.code = t;
        SDL_PushEvent(&e);
    }
    return interval;
}

void sdl_on_interrupt(int) {
    sdl_interrupted = 1;
}

// Only where nobody else has claimed the signal.
void sdl_catch_interrupts() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = sdl_on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}

// The drivers that show nothing: fine when asked for by name (tests, a
// recording), but fallen back to on their own they would leave the intro
// running unseen for ever.
bool sdl_driver_shows_nothing(const char* name) {
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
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
    else if (wayland && *wayland)
        std::fprintf(stderr, "cracktro: cannot open the Wayland display \"%s\".\n", wayland);
    else
        std::fprintf(stderr, "cracktro: there is no display to show the intro on: neither "
                             "DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop "
                             "session.\n");
}

} // namespace

bool os_start() {
    if (sdl_started) return true;
    // A closed window must reach the window procedure as a close request, not
    // end the program behind its back.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // With SDL's handlers for SIGINT and SIGTERM in place its X11 message
    // boxes fail at once; ours only raise a flag that the next poll reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_catch_interrupts();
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
    sdl_started = true;
    sdl_timer_event = SDL_RegisterEvents(1);
    if (sdl_timer_event == uint32_t(-1)) sdl_timer_event = 0;
    return true;
}

void os_finish() {
    for (int t = 0; t < sdl_max_timers; t++)
        if (sdl_timers[t].used) SDL_RemoveTimer(sdl_timers[t].id), sdl_timers[t].used = false;
    if (sdl_started) SDL_Quit();
    sdl_started = false;
}

os_instance os_module_instance() {
    return os_instance(1);
}

int32_t os_screen_width() {
    SDL_DisplayMode m;
    return sdl_started && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.w : 0;
}

int32_t os_screen_height() {
    SDL_DisplayMode m;
    return sdl_started && SDL_GetDesktopDisplayMode(0, &m) == 0 ? m.h : 0;
}

// SDL changes modes only for a full-screen window, so an accepted change is
// kept and takes effect on the full-screen window made while it holds.
int32_t os_change_display_mode(const os_display_mode* mode, uint32_t) {
    if (!mode) {
        sdl_fullscreen_pending = false;
        for (sdl_window_slot& w : sdl_windows) {
            if (w.used && w.fullscreen) {
                SDL_SetWindowFullscreen(w.window, 0);
                w.fullscreen = false;
            }
        }
        return os_mode_change_done;
    }
    if (!sdl_started || mode->size < sizeof(os_display_mode)) return os_mode_change_failed;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        if ((mode->fields & os_mode_width) && uint32_t(m.w) != mode->width) continue;
        if ((mode->fields & os_mode_height) && uint32_t(m.h) != mode->height) continue;
        if ((mode->fields & os_mode_refresh) && uint32_t(m.refresh_rate) != mode->refresh_hz)
            continue;
        // 32 bits per pixel: four bytes a pixel, whether the fourth is used or not.
        if ((mode->fields & os_mode_bits_per_pixel) &&
            uint32_t(SDL_BYTESPERPIXEL(m.format)) * 8 != mode->bits_per_pixel)
            continue;
        sdl_fullscreen_mode = m;
        sdl_fullscreen_pending = true;
        return os_mode_change_done;
    }
    return os_mode_change_bad_mode;
}

bool os_read_display_mode(os_display_mode* mode) {
    if (!mode || mode->size < sizeof(os_display_mode) || !sdl_started) return false;
    int display = 0;
    for (const sdl_window_slot& w : sdl_windows)
        if (w.used) display = SDL_GetWindowDisplayIndex(w.window);
    SDL_DisplayMode m;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &m) != 0) return false;
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = uint32_t(SDL_BYTESPERPIXEL(m.format)) * 8;
    mode->width = uint32_t(m.w);
    mode->height = uint32_t(m.h);
    mode->refresh_hz = uint32_t(m.refresh_rate);
    return true;
}

bool os_register_class(const os_window_class* window_class) {
    if (!window_class || !window_class->procedure || !window_class->name) return false;
    if (std::strlen(window_class->name) >= sdl_name_length) return false;
    if (sdl_class_index(window_class->name) >= 0) return false;
    for (sdl_class& c : sdl_classes) {
        if (c.used) continue;
        c = {};
        c.used = true;
        std::strcpy(c.name, window_class->name);
        c.info = *window_class;
        c.info.name = c.name;
        // A picture that cannot be had leaves the default, as a missing
        // resource would.
        static art_picture picture;
        if (sdl_started && window_class->icon_id &&
            sdl_load_art(window_class->icon_id, false, &picture))
            c.icon = sdl_surface_from(picture);
        if (sdl_started && window_class->cursor_id &&
            sdl_load_art(window_class->cursor_id, true, &picture)) {
            if (SDL_Surface* s = sdl_surface_from(picture)) {
                c.cursor = SDL_CreateColorCursor(s, picture.hot_x, picture.hot_y);
                SDL_FreeSurface(s);
            }
        }
        return true;
    }
    return false;
}

bool os_unregister_class(const char* name, os_instance) {
    const int i = sdl_class_index(name);
    if (i < 0) return false;
    for (const sdl_window_slot& w : sdl_windows)
        if (w.used && w.class_index == i) return false;
    if (sdl_classes[i].icon) SDL_FreeSurface(sdl_classes[i].icon);
    if (sdl_classes[i].cursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(sdl_classes[i].cursor);
    }
    sdl_classes[i] = {};
    return true;
}

os_window os_create_window(uint32_t, const char* class_name, const char* title, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, os_window,
                           os_instance) {
    const int c = sdl_class_index(class_name);
    if (c < 0 || !sdl_started || width <= 0 || height <= 0) return {};
    int index = -1;
    for (int i = 0; i < sdl_max_windows && index < 0; i++)
        if (!sdl_windows[i].used) index = i;
    if (index < 0) return {};

    sdl_window_slot& slot = sdl_windows[index];
    slot = {};
    slot.class_index = c;
    std::snprintf(slot.title, sizeof slot.title, "%s", title ? title : "");
    slot.x = x;
    slot.y = y;
    slot.width = width;
    slot.height = height;
    // Captionless either way; SDL draws no thin border of its own.
    slot.sdl_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS |
                     ((style & os_style_visible) ? SDL_WINDOW_SHOWN : 0);
    // A popup covering the whole of the full-screen mode in force is the
    // full-screen window.
    slot.fullscreen = sdl_fullscreen_pending && (style & os_style_popup) && x == 0 && y == 0 &&
                      width == sdl_fullscreen_mode.w && height == sdl_fullscreen_mode.h;
    if (!sdl_make_window(slot)) {
        slot = {};
        return {};
    }
    slot.used = true;
    if (sdl_classes[c].cursor) SDL_SetCursor(sdl_classes[c].cursor);

    const os_window handle = sdl_window_handle(index);
    if (sdl_classes[c].info.procedure(handle, os_msg_create, 0, 0) == -1) {
        SDL_DestroyWindow(slot.window);
        slot = {};
        return {};
    }
    return handle;
}

bool os_destroy_window(os_window window) {
    const int i = sdl_window_index(window);
    if (i < 0) return false;
    sdl_windows[i].used = false; // no further messages while it goes
    sdl_classes[sdl_windows[i].class_index].info.procedure(window, os_msg_destroy, 0, 0);
    for (sdl_timer_slot& t : sdl_timers)
        if (t.used && t.window == window) SDL_RemoveTimer(t.id), t.used = false;
    SDL_DestroyWindow(sdl_windows[i].window);
    sdl_windows[i] = {};
    if (sdl_focus == window) sdl_focus = {};
    return true;
}

bool os_show_window(os_window window, int32_t) {
    const int i = sdl_window_index(window);
    if (i < 0) return false;
    SDL_ShowWindow(sdl_windows[i].window);
    sdl_windows[i].sdl_flags |= SDL_WINDOW_SHOWN;
    return true;
}

bool os_set_foreground(os_window window) {
    const int i = sdl_window_index(window);
    if (i < 0) return false;
    SDL_RaiseWindow(sdl_windows[i].window);
    return true;
}

os_window os_set_focus(os_window window) {
    const os_window previous = sdl_focus;
    const int i = sdl_window_index(window);
    if (i < 0) return {};
    SDL_SetWindowInputFocus(sdl_windows[i].window);
    sdl_focus = window;
    return previous;
}

int32_t os_show_cursor(bool show) {
    sdl_cursor_count += show ? 1 : -1;
    if (sdl_started) SDL_ShowCursor(sdl_cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return sdl_cursor_count;
}

bool os_set_timer(os_window window, uintptr_t id, uint32_t milliseconds) {
    if (sdl_window_index(window) < 0 || !sdl_timer_event) return false;
    int free_slot = -1;
    for (int t = 0; t < sdl_max_timers; t++) {
        if (sdl_timers[t].used && sdl_timers[t].window == window && sdl_timers[t].timer_id == id) {
            SDL_RemoveTimer(sdl_timers[t].id);
            sdl_timers[t].used = false;
        }
        if (!sdl_timers[t].used && free_slot < 0) free_slot = t;
    }
    if (free_slot < 0) return false;
    sdl_timer_slot& t = sdl_timers[free_slot];
    t.window = window;
    t.timer_id = id;
    t.pending = false;
    t.id = SDL_AddTimer(milliseconds ? milliseconds : 1, sdl_timer_tick,
                        reinterpret_cast<void*>(intptr_t(free_slot)));
    t.used = t.id != 0;
    return t.used;
}

bool os_kill_timer(os_window window, uintptr_t id) {
    for (sdl_timer_slot& t : sdl_timers) {
        if (t.used && t.window == window && t.timer_id == id) {
            SDL_RemoveTimer(t.id);
            t.used = false;
            return true;
        }
    }
    return false;
}

bool os_peek_message(os_message* message) {
    if (sdl_interrupted) {
        sdl_interrupted = 0;
        for (int i = 0; i < sdl_max_windows; i++) {
            if (!sdl_windows[i].used) continue;
            *message = {sdl_window_handle(i), os_msg_close, 0, 0};
            return true;
        }
        *message = {os_window{}, os_msg_quit, 0, 0};
        return true;
    }
    if (sdl_started) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (sdl_translate(e, message)) return true;
    }
    // The quit message comes once the queue is empty.
    if (sdl_quit_pending) {
        sdl_quit_pending = false;
        *message = {os_window{}, os_msg_quit, uintptr_t(uint32_t(sdl_quit_code)), 0};
        return true;
    }
    return false;
}

// SDL delivers characters as events of their own, so there is nothing to make
// from a key message; true for the messages that would have been looked at.
bool os_translate_message(const os_message* message) {
    return message && (message->id == os_msg_key_down || message->id == os_msg_system_key_down);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int i = sdl_window_index(window);
    if (i < 0) return 0;
    return sdl_classes[sdl_windows[i].class_index].info.procedure(window, id, wparam, lparam);
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

void os_post_quit(int32_t exit_code) {
    sdl_quit_pending = true;
    sdl_quit_code = exit_code;
}

intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int i = sdl_window_index(window);
    if (i < 0) return 0;
    switch (id) {
    case os_msg_close:
        os_destroy_window(window);
        return 0;
    case os_msg_system_key_down:
        // Alt+F4 asks to close, as the window menu would.
        if (wparam == os_key_f4 && (uint32_t(lparam) & (1u << 29)))
            os_send_message(window, os_msg_system_command, os_command_close, 0);
        return 0;
    case os_msg_system_command:
        switch (wparam & 0xFFF0) {
        case os_command_minimise:
            SDL_MinimizeWindow(sdl_windows[i].window);
            return 0;
        case os_command_restore:
            SDL_RestoreWindow(sdl_windows[i].window);
            return 0;
        case os_command_close:
            os_send_message(window, os_msg_close, 0, 0);
            return 0;
        default:
            // The screen saver and the monitor's power are the desktop's
            // business; SDL keeps the saver off while a window is up.
            return 0;
        }
    default:
        return 0;
    }
}

int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags) {
    const uint32_t icon = flags & os_box_icon_mask;
    SDL_MessageBoxData box{};
    box.flags = icon == os_box_icon_stop          ? SDL_MESSAGEBOX_ERROR
                : icon == os_box_icon_exclamation ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    const int i = sdl_window_index(owner);
    box.window = i >= 0 ? sdl_windows[i].window : nullptr;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         os_answer_ok, "OK"}};
    const SDL_MessageBoxButtonData yes_no[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, os_answer_yes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, os_answer_no, "No"}};
    if ((flags & os_box_buttons_mask) == os_box_yes_no) {
        box.buttons = yes_no;
        box.numbuttons = 2;
    } else {
        box.buttons = ok;
        box.numbuttons = 1;
    }
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        // No way to show it (no display): the terminal is the last place left.
        std::fprintf(stderr, "%s: %s\n", box.title, box.message);
        return os_answer_none;
    }
    return answer < 0 ? os_answer_none : answer;
}

os_device os_get_device(os_window window) {
    // Every window has its own device context for its whole life.
    return sdl_window_index(window) < 0 ? os_device{} : os_device(uintptr_t(window));
}

bool os_release_device(os_window window, os_device device) {
    return sdl_window_index(window) >= 0 && uintptr_t(device) == uintptr_t(window);
}

int32_t os_choose_pixel_format(os_device device, const os_pixel_format_request* request) {
    if (sdl_window_index_of_device(device) < 0 || !request) return 0;
    if (request->size != sizeof(os_pixel_format_request) || request->version != 1) return 0;
    const uint32_t needed = os_format_draw_to_window | os_format_support_gl;
    if ((request->flags & needed) != needed || request->pixel_type != os_format_type_rgba) return 0;
    return 1; // the one format SDL makes from the request
}

bool os_set_pixel_format(os_device device, int32_t format, const os_pixel_format_request* r) {
    const int i = sdl_window_index_of_device(device);
    if (i < 0 || format != 1 || !r) return false;
    sdl_window_slot& slot = sdl_windows[i];
    const int channel = r->colour_bits >= 24 ? 8 : r->colour_bits >= 15 ? 5 : 3;
    sdl_gl_format f = {r->red_bits ? r->red_bits : channel,
                       r->green_bits ? r->green_bits : channel,
                       r->blue_bits ? r->blue_bits : channel,
                       r->alpha_bits,
                       r->depth_bits,
                       r->stencil_bits,
                       (r->flags & os_format_double_buffer) ? 1 : 0,
                       r->accum_red_bits,
                       r->accum_green_bits,
                       r->accum_blue_bits,
                       r->accum_alpha_bits};
    // A window's format is set once.
    if (slot.format_set) return f == slot.format;
    const sdl_gl_format made_with = sdl_default_format;
    slot.format = f;
    slot.format_set = true;
    if (f == made_with) return true;
    // The visual is fixed when the window is made: make it again for this one.
    SDL_DestroyWindow(slot.window);
    if (!sdl_make_window(slot)) {
        slot.window = nullptr;
        slot.used = false;
        slot = {};
        return false;
    }
    return true;
}

os_gl_context os_gl_create_context(os_device device) {
    const int i = sdl_window_index_of_device(device);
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
    const int i = sdl_window_index_of_device(device);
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
    if (sdl_extensions_context == context) sdl_extensions_context = {}, sdl_extensions.clear();
    return true;
}

// The window system's swap control is SDL's: it is offered under the name the
// shell looks for whenever SDL can set the interval on this context.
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
        if (sdl_swap_interval_supported()) sdl_extensions += " WGL_EXT_swap_control";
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

bool os_swap_buffers(os_device device) {
    const int i = sdl_window_index_of_device(device);
    if (i < 0) return false;
    SDL_GL_SwapWindow(sdl_windows[i].window);
    return true;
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
