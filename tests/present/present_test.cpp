// Presentation with real OpenGL (Mesa under Xvfb): the window's pixels read
// back after a frame, the screen texture, the centring, and the GL state the
// intro window leaves for the renderer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "platform/os.h"
#include "render/present.h"
#include "render/screen_buffer.h"
#include "shell/intro.h"
#include "shell/intro_window.h"
#include "timeline/display_settings.h"

namespace {

struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const rgb black = {0, 0, 0};
const rgb band = {34, 34, 34};
const rgb red = {255, 0, 0};
const rgb green = {0, 255, 0};
const rgb blue = {0, 0, 255};
const rgb white = {255, 255, 255};

void put(int x, int y, rgb c, int alpha = 255) {
    uint8_t* p = screen_buffer + (size_t(y) * screen_buffer_width + size_t(x)) * 4;
    p[0] = uint8_t(c.r);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.b);
    p[3] = uint8_t(alpha);
}

void put_front(int x, int y, rgb c, int alpha = 255) {
    put(x, front_layer_first_row + y, c, alpha);
}

class present : public ::testing::Test {
  protected:
    int32_t width = 720, height = 576;
    std::vector<uint8_t> pixels;

    static void SetUpTestSuite() { os_start(); }
    static void TearDownTestSuite() { os_finish(); }

    void open(int32_t w, int32_t h, int32_t scale = 1) {
        width = w * scale;
        height = h * scale;
        display_settings = display_settings_record{};
        display_settings.width = w;
        display_settings.height = h;
        display_settings.scale = scale;
        std::memset(screen_buffer, 0, screen_buffer_bytes);
        ASSERT_TRUE(open_intro_window(w, h, 32, false));
        intro_setup();
    }

    void SetUp() override { open(720, 576); }

    void TearDown() override {
        intro_shutdown();
        close_intro_window();
    }

    // The frame without the cube and the typer: exactly what the buffer holds.
    void draw_buffer() {
        present_begin_frame();
        present_layers();
        read_back();
    }

