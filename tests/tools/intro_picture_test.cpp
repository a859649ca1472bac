// The video tool's frames, composed and converted straight from the screen
// buffer, against the same frames made the plain way: the picture that
// cracktro-frames composes, faded byte by byte, laid out as the window
// shows it one window pixel at a time and converted one pixel at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "intro_picture.h"

namespace {

// Both layers in runs of random lengths (1 to 20 pixels, so that edges fall
// at every place of a group) of a few colours, opaque, clear and in
// between, as the cube, the letters and a blend give them.
void fill_layers(unsigned seed) {
    std::mt19937 random(seed);
    const uint8_t alphas[] = {0, 255, 255, 128, 1};
    for (int layer_row : {0, front_layer_first_row})
        for (int y = 0; y < intro_picture_height; ++y) {
            uint8_t* row = screen_buffer + size_t(layer_row + y) * screen_buffer_width * 4;
            for (int x = 0; x < intro_picture_width;) {
                const int run = 1 + int(random() % 20);
                uint8_t pixel[4] = {uint8_t(random() % 4 * 80), uint8_t(random() % 3 * 120),
                                    uint8_t(random() % 256), alphas[random() % 5]};
                if (random() % 2 == 0) pixel[0] = pixel[1] = pixel[2] = backdrop_grey; // a grey
                for (int i = 0; i < run && x < intro_picture_width; ++i, ++x)
                    std::memcpy(row + size_t(x) * 4, pixel, 4);
            }
        }
}

// The window's frame the plain way, from a composed picture.
std::vector<uint8_t> plain_frame(intro_frame_kind kind, const uint8_t* fade, int scale) {
    std::vector<uint8_t> picture(size_t(intro_picture_width) * intro_picture_height * 3);
    intro_picture_compose(picture.data());
    if (fade != nullptr)
        for (uint8_t& v : picture) v = fade[v];
    const int w = intro_window_width * scale, h = intro_window_height * scale;
    auto colour = [&](int x, int y, uint8_t* rgb) {
        const int wx = x / scale, wy = y / scale;
        const uint8_t band = fade != nullptr ? fade[backdrop_grey] : backdrop_grey;
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (wy < 40 || wy >= 440) return;
        rgb[0] = rgb[1] = rgb[2] = band;
        if (wx < 40 || wx >= 680) return;
        std::memcpy(rgb,
                    &picture[(size_t((wy - 40) / 2) * intro_picture_width + (wx - 40) / 2) * 3], 3);
    };
    std::vector<uint8_t> frame(intro_window_frame_bytes(kind, scale));
    uint8_t rgb[3], yuv[3];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colour(x, y, rgb);
            if (kind == intro_frame_rgb) {
                std::memcpy(&frame[(size_t(y) * w + x) * 3], rgb, 3);
                continue;
            }
            intro_rgb_to_yuv(rgb, yuv);
            frame[size_t(y) * w + x] = yuv[0];
            if (x % 2 == 0 && y % 2 == 0) {
                const size_t chroma = size_t(y / 2) * (w / 2) + x / 2;
                frame[size_t(w) * h + chroma] = yuv[1];
                frame[size_t(w) * h + size_t(w / 2) * (h / 2) + chroma] = yuv[2];
            }
        }
    return frame;
}

std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got.size() != want.size()) return "sizes differ";
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " +
                   std::to_string(want[i]);
    return "none";
}

// Frames one after another, as the tool makes them: a fade's table changes
// between frames (so colours kept from the frame before must not be used
// again), the kind changes, and the last frame of the same band is written
// again where only its picture changed.
TEST(intro_window_frame, is_the_picture_composed_faded_and_laid_out_plainly) {
    const struct {
        intro_frame_kind kind;
        int scale;
        int fade_part; // of 60; 60: no fade
    } cases[] = {
        {intro_frame_yuv, 1, 60}, {intro_frame_yuv, 1, 45}, {intro_frame_yuv, 1, 44},
        {intro_frame_yuv, 1, 0},  {intro_frame_rgb, 1, 60}, {intro_frame_rgb, 1, 30},
        {intro_frame_yuv, 2, 60}, {intro_frame_rgb, 2, 20}, {intro_frame_yuv, 3, 7},
        {intro_frame_rgb, 4, 60}, {intro_frame_yuv, 4, 59},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.kind == intro_frame_rgb ? "RGB" : "YUV") + std::string(" at scale ") +
                     std::to_string(c.scale) + ", fade " + std::to_string(c.fade_part) + "/60");
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) table[v] = intro_fade_value(uint8_t(v), c.fade_part, 60);
        const uint8_t* fade = c.fade_part == 60 ? nullptr : table;

        screen_buffer_reset();
        fill_layers(seed++);
        std::vector<uint8_t> frame(intro_window_frame_bytes(c.kind, c.scale), 0xA5);
        intro_window_frame(c.kind, fade, c.scale, frame.data());
        std::vector<uint8_t> want = plain_frame(c.kind, fade, c.scale);
        EXPECT_TRUE(frame == want) << "the whole frame: " << first_difference(frame, want);

        // Another picture into the same frame, its surroundings left there.
        fill_layers(seed++);
        intro_window_frame(c.kind, fade, c.scale, frame.data(), true);
        want = plain_frame(c.kind, fade, c.scale);
        EXPECT_TRUE(frame == want) << "the picture again: " << first_difference(frame, want);
    }
}

// Not a blank that passes for a frame: the layers do show, the letters over
// the cube over the band.
TEST(intro_window_frame, shows_the_front_layer_over_the_back_one_over_the_band) {
    screen_buffer_reset();
    const uint8_t red[4] = {200, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    std::memcpy(screen_buffer + (size_t(10) * screen_buffer_width + 5) * 4, red, 4);
    std::memcpy(screen_buffer + (size_t(10) * screen_buffer_width + 6) * 4, red, 4);
    std::memcpy(screen_buffer + (size_t(front_layer_first_row + 10) * screen_buffer_width + 6) * 4,
                white, 4);
    std::vector<uint8_t> frame(intro_window_frame_bytes(intro_frame_rgb, 1));
    intro_window_frame(intro_frame_rgb, nullptr, 1, frame.data());
    auto at = [&](int x, int y) { return &frame[(size_t(y) * intro_window_width + x) * 3]; };
    const int y = 40 + 2 * 10 + 1;
    EXPECT_EQ(at(40 + 2 * 5 + 1, y)[0], 200);
    EXPECT_EQ(at(40 + 2 * 5 + 1, y)[1], 0);
    EXPECT_EQ(at(40 + 2 * 6, y)[1], 255);
    EXPECT_EQ(at(40 + 2 * 7, y)[0], backdrop_grey);
    EXPECT_EQ(at(10, 39)[0], 0);
    EXPECT_EQ(at(10, 40)[0], backdrop_grey);
}

// BT.709 in limited range, to the nearest step: a colour converted with
// another matrix (BT.601's) or in full range is off by more.
TEST(intro_rgb_to_yuv, is_bt709_in_limited_range_rounded) {
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    double worst = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const uint8_t rgb[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                uint8_t yuv[3];
                intro_rgb_to_yuv(rgb, yuv);
                const double luma = (kr * r + kg * g + kb * b) / 255;
                const double exact[3] = {16 + 219 * luma, 128 + 224 * (b / 255.0 - luma) / 1.8556,
                                         128 + 224 * (r / 255.0 - luma) / 1.5748};
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(yuv[i] - exact[i]));
            }
    EXPECT_LE(worst, 0.5001);
}

} // namespace
