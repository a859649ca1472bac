/*
 * Lays out the imitated screen in the window and draws it with fixed-function OpenGL. The layout
 * functions store band and picture edges in shared variables, which the drawing functions read
 * each frame, so one of them has to run before the first frame. apply_viewport must precede
 * init_gl_state, since the projection is built from the size it records, and create_screen_texture
 * must precede present_layers. Within a frame, present_begin_frame clears and draws the band, then
 * present_layers uploads the buffer and blends both layers over it.
 */
#include "render/present.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/screen_buffer.h"

int32_t screen_width = 640;
int32_t screen_height = 512;
int32_t picture_top = 8;
int32_t band_bottom = 408;

int32_t screen_left = 0;
int32_t screen_top = 0;

uint32_t screen_texture = 0;

int32_t projection_width = 0;
int32_t projection_height = 0;

namespace {

// The picture is the shown rows at twice their size.
constexpr int32_t picture_height = 2 * screen_shown_rows;

// Where the layers' shown parts end in the texture: exact fractions of 512
// (column 320, rows 200, 256 and 456).
constexpr float texture_shown_right = float(screen_shown_columns) / screen_buffer_width;
constexpr float back_layer_top = 0.0f;
constexpr float back_layer_bottom = float(screen_shown_rows) / screen_buffer_height;
constexpr float front_layer_top = float(front_layer_first_row) / screen_buffer_height;
constexpr float front_layer_bottom =
    float(front_layer_first_row + screen_shown_rows) / screen_buffer_height;
// Exact comparison works because a division by 512 loses nothing in a float. A changed buffer
// layout stops the build here.
static_assert(texture_shown_right == 0.625f && back_layer_bottom == 0.390625f &&
              front_layer_top == 0.5f && front_layer_bottom == 0.890625f);

// Four components, as GL 1.1 counts them; WebGL (the web build's GL) takes
// only the format itself, which means the same there.
#ifdef __EMSCRIPTEN__
constexpr GLint texture_internal_format = GL_RGBA;
#else
constexpr GLint texture_internal_format = 4;
#endif

// Where the frame goes, in the projection's units: the band across the whole
// window, the picture on it. Set by present_centre_picture or
// present_fit_picture.
int32_t band_width = 0;
int32_t band_top_edge = 0, band_bottom_edge = 0;
int32_t picture_left = 0, picture_right = 0, picture_top_edge = 0, picture_bottom_edge = 0;

} // namespace

// Only records the size and sets the viewport; the projection keeps its old extent until
// set_screen_projection runs again. A height of 0 would give glOrtho equal bottom and top, which
// it rejects.
void apply_viewport(int32_t width, int32_t height) {
    if (height == 0) height = 1;
    projection_width = width;
    projection_height = height;
    glViewport(0, 0, width, height);
}

bool init_gl_state() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    // Holds only until the first frame: present_begin_frame turns the depth test off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    set_screen_projection();
    return true;
}

// z = 0 lies 1 from the eye, between the near and the far plane.
void set_screen_projection() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top makes y grow downwards. The matrix mode is left at
    // GL_PROJECTION, so later matrix calls must select their own.
    glOrtho(0.0, projection_width, projection_height, 0.0, 0.1, 2.0);
}

// The window size is given before zooming. For 800 x 600 at zoom 1, screen_left is 80 and
// screen_top 44, so the picture spans x 80 to 720 and y 52 to 452; zoom 2 doubles the edges, while
// screen_left and screen_top stay unscaled. A window narrower than 640 gives a negative left edge
// and crops both sides.
void present_centre_picture(int32_t window_width, int32_t window_height, int32_t zoom) {
    screen_left = (window_width - screen_width) / 2;
    screen_top = (window_height - screen_height) / 2;
    band_width = window_width * zoom;
    band_top_edge = (screen_top + picture_top) * zoom;
    band_bottom_edge = (screen_top + band_bottom) * zoom;
    picture_left = screen_left * zoom;
    picture_right = (screen_left + screen_width) * zoom;
    picture_top_edge = (screen_top + picture_top) * zoom;
    picture_bottom_edge = (screen_top + picture_top + picture_height) * zoom;
}

