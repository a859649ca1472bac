// Device context, pixel format, WGL context, GL lookups and the buffer swap.
#include <GL/gl.h>
#include <string>

#include "platform/os_gl.h"
#include "platform/win32/win32_handles.h"

namespace {

// The window system's own extensions are listed by one of two lookups.
using win32_extensions_arb = const char*(WINAPI*)(HDC);
using win32_extensions_ext = const char*(WINAPI*)();

std::string win32_extensions;
HGLRC win32_extensions_context = nullptr;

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
    return reinterpret_cast<os_gl_entry>(reinterpret_cast<void*>(entry));
}

bool os_swap_buffers(os_device device) {
    return SwapBuffers(win32_device(device));
}
