// The GL driver readied ahead, while the program waits for its user: the
// first GL window of a process loads the driver (Mesa's is a library of a
// hundred megabytes with LLVM inside, its software rasteriser too) and its
// first frame compiles the rasteriser's shaders, which together cost more
// than everything else between Retro! and the intro's first frame. Here a
// thread of its own loads the same driver through EGL with no window system
// at all (Mesa's surfaceless platform), and draws once what the intro's
// frames draw (a band, a texture of the screen's size blended over it), so
// that the libraries are in place and LLVM has compiled before. Nothing of
// SDL's is touched from that thread, nor a connection to the display, so
// that the launcher's own work on the main thread goes on beside it; the
// first GL window waits for it to end. Once it has ended, the dialog's idle
// time on the main thread loads SDL's GL for SDL's display (the context SDL
// makes to read the driver's extensions, the driver's screen for that
// display), which is then in place for the intro's window.
//
// Where the surfaceless platform is missing (another vendor's EGL), the
// thread finds no display and ends: the window then loads its driver itself,
// as it always did.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

// Joined before the program's statics go, should it end without os_finish.
struct sdl_gl_warm_thread {
    std::thread thread;
    std::atomic<bool> ended{false};
    bool sdl_loaded = false; // SDL's own GL library, loaded ahead once
    ~sdl_gl_warm_thread() {
        if (thread.joinable()) thread.join();
    }
};
sdl_gl_warm_thread sdl_gl_warm;

// What present.cpp draws each frame, in the same state: a grey band, then a
// 512 x 512 texture uploaded and drawn twice, blended.
void sdl_gl_warm_draw() {
    constexpr int size = 512;
    static std::vector<unsigned char> pixels(size_t(size) * size * 4, 0x7F);
    glViewport(0, 0, 720, 576);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 720.0, 576.0, 0.0, 0.1, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(0x22, 0x22, 0x22);
    glBegin(GL_QUADS);
    glVertex2i(0, 40);
    glVertex2i(720, 40);
    glVertex2i(720, 536);
    glVertex2i(0, 536);
    glEnd();

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (float top : {0.0f, 0.5f}) {
        glTexCoord2f(0.0f, top);
        glVertex2i(40, 88);
        glTexCoord2f(0.625f, top);
        glVertex2i(680, 88);
        glTexCoord2f(0.625f, top + 0.390625f);
        glVertex2i(680, 488);
        glTexCoord2f(0.0f, top + 0.390625f);
        glVertex2i(40, 488);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glFinish();
    glDeleteTextures(1, &texture);
}

void sdl_gl_warm_up() {
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) return;
    const auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return;
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return;
    const EGLint config_wanted[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_NONE};
    EGLConfig config{};
    EGLint configs = 0;
    const EGLint surface_size[] = {EGL_WIDTH, 720, EGL_HEIGHT, 576, EGL_NONE};
    if (eglBindAPI(EGL_OPENGL_API) &&
        eglChooseConfig(display, config_wanted, &config, 1, &configs) && configs > 0) {
        const EGLSurface surface = eglCreatePbufferSurface(display, config, surface_size);
        const EGLContext context = surface != EGL_NO_SURFACE
                                       ? eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr)
                                       : EGL_NO_CONTEXT;
        if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context)) {
            sdl_gl_warm_draw();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    }
    eglTerminate(display);
    eglReleaseThread();
}

void sdl_gl_warm_run() {
    sdl_gl_warm_up();
    sdl_gl_warm.ended = true;
}

} // namespace

void sdl_gl_warm_start() {
    if (sdl_gl_warm.thread.joinable()) return;
    // Wayland's windows, the launcher's too, are drawn through GL already:
    // the driver is in place by the time the launcher shows.
    const char* driver = sdl_started ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    try {
        sdl_gl_warm.thread = std::thread(sdl_gl_warm_run);
    } catch (const std::system_error&) {
        // No thread to be had: the window loads its driver itself.
    }
}

void sdl_gl_warm_wait() {
    if (sdl_gl_warm.thread.joinable()) sdl_gl_warm.thread.join();
}

// SDL's GL for its display (its library, and the context it makes to read
// the driver's extensions) is SDL's, on this thread: loaded while a dialog
// waits, once the driver is in place, it is there for the first GL window.
void sdl_gl_warm_idle() {
    if (!sdl_gl_warm.thread.joinable() || !sdl_gl_warm.ended) return;
    sdl_gl_warm.thread.join();
    if (!sdl_gl_warm.sdl_loaded) sdl_gl_warm.sdl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
}