// The smaller quotient wins so that both directions fit: 1920 x 1080 gives 6 across and 5 down,
// hence 5. A window under 320 x 200 yields 0 and is raised to 1, which overflows the window.
int32_t present_fit_multiple(int32_t window_width, int32_t window_height) {
    const int32_t across = window_width / screen_shown_columns;
    const int32_t down = window_height / screen_shown_rows;
    const int32_t multiple = across < down ? across : down;
    return multiple > 1 ? multiple : 1;
}

// At 1920 x 1080 the picture is 1600 x 1000, with its left edge at 160 and its top at 40. The band
// shares the picture's top and bottom, and screen_left and screen_top are not updated.
void present_fit_picture(int32_t window_width, int32_t window_height) {
    const int32_t multiple = present_fit_multiple(window_width, window_height);
    const int32_t width = screen_shown_columns * multiple;
    const int32_t height = screen_shown_rows * multiple;
    band_width = window_width;
    picture_left = (window_width - width) / 2;
    picture_right = picture_left + width;
    picture_top_edge = band_top_edge = (window_height - height) / 2;
    picture_bottom_edge = band_bottom_edge = picture_top_edge + height;
}

void create_screen_texture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    screen_texture = name;
    glBindTexture(GL_TEXTURE_2D, screen_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The default minifying filter expects mipmaps, and with none supplied the texture would be
    // incomplete. Nearest sampling also keeps the enlarged pixels sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, texture_internal_format, screen_buffer_width,
                 screen_buffer_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, screen_buffer);
}

// Needs the context that made the texture. Zeroing the name makes a second call harmless, as GL
// ignores the name 0.
void delete_screen_texture() {
    const GLuint name = screen_texture;
    glDeleteTextures(1, &name);
    screen_texture = 0;
}

// Relies on texturing being off, as present_begin_frame leaves it; otherwise the bound texture
// would tint the grey.
void draw_backdrop_band() {
    const int32_t w = band_width;
    const int32_t top = band_top_edge;
    const int32_t bottom = band_bottom_edge;
    glColor3ub(backdrop_grey, backdrop_grey, backdrop_grey);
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
    // Without a depth test the drawing order alone decides what lies on top: band, back layer,
    // front layer.
    glDisable(GL_DEPTH_TEST);
    // The quads run clockwise on screen, which GL counts as back faces by default, so culling
    // would drop them.
    glDisable(GL_CULL_FACE);
    draw_backdrop_band();
}

void present_layers() {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, screen_texture);
    // Replaces the top uploaded_rows rows in the existing texture; rows below keep their earlier
    // contents.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen_buffer_width, uploaded_rows, GL_RGBA,
                    GL_UNSIGNED_BYTE, screen_buffer);
    // The band's grey is still the current colour, and the default texture mode multiplies by it,
    // so white is needed to show the pixels unchanged.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    const int32_t left = picture_left;
    const int32_t right = picture_right;
    const int32_t top = picture_top_edge;
    const int32_t bottom = picture_bottom_edge;
    // The back layer's quad, then the front layer's, on the same rectangle.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, back_layer_top);
    glVertex2i(left, top);
    glTexCoord2f(texture_shown_right, back_layer_top);
    glVertex2i(right, top);
    glTexCoord2f(texture_shown_right, back_layer_bottom);
    glVertex2i(right, bottom);
    glTexCoord2f(0.0f, back_layer_bottom);
    glVertex2i(left, bottom);

    glTexCoord2f(0.0f, front_layer_top);
    glVertex2i(left, top);
    glTexCoord2f(texture_shown_right, front_layer_top);
    glVertex2i(right, top);
    glTexCoord2f(texture_shown_right, front_layer_bottom);
    glVertex2i(right, bottom);
    glTexCoord2f(0.0f, front_layer_bottom);
    glVertex2i(left, bottom);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    // present_begin_frame turns texturing off itself but not blending, so this is where blending
    // ends.
    glDisable(GL_BLEND);
}

// Makes no GL call: the texture's name is merely forgotten, so delete_screen_texture has to come
// first if the texture is to be freed.
void present_reset() {
    screen_width = 640;
    screen_height = 512;
    picture_top = 8;
    band_bottom = 408;
    screen_left = screen_top = 0;
    screen_texture = 0;
    projection_width = projection_height = 0;
    band_width = 0;
    band_top_edge = band_bottom_edge = 0;
    picture_left = picture_right = picture_top_edge = picture_bottom_edge = 0;
}
