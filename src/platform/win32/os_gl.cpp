// Device context, pixel format, WGL context, GL lookups and the buffer swap.
#include <GL/gl.h>
#include <cstring>
#include <string>

#include "platform/os_gl.h"
#include "platform/swap_pace.h"
#include "platform/win32/win32_handles.h"

#include <mmsystem.h>

namespace {

// The window system's own extensions are listed by one of two lookups.
using win32_extensions_arb = const char*(WINAPI*)(HDC);
using win32_extensions_ext = const char*(WINAPI*)();

std::string win32_extensions;
HGLRC win32_extensions_context = nullptr;

using win32_swap_interval_entry = BOOL(WINAPI*)(int);
win32_swap_interval_entry win32_driver_swap_interval = nullptr;
swap_pace win32_pace{};
bool win32_fine_timer = false; // the system's timer set to 1 ms for our waits

int32_t win32_current_refresh() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    return int32_t(mode.dmDisplayFrequency);
}

int64_t win32_counter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t win32_frequency() {
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

// The driver's own swap interval where it has one, and the same interval
// kept for the swap's pacing whatever the driver makes of it: some take it
// and do not wait, some have none. Our waits need the system's timer at 1 ms
// rather than its 15.6 ms default, for as long as the interval asks for
// waiting. The driver's answer where it has one; ours alone is taken.
BOOL WINAPI win32_swap_interval(int interval) {
    const BOOL set = win32_driver_swap_interval ? win32_driver_swap_interval(interval) : TRUE;
    swap_pace_set(&win32_pace, interval, win32_current_refresh(), win32_frequency());
    if ((interval > 0) != win32_fine_timer) {
        if (interval > 0)
            win32_fine_timer = timeBeginPeriod(1) == TIMERR_NOERROR;
        else {
            timeEndPeriod(1);
            win32_fine_timer = false;
        }
    }
    return set;
}

// Sleeps until the counter reads `due`; within a millisecond early is close
// enough, since the schedule, not the wake-up, sets when the next is due.
void win32_wait_until(int64_t due) {
    const int64_t frequency = win32_frequency();
    if (frequency <= 0) return;
    for (;;) {
        const int64_t left = due - win32_counter();
        const int64_t ms = left * 1000 / frequency;
        if (ms < 1) return;
        Sleep(DWORD(ms));
    }
}

PIXELFORMATDESCRIPTOR win32_pixel_format(const os_pixel_format_request& r) {
    PIXELFORMATDESCRIPTOR d = {};
    d.nSize = r.size;
    d.nVersion = r.version;
    d.dwFlags = r.flags;
    d.iPixelType = r.pixel_type;
    d.cColorBits = r.colour_bits;
    d.cRedBits = r.red_bits;
    d.cRedShift = r.red_shift;
    d.cGreenBits = r.green_bits;
    d.cGreenShift = r.green_shift;
    d.cBlueBits = r.blue_bits;
    d.cBlueShift = r.blue_shift;
    d.cAlphaBits = r.alpha_bits;
    d.cAlphaShift = r.alpha_shift;
    d.cAccumBits = r.accum_bits;
    d.cAccumRedBits = r.accum_red_bits;
    d.cAccumGreenBits = r.accum_green_bits;
    d.cAccumBlueBits = r.accum_blue_bits;
    d.cAccumAlphaBits = r.accum_alpha_bits;
    d.cDepthBits = r.depth_bits;
    d.cStencilBits = r.stencil_bits;
    d.cAuxBuffers = r.aux_buffers;
    d.iLayerType = r.layer_type;
    d.bReserved = r.reserved;
    d.dwLayerMask = r.layer_mask;
    d.dwVisibleMask = r.visible_mask;
    d.dwDamageMask = r.damage_mask;
    return d;
}

// wglGetProcAddress answers 0 for the entry points that opengl32.dll itself
// exports (OpenGL 1.1), and some drivers 1, 2, 3 or -1 for a failure.
bool win32_lookup_failed(PROC entry) {
    const intptr_t v = reinterpret_cast<intptr_t>(entry);
    return v == 0 || v == 1 || v == 2 || v == 3 || v == -1;
}

// The list holds the name as a whole word.
bool win32_has_extension(const std::string& list, const char* name) {
    const size_t length = std::strlen(name);
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const bool ends = at + length == list.size() || list[at + length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

} // namespace

os_device os_get_device(os_window window) {
    return os_device(reinterpret_cast<uintptr_t>(GetDC(win32_window(window))));
}

bool os_release_device(os_window window, os_device device) {
    return ReleaseDC(win32_window(window), win32_device(device)) == 1;
}

int32_t os_choose_pixel_format(os_device device, const os_pixel_format_request* request) {
    if (!request) return 0;
    const PIXELFORMATDESCRIPTOR d = win32_pixel_format(*request);
    return ChoosePixelFormat(win32_device(device), &d);
}

bool os_set_pixel_format(os_device device, int32_t format, const os_pixel_format_request* request) {
    if (!request) return false;
    const PIXELFORMATDESCRIPTOR d = win32_pixel_format(*request);
    return SetPixelFormat(win32_device(device), format, &d);
}

os_gl_context os_gl_create_context(os_device device) {
    return os_gl_context(reinterpret_cast<uintptr_t>(wglCreateContext(win32_device(device))));
}

bool os_gl_make_current(os_device device, os_gl_context context) {
    return wglMakeCurrent(win32_device(device), win32_context(context));
}

bool os_gl_delete_context(os_gl_context context) {
    const HGLRC c = win32_context(context);
    if (!wglDeleteContext(c)) return false;
    if (c == win32_extensions_context) win32_extensions_context = nullptr;
    win32_pace = {}; // the interval was the context's
    if (win32_fine_timer) timeEndPeriod(1);
    win32_fine_timer = false;
    return true;
}

const char* os_gl_extensions() {
    const HGLRC current = wglGetCurrentContext();
    if (!current) return nullptr;
    if (current != win32_extensions_context) {
        const GLubyte* gl = glGetString(GL_EXTENSIONS);
        win32_extensions = gl ? reinterpret_cast<const char*>(gl) : "";
        const char* wgl = nullptr;
        if (auto arb = reinterpret_cast<win32_extensions_arb>(
                reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB"))))
            wgl = arb(wglGetCurrentDC());
        else if (auto ext = reinterpret_cast<win32_extensions_ext>(
                     reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT"))))
            wgl = ext();
        if (wgl && *wgl) win32_extensions += std::string(" ") + wgl;
        // The swap control is ours whatever the driver offers: a driver
        // without it (Windows' own software GL, as in virtual machines
        // without 3D drivers) would leave a VSync'd intro unpaced.
        if (!win32_has_extension(win32_extensions, "WGL_EXT_swap_control"))
            win32_extensions += " WGL_EXT_swap_control";
        win32_extensions_context = current;
    }
    return win32_extensions.c_str();
}

os_gl_entry os_gl_lookup(const char* name) {
    if (!name || !wglGetCurrentContext()) return nullptr;
    PROC entry = wglGetProcAddress(name);
    if (win32_lookup_failed(entry)) {
        entry = nullptr;
        if (const HMODULE gl = GetModuleHandleA("opengl32.dll")) entry = GetProcAddress(gl, name);
    }
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        // Ours, over the driver's where it has one (os_gl_extensions).
        win32_driver_swap_interval =
            reinterpret_cast<win32_swap_interval_entry>(reinterpret_cast<void*>(entry));
        return reinterpret_cast<os_gl_entry>(&win32_swap_interval);
    }
    return reinterpret_cast<os_gl_entry>(reinterpret_cast<void*>(entry));
}

// opengl32 loads the display driver's GL with the first context.
void os_gl_prepare() {}

bool os_swap_buffers(os_device device) {
    const int64_t before = win32_counter();
    const bool swapped = SwapBuffers(win32_device(device));
    const int64_t after = win32_counter();
    if (swapped) win32_wait_until(swap_pace_after_swap(&win32_pace, before, after));
    return swapped;
}
