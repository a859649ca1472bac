// The yardstick for the intro's start: the least that an SDL2 + OpenGL
// program does to show a frame (SDL's video, a window of the intro's size
// with a GL context, one clear and one swap), with the moment its first frame
// is shown printed as the intro prints its own (CRACKTRO_REPORT_FIRST_FRAME),
// on the same steady clock. It then waits for a key, a click or a close
// request, as the intro does, so that it ends as it is ended.
#include <chrono>
#include <cstdio>

#include <GL/gl.h>
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("bare_gl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          720, 576, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_gl: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0x22 / 255.0f, 0x22 / 255.0f, 0x22 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    const auto shown = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "first frame %lld\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(shown).count()));
    for (bool ending = false; !ending;) {
        SDL_Event e;
        if (!SDL_WaitEvent(&e)) break;
        ending = e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