    void read_back() {
        glFinish();
        pixels.assign(size_t(width) * size_t(height) * 3, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Window coordinates, y down.
    rgb at(int x, int y) const {
        const uint8_t* p = pixels.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
        return {p[0], p[1], p[2]};
    }

    // A buffer pixel shown as its 2 x 2 block of window pixels (at a zoom of
    // N, its 2N x 2N block), or as the block of `side` pixels at (left, top).
    void expect_block(int buffer_x, int buffer_y, rgb c, int zoom = 1) {
        expect_block_at((screen_left + 2 * buffer_x) * zoom,
                        (screen_top + picture_top + 2 * buffer_y) * zoom, 2 * zoom, buffer_x,
                        buffer_y, c);
    }
    void expect_block_at(int x, int y, int side, int buffer_x, int buffer_y, rgb c) {
        for (int dy = 0; dy < side; dy++)
            for (int dx = 0; dx < side; dx++)
                EXPECT_EQ(at(x + dx, y + dy), c) << "buffer (" << buffer_x << ", " << buffer_y
                                                 << ") window (" << x + dx << ", " << y + dy << ")";
    }
};

TEST_F(present, empty_layers_show_the_band_alone_on_black) {
    draw_buffer();
    int wrong = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const rgb want = y >= 40 && y < 440 ? band : black;
            if (at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << at(x, y) << ", not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(present, back_layer_pixels_are_2_by_2_blocks_in_place) {
    put(0, 0, red);
    put(319, 199, green);
    put(100, 50, blue);
    put(101, 50, white);
    put(320, 10, white); // beyond the shown columns
    put(10, 200, white); // beyond the shown rows
    draw_buffer();
    EXPECT_EQ(screen_left, 40);
    EXPECT_EQ(screen_top, 32);
    expect_block(0, 0, red);
    expect_block(319, 199, green);
    expect_block(100, 50, blue);
    expect_block(101, 50, white);
    EXPECT_EQ(at(39, 40), band);
    EXPECT_EQ(at(42, 40), band);
    EXPECT_EQ(at(40, 42), band);
    EXPECT_EQ(at(680, 438), band);
    EXPECT_EQ(at(678, 440), black);
    EXPECT_EQ(at(680, 60), band);  // column 320 is not shown
    EXPECT_EQ(at(60, 440), black); // row 200 is not shown
}

TEST_F(present, the_front_layer_covers_the_back_and_alpha_0_hides_nothing) {
    put(50, 50, red);
    put_front(50, 50, white); // opaque over opaque
    put(60, 60, red);
    put_front(60, 60, white, 0); // transparent, whatever its colour
    put_front(70, 70, {255, 0, 255}, 0);
    put_front(80, 80, blue); // opaque over nothing
    put(90, 90, red, 0);     // a transparent back pixel
    put_front(90, 90, {34, 34, 34}, 0);
    put_front(0, 199, green);
    put_front(0, 200, white); // the front layer's row 200 is not shown
    draw_buffer();
    expect_block(50, 50, white);
    expect_block(60, 60, red);
    expect_block(70, 70, band);
    expect_block(80, 80, blue);
    expect_block(90, 90, band);
    expect_block(0, 199, green);
    EXPECT_EQ(at(40, 440), black);
}

TEST_F(present, a_640_by_480_window_starts_the_picture_above_its_top) {
    TearDown();
    open(640, 480);
    EXPECT_EQ(screen_left, 0);
    EXPECT_EQ(screen_top, -16);
    put(5, 3, green); // window rows -2 and -1: not seen
    put(5, 4, red);   // window rows 0 and 1
    put(319, 199, blue);
    draw_buffer();
    EXPECT_EQ(at(10, 0), red);
    EXPECT_EQ(at(11, 1), red);
    EXPECT_EQ(at(12, 0), band);
    expect_block(319, 199, blue);
    EXPECT_EQ(at(639, 389), band);
    EXPECT_EQ(at(0, 391), band);
    EXPECT_EQ(at(0, 392), black);
    EXPECT_EQ(at(639, 479), black);
}

TEST_F(present, a_frame_clears_the_back_layer_and_keeps_the_front) {
    put(400, 10, white);  // back layer, outside anything the cube draws
    put(500, 250, white); // back layer's unseen rows
    put_front(400, 10, green);
    intro_draw_frame();
    read_back();
    const uint8_t* back = screen_buffer + (10 * screen_buffer_width + 400) * 4;
    const uint8_t* low = screen_buffer + (250 * screen_buffer_width + 500) * 4;
    const uint8_t* front = screen_buffer + ((256 + 10) * screen_buffer_width + 400) * 4;
    EXPECT_EQ(back[3], 0);
    EXPECT_EQ(low[3], 0);
    EXPECT_EQ(front[1], 255);
    EXPECT_EQ(front[3], 255);
    // Whatever the cube and the typer draw stays inside the picture: black
    // above and below the band, the band beside the picture.
    for (int y : {0, 39, 440, 575})
        for (int x = 0; x < width; x += 7) EXPECT_EQ(at(x, y), black) << x << ", " << y;
    for (int y = 40; y < 440; y += 3) {
        EXPECT_EQ(at(0, y), band) << y;
        EXPECT_EQ(at(39, y), band) << y;
        EXPECT_EQ(at(680, y), band) << y;
        EXPECT_EQ(at(719, y), band) << y;
    }
}

TEST_F(present, each_frame_uploads_the_first_456_rows_into_the_one_texture) {
    put(3, 455, white);
    put(3, 456, white);
    present_layers();
    std::vector<uint8_t> texels(size_t(512) * 512 * 4);
    glBindTexture(GL_TEXTURE_2D, screen_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[(455 * 512 + 3) * 4 + 3], 255);
    EXPECT_EQ(texels[(456 * 512 + 3) * 4 + 3], 0) << "row 456 is never sent";
}

TEST_F(present, the_screen_texture_is_512_square_rgba_with_nearest_filtering) {
    ASSERT_NE(screen_texture, 0u);
    EXPECT_TRUE(glIsTexture(screen_texture));
    GLint bound = 0, w = 0, h = 0, min = 0, mag = 0, unpack = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), screen_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    EXPECT_EQ(min, GL_NEAREST);
    EXPECT_EQ(mag, GL_NEAREST);
    EXPECT_EQ(unpack, 1);
    GLint alpha_bits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha_bits);
    EXPECT_EQ(alpha_bits, 8);

    const GLuint name = screen_texture;
    intro_shutdown();
    EXPECT_FALSE(glIsTexture(name));
    intro_setup(); // for TearDown
}

TEST_F(present, a_scaled_window_shows_each_window_pixel_as_a_block) {
    for (const int32_t zoom : {2, 3, 4}) {
        TearDown();
        open(720, 576, zoom);
        put(0, 0, red);
        put(319, 199, green);
        put(100, 50, blue);
        put(101, 50, white);
        draw_buffer();
        SCOPED_TRACE(zoom);
        expect_block(0, 0, red, zoom);
        expect_block(319, 199, green, zoom);
        expect_block(100, 50, blue, zoom);
        expect_block(101, 50, white, zoom);
        // The band from window row 40 to 439 of the layout, across the width.
        EXPECT_EQ(at(0, 40 * zoom), band);
        EXPECT_EQ(at(0, 40 * zoom - 1), black);
        EXPECT_EQ(at(720 * zoom - 1, 440 * zoom - 1), band);
        EXPECT_EQ(at(720 * zoom - 1, 440 * zoom), black);
        EXPECT_EQ(at(40 * zoom - 1, 100 * zoom), band);
    }
}

TEST_F(present, the_whole_multiple_that_fits_is_chosen) {
    const struct {
        int32_t width, height, multiple;
    } cases[] = {
        {1920, 1080, 5}, {2560, 1440, 7}, {3840, 2160, 10}, {1280, 720, 3},
        {1920, 1200, 6}, {640, 480, 2},   {639, 480, 1},    {300, 100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(present_fit_multiple(c.width, c.height), c.multiple)
            << c.width << "x" << c.height;
}

TEST_F(present, a_window_over_the_desktop_shows_the_screen_at_the_multiple_centred) {
    // The largest multiple of a 1920 x 1080 desktop is 5: 1600 x 1000 at
    // (160, 40), the band across the whole width over its rows.
    TearDown();
    open(1920, 1080);
    apply_viewport(1920, 1080);
    set_screen_projection();
    present_fit_picture(1920, 1080);
    put(0, 0, red);
    put(319, 199, green);
    put(100, 50, blue);
    put_front(101, 50, white);
    draw_buffer();
    expect_block_at(160, 40, 5, 0, 0, red);
    expect_block_at(160 + 5 * 319, 40 + 5 * 199, 5, 319, 199, green);
    expect_block_at(160 + 500, 40 + 250, 5, 100, 50, blue);
    expect_block_at(160 + 505, 40 + 250, 5, 101, 50, white);
    EXPECT_EQ(at(159, 40), band);
    EXPECT_EQ(at(0, 40), band);
    EXPECT_EQ(at(1919, 1039), band);
    EXPECT_EQ(at(1760, 500), band);
    EXPECT_EQ(at(0, 39), black);
    EXPECT_EQ(at(1000, 1040), black);
    EXPECT_EQ(at(1919, 1079), black);
}

struct centring_case {
    int32_t width, height, left, top;
};

TEST_F(present, centring_truncates_toward_zero) {
    const centring_case cases[] = {
        {720, 576, 40, 32}, {640, 480, 0, -16},   {639, 511, 0, 0},
        {641, 513, 0, 0},   {600, 400, -20, -56}, {1920, 1080, 640, 284},
    };
    for (const centring_case& c : cases) {
        intro_shutdown();
        display_settings.width = c.width;
        display_settings.height = c.height;
        intro_setup();
        EXPECT_EQ(screen_left, c.left) << c.width << "x" << c.height;
        EXPECT_EQ(screen_top, c.top) << c.width << "x" << c.height;
    }
}

// Where a point at z = 0 lands in window pixels under the current matrices.
void window_of(float x, float y, int32_t w, int32_t h, float* wx, float* wy, float* depth) {
    GLfloat p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    float eye[4], clip[4];
    const float v[4] = {x, y, 0.0f, 1.0f};
    for (int r = 0; r < 4; r++)
        eye[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    for (int r = 0; r < 4; r++)
        clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
    *wx = (clip[0] / clip[3] + 1.0f) * 0.5f * float(w);
    *wy = (1.0f - clip[1] / clip[3]) * 0.5f * float(h); // y down
    *depth = clip[2] / clip[3];
}

TEST_F(present, the_window_leaves_a_pixel_exact_projection_and_its_state) {
    TearDown();
    display_settings = display_settings_record{};
    ASSERT_TRUE(open_intro_window(720, 576, 32, false));
    GLint viewport[4], mode = 0, shade = 0, depth_func = 0, hint = 0;
    GLfloat clear[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 720);
    EXPECT_EQ(viewport[3], 576);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(depth_func, GL_LEQUAL);
    EXPECT_EQ(hint, GL_NICEST);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FLOAT_EQ(clear[3], 0.5f);

    struct point {
        float x, y;
    };
    for (const point p : {point{0, 0}, point{720, 576}, point{40, 440}, point{719, 1}}) {
        float wx, wy, depth;
        window_of(p.x, p.y, 720, 576, &wx, &wy, &depth);
        EXPECT_NEAR(wx, p.x, 1e-3) << p.x << ", " << p.y;
        EXPECT_NEAR(wy, p.y, 1e-3) << p.x << ", " << p.y;
        EXPECT_GT(depth, -1.0f);
        EXPECT_LT(depth, 1.0f);
    }

    apply_viewport(720, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    intro_setup(); // for TearDown
}

} // namespace
