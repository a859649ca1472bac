#include "render/present.h"

#include <GL/gl.h>

#include "music/music.h"
#include "music/tunes.h"
#include "render/cube.h"
#include "render/screen_buffer.h"
#include "shared/intro_state.h"

int32_t screen_width = 640;
int32_t screen_height = 512;
int32_t picture_top = 8;
int32_t band_bottom = 408;

int32_t screen_left = 0;
int32_t screen_top = 0;

uint32_t screen_texture = 0;

// The picture is 200 buffer rows shown at twice their size.
constexpr int32_t picture_height = 400;

void intro_setup() {
    music_start(main_tune_image, main_tune_image_length);
    create_screen_texture();
    cube_setup();
    screen_left = (display_settings.width - screen_width) / 2;
    screen_top = (display_settings.height - screen_height) / 2;
}

void create_screen_texture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    screen_texture = name;
    glBindTexture(GL_TEXTURE_2D, screen_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, screen_buffer_width, screen_buffer_height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, screen_buffer);
}

void delete_screen_texture() {
    const GLuint name = screen_texture;
    glDeleteTextures(1, &name);
    screen_texture = 0;
}

void draw_backdrop_band() {
    const int32_t w = display_settings.width;
    const int32_t top = screen_top + picture_top;
    const int32_t bottom = screen_top + band_bottom;
    glColor3ub(34, 34, 34);
    glBegin(GL_QUADS);
    glVertex2i(0, top);
    glVertex2i(w, top);
    glVertex2i(w, bottom);
    glVertex2i(0, bottom);
    glEnd();
}

void present_begin_frame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    draw_backdrop_band();
}

void present_layers() {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, screen_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen_buffer_width, uploaded_rows, GL_RGBA,
                    GL_UNSIGNED_BYTE, screen_buffer);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    const int32_t left = screen_left;
    const int32_t right = screen_left + screen_width;
    const int32_t top = screen_top + picture_top;
    const int32_t bottom = top + picture_height;
    // Exact fractions of 512: column 320, rows 200, 256 and 456.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(left, top);
    glTexCoord2f(0.625f, 0.0f);
    glVertex2i(right, top);
    glTexCoord2f(0.625f, 0.390625f);
    glVertex2i(right, bottom);
    glTexCoord2f(0.0f, 0.390625f);
    glVertex2i(left, bottom);

    glTexCoord2f(0.0f, 0.5f);
    glVertex2i(left, top);
    glTexCoord2f(0.625f, 0.5f);
    glVertex2i(right, top);
    glTexCoord2f(0.625f, 0.890625f);
    glVertex2i(right, bottom);
    glTexCoord2f(0.0f, 0.890625f);
    glVertex2i(left, bottom);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void intro_draw_frame() {
    present_begin_frame();
    intro_compose_software(); // back layer cleared, cube, typer
    present_layers();
}

void intro_shutdown() {
    delete_screen_texture();
}
