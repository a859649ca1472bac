// Pixel formats and GL contexts in a page (devices and the choice of a format
// are the core's): the intro's canvas is the window's device, its one pixel
// format the WebGL drawing buffer (8 bits a channel, a depth buffer), and the
// context an EGL one, the kind under which emscripten emulates the GL 1.1
// calls the renderer makes. The swap hands the frame to the browser and waits
// for the next animation frame: the display's refresh paces every frame,
// whatever the interval.
#include "platform/os_gl.h"

#include <cmath>
#include <cstring>
#include <string>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <emscripten.h>

#include "platform/core/gl_driver.h"
#include "platform/web/web_internal.h"

namespace {

EGLDisplay web_display = EGL_NO_DISPLAY;
EGLSurface web_surface = EGL_NO_SURFACE;
EGLContext web_context = EGL_NO_CONTEXT;
bool web_context_current = false;
std::string web_extensions;
uint32_t web_frames = 0;

// The browser presents at its own pace; the interval is taken and kept.
int32_t web_swap_interval(int32_t) {
    return 1;
}

// What a page's tests look at: the frame just drawn, before the browser
// shows it (the drawing buffer is still whole then).
// clang-format off
EM_JS(void, web_frame_drawn, (uint32_t frame), {
    if (typeof window != 'undefined' && window.cracktroTest && window.cracktroTest.frame)
        window.cracktroTest.frame(frame, Module.canvas);
});

// The attributes of the context gl_early.js made on the canvas, over those
// the configuration gave (the same but for the drawing buffer, which is kept
// so that a page's test can read the canvas back between frames): the
// canvas's context is that one whatever is asked, and asked for the same, it
// is what the configuration wants.
EM_JS(void, web_use_early_attributes, (), {
    var wanted = Module.webGLAttributes;
    for (var name in wanted) EGL.contextAttributes[name] = wanted[name];
});
// clang-format on

} // namespace

// GLU's viewing transform, as GLU defines it (the current matrix times the
// view from the eye): emscripten's own passes its arguments to its matrix
// library in the wrong order and leaves the matrix as it was.
extern "C" void gluLookAt(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble centre_x,
                          GLdouble centre_y, GLdouble centre_z, GLdouble up_x, GLdouble up_y,
                          GLdouble up_z) {
    double f[3] = {centre_x - eye_x, centre_y - eye_y, centre_z - eye_z};
    const double f_length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (f_length == 0) return;
    for (double& v : f) v /= f_length;
    // s = f x up, normalised; u = s x f.
    double side[3] = {f[1] * up_z - f[2] * up_y, f[2] * up_x - f[0] * up_z,
                      f[0] * up_y - f[1] * up_x};
    const double s_length = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    if (s_length == 0) return;
    for (double& v : side) v /= s_length;
    const double u[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                         side[0] * f[1] - side[1] * f[0]};
    // Column by column.
    const GLdouble m[16] = {side[0], u[0], -f[0], 0, side[1], u[1], -f[1], 0,
                            side[2], u[2], -f[2], 0, 0,       0,    0,     1};
    glMultMatrixd(m);
    glTranslated(-eye_x, -eye_y, -eye_z);
}

// The renderer's depth clear in double precision; WebGL takes a float.
extern "C" void glClearDepthf(GLclampf depth);
extern "C" void glClearDepth(GLclampd depth) {
    glClearDepthf(GLclampf(depth));
}

// Flat or smooth: emscripten's GL layer shades smoothly, the one model the
// renderer asks for, and warns of the call on every start. Taken here, where
// it has nothing to do.
extern "C" void glShadeModel(GLenum) {}

// WebGL knows one of GL's hints, mipmap generation; the fixed-function ones
// the renderer gives (perspective correction) it refuses with an error on
// the console, where a desktop GL takes them as the hints they are.
// clang-format off
EM_JS(void, web_gl_hint, (GLenum target, GLenum mode), {
    GLctx.hint(target, mode);
});
// clang-format on
extern "C" void glHint(GLenum target, GLenum mode) {
    constexpr GLenum generate_mipmap_hint = 0x8192;
    if (target == generate_mipmap_hint) web_gl_hint(target, mode);
}

