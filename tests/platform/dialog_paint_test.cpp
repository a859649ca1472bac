// The SDL layer's dialog controls as pixels: the bevels of a raised, pressed
// and focused push button, the check box with and without its tick, the
// picture centred inside its sunken edge, the font, and painting that stays
// inside the canvas.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/core/os_dialog_paint.h"

namespace {

struct test_canvas {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    test_canvas(int32_t w, int32_t h, uint32_t fill = 0x123456)
        : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    dialog_canvas canvas() { return {pixels.data(), width, height}; }
    uint32_t at(int32_t x, int32_t y) const {
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    int count(uint32_t colour, dialog_rect r) const {
        int n = 0;
        for (int32_t y = r.y; y < r.y + r.height; y++)
            for (int32_t x = r.x; x < r.x + r.width; x++) n += at(x, y) == colour;
        return n;
    }
};

constexpr dialog_rect button = {10, 10, 80, 30};

TEST(dialog_paint, a_raised_push_button_is_lit_from_the_top_left) {
    test_canvas c(100, 50);
    dialog_paint_push_button(c.canvas(), button, "Retro!", false, false);
    EXPECT_EQ(c.at(10, 10), dialog_highlight);
    EXPECT_EQ(c.at(50, 10), dialog_highlight);
    EXPECT_EQ(c.at(10, 25), dialog_highlight);
    EXPECT_EQ(c.at(89, 39), dialog_dark_shadow);
    EXPECT_EQ(c.at(50, 39), dialog_dark_shadow);
    EXPECT_EQ(c.at(89, 25), dialog_dark_shadow);
    EXPECT_EQ(c.at(50, 11), dialog_light);
    EXPECT_EQ(c.at(50, 38), dialog_shadow);
    EXPECT_EQ(c.at(88, 25), dialog_shadow);
    EXPECT_EQ(c.at(14, 14), dialog_face);
    // Around it nothing is touched.
    EXPECT_EQ(c.at(9, 9), 0x123456u);
    EXPECT_EQ(c.at(90, 40), 0x123456u);
    // Black text in the middle, none of it on the bevel.
    const int ink = c.count(dialog_text, {13, 13, 74, 24});
    EXPECT_GT(ink, 30);
}

TEST(dialog_paint, a_pressed_button_sinks_and_its_text_moves_one_pixel) {
    test_canvas up(100, 50), down(100, 50);
    dialog_paint_push_button(up.canvas(), button, "Retro!", false, false);
    dialog_paint_push_button(down.canvas(), button, "Retro!", true, false);
    EXPECT_EQ(down.at(10, 10), dialog_dark_shadow);
    EXPECT_EQ(down.at(89, 39), dialog_dark_shadow);
    EXPECT_EQ(down.at(11, 11), dialog_shadow);
    EXPECT_EQ(down.at(88, 38), dialog_shadow);
    EXPECT_EQ(down.at(12, 12), dialog_face);
    for (int32_t y = 14; y < 36; y++)
        for (int32_t x = 14; x < 86; x++)
            ASSERT_EQ(up.at(x, y) == dialog_text, down.at(x + 1, y + 1) == dialog_text)
                << x << "," << y;
}

// The default button, while the focus is elsewhere: the frame that says Return
// presses it, and no focus rectangle.
TEST(dialog_paint, the_default_button_has_the_black_frame_alone) {
    test_canvas c(100, 50);
    dialog_paint_push_button(c.canvas(), button, "", false, false, true);
    EXPECT_EQ(c.at(10, 10), dialog_dark_shadow);
    EXPECT_EQ(c.at(89, 39), dialog_dark_shadow);
    EXPECT_EQ(c.at(11, 11), dialog_highlight);
    EXPECT_EQ(c.count(dialog_text, {14, 14, 72, 22}), 0);
}

TEST(dialog_paint, the_focused_button_has_a_black_frame_and_a_dotted_focus_rectangle) {
    test_canvas c(100, 50);
    dialog_paint_push_button(c.canvas(), button, "", false, true);
    EXPECT_EQ(c.at(10, 10), dialog_dark_shadow);
    EXPECT_EQ(c.at(10, 39), dialog_dark_shadow);
    EXPECT_EQ(c.at(11, 11), dialog_highlight);
    EXPECT_EQ(c.at(88, 38), dialog_dark_shadow);
    // Every other pixel of the rectangle four pixels in.
    const dialog_rect focus = {14, 14, 72, 22};
    int dots = 0;
    for (int32_t x = focus.x; x < focus.x + focus.width; x++)
        dots += c.at(x, focus.y) == dialog_text;
    EXPECT_EQ(dots, focus.width / 2);
    EXPECT_EQ(c.at(14, 14), dialog_text);
    EXPECT_EQ(c.at(15, 14), dialog_face);
    EXPECT_EQ(c.count(dialog_text, {15, 15, 70, 20}), 0);
}

TEST(dialog_paint, a_check_box_shows_its_tick_only_when_checked) {
    const dialog_rect box_control = {0, 0, 60, 15};
    const dialog_rect inside = {2, 3, 9, 9}; // the box is 13 x 13, a pixel down
    test_canvas off(60, 15), on(60, 15), pressed(60, 15);
    dialog_paint_check_box(off.canvas(), box_control, "VSync", false, false, false);
    dialog_paint_check_box(on.canvas(), box_control, "VSync", true, false, false);
    dialog_paint_check_box(pressed.canvas(), box_control, "VSync", false, true, false);
    EXPECT_EQ(off.count(dialog_window, inside), 81);
    EXPECT_EQ(on.count(dialog_text, inside), 21);
    EXPECT_EQ(on.count(dialog_window, inside), 81 - 21);
    EXPECT_EQ(pressed.count(dialog_face, inside), 81);
    // The sunken box: grey then black at the top left, white then light at
    // the bottom right.
    EXPECT_EQ(off.at(0, 1), dialog_shadow);
    EXPECT_EQ(off.at(1, 2), dialog_dark_shadow);
    EXPECT_EQ(off.at(12, 13), dialog_highlight);
    EXPECT_EQ(off.at(11, 12), dialog_light);
    // The text to the right of the box.
    EXPECT_GT(off.count(dialog_text, {17, 0, 43, 15}), 20);
    EXPECT_EQ(off.count(dialog_text, {13, 0, 4, 15}), 0);
}

TEST(dialog_paint, a_focused_check_box_has_its_text_in_a_dotted_rectangle) {
    test_canvas plain(90, 15), focused(90, 15);
    dialog_paint_check_box(plain.canvas(), {0, 0, 90, 15}, "FullScreen", false, false, false);
    dialog_paint_check_box(focused.canvas(), {0, 0, 90, 15}, "FullScreen", false, false, true);
    // Text at 17 (box 13, gap 4), capitals from row 3: the rectangle keeps a
    // pixel clear of the text at the sides and two above.
    const dialog_rect ring = {16, 1, dialog_text_width("FullScreen") + 3, dialog_font_rows + 3};
    int added = 0;
    for (int32_t y = 0; y < 15; y++) {
        for (int32_t x = 0; x < 90; x++) {
            if (plain.at(x, y) == focused.at(x, y)) continue;
            added++;
            EXPECT_EQ(focused.at(x, y), dialog_text);
            const bool on_ring = x == ring.x || x == ring.x + ring.width - 1 || y == ring.y ||
                                 y == ring.y + ring.height - 1;
            EXPECT_TRUE(on_ring) << x << "," << y;
        }
    }
    const int perimeter = 2 * (ring.width + ring.height) - 4;
    EXPECT_NEAR(added, perimeter / 2, 2);
}

TEST(dialog_paint, the_picture_is_centred_inside_its_sunken_edge) {
    // A picture of its control's size loses its outer ring to the edge.
    std::vector<uint32_t> image(75 * 110);
    for (size_t i = 0; i < image.size(); i++) image[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    test_canvas c(100, 130);
    const dialog_rect control = {10, 5, 75, 110};
    dialog_paint_picture(c.canvas(), control, image.data(), 75, 110, true, true);
    EXPECT_EQ(c.at(10, 5), dialog_shadow);
    EXPECT_EQ(c.at(10, 113), dialog_shadow);
    EXPECT_EQ(c.at(10, 114), dialog_highlight); // the bottom row runs to the corner
    EXPECT_EQ(c.at(84, 114), dialog_highlight);
    EXPECT_EQ(c.at(84, 6), dialog_highlight);
    for (int32_t y = 1; y < 109; y++)
        for (int32_t x = 1; x < 74; x++)
            ASSERT_EQ(c.at(10 + x, 5 + y), image[size_t(y) * 75 + size_t(x)]) << x << "," << y;

    // A smaller one sits in the middle on the dialog's face.
    const std::vector<uint32_t> small(10 * 20, 0xFF0000);
    test_canvas d(100, 130);
    dialog_paint_picture(d.canvas(), control, small.data(), 10, 20, true, true);
    EXPECT_EQ(d.count(0xFF0000, {10, 5, 75, 110}), 200);
    EXPECT_EQ(d.at(10 + 1 + 31, 5 + 1 + 44), 0xFF0000u);
    EXPECT_EQ(d.at(10 + 1 + 30, 5 + 1 + 44), dialog_face);
    // Not centred: at the top left inside the edge.
    test_canvas e(100, 130);
    dialog_paint_picture(e.canvas(), control, small.data(), 10, 20, false, true);
    EXPECT_EQ(e.at(11, 6), 0xFF0000u);
    EXPECT_EQ(e.at(21, 6), dialog_face);
}

TEST(dialog_paint, nothing_is_painted_outside_the_canvas) {
    // Controls reaching past every side of a small canvas; the sanitizers
    // catch a write out of bounds, the guard band one that wraps a row.
    test_canvas c(40, 30, 0);
    const std::vector<uint32_t> image(75 * 110, 0xABCDEF);
    for (const dialog_rect r : {dialog_rect{-20, -10, 80, 30}, dialog_rect{25, 20, 80, 30},
                                dialog_rect{-100, 5, 60, 15}, dialog_rect{5, 28, 75, 110}}) {
        dialog_paint_push_button(c.canvas(), r, "Retro!", true, true);
        dialog_paint_check_box(c.canvas(), r, "FullScreen", true, true, true);
        dialog_paint_picture(c.canvas(), r, image.data(), 75, 110, true, true);
        dialog_paint_label(c.canvas(), r, "a label that runs on");
    }
    dialog_fill(c.canvas(), {-5, -5, 1000, 1000}, 1);
    EXPECT_EQ(c.count(1, {0, 0, 40, 30}), 40 * 30);
}

TEST(dialog_font, every_printable_character_has_a_glyph_within_its_width) {
    for (int ch = dialog_font_first; ch <= dialog_font_last; ch++) {
        const dialog_glyph* g = dialog_font_glyph(char(ch));
        ASSERT_NE(g, nullptr);
        EXPECT_GE(g->width, ch == ' ' ? 2 : 1) << char(ch);
        EXPECT_LE(g->width, 9) << char(ch);
        bool inked = false;
        for (int32_t row = 0; row < dialog_font_rows; row++) {
            EXPECT_EQ(g->rows[row] >> g->width, 0) << char(ch) << " row " << row;
            inked = inked || g->rows[row] != 0;
        }
        EXPECT_EQ(inked, ch != ' ') << char(ch);
    }
    // Outside printable ASCII: the question mark.
    EXPECT_EQ(dialog_font_glyph('\x01'), dialog_font_glyph('?'));
    EXPECT_EQ(dialog_font_glyph('\xE9'), dialog_font_glyph('?'));
}

TEST(dialog_font, capitals_stand_on_the_baseline_and_descenders_go_below) {
    for (const char c : std::string("ABHMXZ0123456789")) {
        const dialog_glyph* g = dialog_font_glyph(c);
        EXPECT_NE(g->rows[0], 0) << c;
        EXPECT_NE(g->rows[dialog_font_cap_height - 1], 0) << c;
        EXPECT_EQ(g->rows[dialog_font_cap_height], 0) << c;
    }
    for (const char c : std::string("gjpqy"))
        EXPECT_NE(dialog_font_glyph(c)->rows[dialog_font_rows - 1], 0) << c;
}

TEST(dialog_font, text_width_counts_glyphs_and_the_space_between) {
    EXPECT_EQ(dialog_text_width(""), 0);
    EXPECT_EQ(dialog_text_width(nullptr), 0);
    const int32_t r = dialog_font_glyph('R')->width, e = dialog_font_glyph('e')->width;
    EXPECT_EQ(dialog_text_width("R"), r);
    EXPECT_EQ(dialog_text_width("Re"), r + 1 + e);
    // The launcher's labels fit their controls.
    EXPECT_LT(dialog_text_width("FullScreen"), 90 - 17);
    EXPECT_LT(dialog_text_width("or Die!"), 80 - 8);
}

} // namespace

// The message boxes' icons: each mark and fill where it belongs, the black
// outline, the grey shadow down and to the right, nothing outside the 32
// pixels, and a corner cut off by the canvas's edge painted as far as it shows.
TEST(dialog_paint, the_box_icons_are_the_stop_sign_the_exclamation_and_the_information) {
    const struct {
        dialog_icon icon;
        const char* name;
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> pixels;
        bool symmetric;
    } cases[] = {
        {dialog_icon::stop,
         "stop",
         {{15, 15, dialog_window}, // the cross's middle
          {9, 9, dialog_window},
          {21, 21, dialog_window},
          {15, 5, dialog_icon_red},
          {15, 24, dialog_icon_red},
          {15, 1, dialog_dark_shadow}, // the outline at the top
          {1, 15, dialog_dark_shadow},
          {30, 17, dialog_shadow}, // the shadow, right and below
          {17, 30, dialog_shadow},
          {0, 0, dialog_face},
          {31, 31, dialog_face}},
         true},
        {dialog_icon::exclamation,
         "exclamation",
         {{15, 12, dialog_text}, // the bar
          {15, 24, dialog_text}, // the dot
          {15, 22, dialog_icon_yellow},
          {8, 26, dialog_icon_yellow},
          {15, 1, dialog_dark_shadow}, // the apex
          {3, 29, dialog_dark_shadow}, // the base
          {16, 31, dialog_shadow},
          {0, 5, dialog_face},
          {25, 5, dialog_face}},
         true},
        {dialog_icon::information,
         "information",
         {{15, 7, dialog_icon_blue}, // the dot
          {15, 16, dialog_icon_blue},
          {17, 23, dialog_icon_blue}, // the foot
          {15, 10, dialog_window},
          {6, 15, dialog_window},
          {15, 1, dialog_dark_shadow},
          {30, 17, dialog_shadow},
          {0, 0, dialog_face}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog_icon_named(c.name), c.icon);
        test_canvas t(40, 40, dialog_face);
        dialog_paint_icon(t.canvas(), 4, 4, c.icon);
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(t.at(4 + x, 4 + y), colour) << "at (" << x << ", " << y << ")";
        for (int32_t i = 0; i < 40; i++) {
            for (int32_t edge : {0, 1, 2, 3, 36, 37, 38, 39}) {
                EXPECT_EQ(t.at(i, edge), dialog_face);
                EXPECT_EQ(t.at(edge, i), dialog_face);
            }
        }
        // The shape (not its shadow) is the same either side of column 15.
        const auto shape = [&t](int32_t x, int32_t y) {
            const uint32_t p = t.at(4 + x, 4 + y);
            return p == dialog_shadow ? dialog_face : p;
        };
        for (int32_t y = 0; y < 32 && c.symmetric; y++) {
            for (int32_t k = 1; k <= 15; k++) {
                EXPECT_EQ(shape(15 - k, y), shape(15 + k, y))
                    << "row " << y << ", " << k << " from the middle";
            }
        }
        // Cut off at the canvas's top left: what shows is the same.
        test_canvas cut(20, 20, dialog_face);
        dialog_paint_icon(cut.canvas(), -12, -12, c.icon);
        for (int32_t y = 0; y < 20; y++)
            for (int32_t x = 0; x < 20; x++)
                ASSERT_EQ(cut.at(x, y), t.at(4 + 12 + x, 4 + 12 + y)) << x << ", " << y;
    }
    EXPECT_EQ(dialog_icon_named("question"), dialog_icon::none);
    EXPECT_EQ(dialog_icon_named(nullptr), dialog_icon::none);
    test_canvas none(40, 40, 0x123456);
    dialog_paint_icon(none.canvas(), 4, 4, dialog_icon::none);
    EXPECT_EQ(none.count(0x123456, {0, 0, 40, 40}), 1600);
}