void web_gl_finish() {
    if (web_display != EGL_NO_DISPLAY) {
        eglMakeCurrent(web_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (web_context != EGL_NO_CONTEXT) eglDestroyContext(web_display, web_context);
        if (web_surface != EGL_NO_SURFACE) eglDestroySurface(web_display, web_surface);
        eglTerminate(web_display);
    }
    web_display = EGL_NO_DISPLAY;
    web_surface = EGL_NO_SURFACE;
    web_context = EGL_NO_CONTEXT;
    web_context_current = false;
    web_extensions.clear();
    web_frames = 0;
}

// The drawing buffer is the canvas's, one and the same whatever the request
// (made with the context): the window takes it, and a second request has
// nothing to differ from. (SDL makes the format from the request, and there a
// second one must come to the same.)
bool gl_driver_set_pixel_format(int window, const os_pixel_format_request&) {
    web_windows[window].format_set = true;
    return true;
}

// One context a page: WebGL has one drawing buffer per canvas.
os_gl_context os_gl_create_context(os_device device) {
    const int i = core_device_index(device);
    if (i < 0 || !web_windows[i].format_set || web_context != EGL_NO_CONTEXT) return {};
    web_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (web_display == EGL_NO_DISPLAY || !eglInitialize(web_display, nullptr, nullptr)) return {};
    const EGLint config_wanted[] = {EGL_RED_SIZE,   8,  EGL_GREEN_SIZE,   8, EGL_BLUE_SIZE, 8,
                                    EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 0, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(web_display, config_wanted, &config, 1, &configs) || configs < 1)
        return {};
    web_surface = eglCreateWindowSurface(web_display, config, 0, nullptr);
    if (web_surface == EGL_NO_SURFACE) return {};
    web_use_early_attributes();
    const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    web_context = eglCreateContext(web_display, config, EGL_NO_CONTEXT, context_wanted);
    if (web_context == EGL_NO_CONTEXT) return {};
    return os_gl_context(1);
}

bool os_gl_make_current(os_device device, os_gl_context context) {
    if (context == os_gl_context{}) {
        if (web_display != EGL_NO_DISPLAY)
            eglMakeCurrent(web_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        web_context_current = false;
        return true;
    }
    if (uintptr_t(context) != 1 || web_context == EGL_NO_CONTEXT || core_device_index(device) < 0)
        return false;
    web_context_current =
        eglMakeCurrent(web_display, web_surface, web_surface, web_context) == EGL_TRUE;
    return web_context_current;
}

bool os_gl_delete_context(os_gl_context context) {
    if (uintptr_t(context) != 1 || web_context == EGL_NO_CONTEXT) return false;
    eglMakeCurrent(web_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(web_display, web_context);
    web_context = EGL_NO_CONTEXT;
    web_context_current = false;
    web_extensions.clear();
    return true;
}

// The swap control is ours: offered under the name the shell looks for.
const char* os_gl_extensions() {
    if (!web_context_current) return nullptr;
    if (web_extensions.empty()) {
        const GLubyte* gl = glGetString(GL_EXTENSIONS);
        web_extensions = gl ? reinterpret_cast<const char*>(gl) : "";
        web_extensions += " WGL_EXT_swap_control";
    }
    return web_extensions.c_str();
}

os_gl_entry os_gl_lookup(const char* name) {
    if (!name || !web_context_current) return nullptr;
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return reinterpret_cast<os_gl_entry>(&web_swap_interval);
    return reinterpret_cast<os_gl_entry>(eglGetProcAddress(name));
}

// The page's WebGL is the browser's, loaded with the page.
void os_gl_prepare() {}

bool os_swap_buffers(os_device device) {
    if (core_device_index(device) < 0) return false;
    eglSwapBuffers(web_display, web_surface);
    web_frame_drawn(++web_frames);
    web_wait_for_frame();
    return true;
}
