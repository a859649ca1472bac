#include <cstring>
#include <string>
#include <vector>

#include "render/screen_buffer.h"
#include "render/typer.h"
#include "render_fixture.h"
#include "shared/intro_state.h"

namespace {

using typer_test = render_test;

const pixel_rgba white = {255, 255, 255, 255};
const pixel_rgba blank = {34, 34, 34, 0};

// The glyph rows as the font table gives them, digit per row (4 left, 2 middle, 1 right).
const struct {
    char code;
    const char* rows;
} glyph_cases[] = {
    {'A', "2557555"}, {'Q', "2555573"}, {'0', "2555552"}, {'!', "4444404"}, {'4', "4455311"},
    {'+', "0000044"}, {',', "0007000"}, {'-', "0000224"}, {'.', "0227220"}, {'/', "1122244"},
    {'W', "5555775"}, {'Z', "7112447"}, {' ', "0000000"}, {'&', "0000000"}, {'[', "0000000"},
};

// Checks the 4 x 8 cell at buffer (column, row) against the digit rows.
void expect_cell(int column, int row, const char* rows, pixel_rgba set = white) {
    for (int r = 0; r < 8; ++r) {
        const int bits = r < 7 ? rows[r] - '0' : 0;
        for (int j = 0; j < 4; ++j) {
            const bool on = j < 3 && ((bits >> (2 - j)) & 1) != 0;
            EXPECT_EQ(read_pixel(column + j, row + r), on ? set : blank)
                << "cell row " << r << " column " << j;
        }
    }
}

TEST_F(typer_test, glyphs_are_drawn_as_the_font_table_gives_them) {
    for (const auto& c : glyph_cases) {
        SCOPED_TRACE(std::string(1, c.code));
        blit_glyph(40, 256, 8, 24, c.code - 32, 255, 255, 255);
        expect_cell(48, 280, c.rows);
    }
}

TEST_F(typer_test, glyph_rewrites_its_whole_cell_and_nothing_else) {
    std::memset(screen_buffer + size_t(256) * 2048, 0x77, size_t(256) * 2048);
    blit_glyph(40, 256, 0, 0, 'A' - 32, 10, 20, 30);
    expect_cell(40, 256, "2557555", {10, 20, 30, 255});
    blit_glyph(40, 256, 0, 0, ' ' - 32, 255, 255, 255);
    expect_cell(40, 256, "0000000");
    // The cells around are untouched.
    for (int r = 255; r < 265; ++r) {
        EXPECT_EQ(read_pixel(39, r).a, r < 256 ? 0 : 0x77);
        EXPECT_EQ(read_pixel(44, r).a, r < 256 ? 0 : 0x77);
    }
    EXPECT_EQ(read_pixel(40, 264).a, 0x77);
}

TEST_F(typer_test, glyph_clips_on_its_own_column_not_the_offset) {
    blit_glyph(40, 256, 318, 0, 'H' - 32, 255, 255, 255);
    EXPECT_EQ(read_pixel(358, 256), white);
    EXPECT_EQ(read_pixel(359, 256), blank);
    EXPECT_EQ(read_pixel(360, 256).a, 0);
    EXPECT_EQ(read_pixel(360, 256).r, 0) << "x + j = 320 is skipped";
    blit_glyph(40, 256, -2, 12, 'H' - 32, 255, 255, 255);
    EXPECT_EQ(read_pixel(37, 268).r, 0);
    EXPECT_EQ(read_pixel(40, 268), white);
    EXPECT_EQ(read_pixel(41, 268), blank);
    // Rows past the buffer are not written at all.
    blit_glyph(40, 256, 0, 252, 'H' - 32, 255, 255, 255);
    EXPECT_EQ(read_pixel(40, 511), white);
}

TEST_F(typer_test, typing_starts_in_the_second_frame) {
    typer_pace();
    EXPECT_EQ(typer_char_index, 0);
    EXPECT_EQ(typer_accumulator, 1.0f);
    typer_pace();
    EXPECT_EQ(typer_char_index, 1);
    EXPECT_EQ(typer_column, 1);
    EXPECT_EQ(typer_accumulator, 0.0f);
}

TEST_F(typer_test, steps_follow_the_frame_step) {
    const struct {
        bool use_scale;
        float scale;
        std::vector<int> step_frames;
    } cases[] = {
        // One step a frame, whatever the frame step says.
        {false, 7.0f, {2, 4, 6, 8, 10, 12}},
        // By the clock, a character every two steps: as many a second at any
        // frame rate.
        {true, 1.0f, {2, 4, 6, 8, 10, 12}},
        {true, 2.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {true, 0.5f, {4, 8, 12}},
        {true, 0.25f, {8}},
        {true, 0.75f, {3, 6, 8, 11}},
        {true, 0.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        typer_reset();
        use_frame_scale = c.use_scale;
        frame_scale = c.scale;
        std::vector<int> frames;
        for (int frame = 1; frame <= 12; ++frame) {
            const int before = typer_char_index;
            typer_pace();
            if (typer_char_index != before) frames.push_back(frame);
        }
        EXPECT_EQ(frames, c.step_frames);
    }
}

// Runs typer frames at a step of 1.0 until the page completes; returns the frame.
int frames_to_complete() {
    for (int frame = 1; frame <= 5000; ++frame) {
        typer_pace();
        if (page_complete) return frame;
    }
    return -1;
}

int64_t fake_counter_value = 0;
int64_t fake_counter() {
    return fake_counter_value;
}

TEST_F(typer_test, a_page_takes_1037_steps_then_holds) {
    timer_source = {true, 1000, fake_counter, nullptr};
    fake_counter_value = 4242;
    EXPECT_EQ(frames_to_complete(), 2 * 1037);
    EXPECT_EQ(page_hold_timer.start_count, 4242) << "the hold is timed from completion";
    EXPECT_EQ(typer_page, 1);
    EXPECT_EQ(typer_char_index, 0);
    EXPECT_EQ(typer_row, 0);
    EXPECT_EQ(typer_column, 0);

    // The last character of page 0 is in place: row 16, column 59.
    expect_cell(40 + 4 * 59, 256 + 12 * 16, "7446447"); // the E of NEXT PAGE
}

TEST_F(typer_test, hold_stops_the_typer_until_the_flag_clears) {
    ASSERT_EQ(frames_to_complete(), 2074);
    std::vector<uint8_t> before(screen_buffer, screen_buffer + screen_buffer_bytes);
    for (int frame = 0; frame < 500; ++frame) typer_pace();
    EXPECT_EQ(typer_accumulator, 0.0f);
    EXPECT_EQ(typer_char_index, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen_buffer));

    page_complete = false;
    typer_pace();
    EXPECT_EQ(typer_char_index, 0);
    typer_pace();
    EXPECT_EQ(typer_char_index, 1) << "next page's first character one frame after the hold";
    EXPECT_EQ(typer_page, 1);
}

TEST_F(typer_test, row_break_after_the_sixtieth_character) {
    for (int k = 0; k < 60; ++k) typer_step();
    EXPECT_EQ(typer_column, 60);
    EXPECT_EQ(typer_row, 0);
    std::vector<uint8_t> before(screen_buffer, screen_buffer + screen_buffer_bytes);
    typer_step();
    EXPECT_EQ(typer_column, 0);
    EXPECT_EQ(typer_row, 1);
    EXPECT_EQ(typer_char_index, 60);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen_buffer)) << "nothing drawn";
    typer_step();
    EXPECT_EQ(typer_char_index, 61);
}

TEST_F(typer_test, characters_land_in_their_cells) {
    // Page 1, row 3 starts with three spaces and then a group's name.
    typer_page = 1;
    typer_char_index = 3 * 60 + 3;
    typer_row = 3;
    typer_column = 3;
    const char code = text_pages[1][3 * 60 + 3];
    ASSERT_EQ(code, 'R');
    typer_step();
    expect_cell(40 + 4 * 3, 256 + 12 * 3, "6556555");
    // The four rows under a line are never written.
    for (int r = 8; r < 12; ++r) EXPECT_EQ(read_pixel(52, 256 + 36 + r).a, 0);
    EXPECT_EQ(read_pixel(52, 256 + 36 + 8).r, 0);
}

TEST_F(typer_test, page_three_is_followed_by_page_zero) {
    typer_page = 3;
    typer_char_index = 1020;
    typer_row = 16;
    typer_column = 60;
    typer_step();
    EXPECT_TRUE(page_complete);
    EXPECT_EQ(typer_page, 0);
    EXPECT_EQ(typer_char_index, 0);
    EXPECT_EQ(typer_row, 0);
    EXPECT_EQ(typer_column, 0);
}

TEST_F(typer_test, next_page_overwrites_the_previous_cell_by_cell) {
    ASSERT_EQ(frames_to_complete(), 2074);
    page_complete = false;
    // Type the first 2 rows of page 1 (two row breaks included).
    for (int k = 0; k < 122; ++k) typer_step();
    ASSERT_EQ(typer_row, 2);
    // Row 1 shows page 1 now; row 3 still shows page 0.
    auto cell_is = [](int page, int row, int column) {
        const char code = text_pages[page][row * 60 + column];
        std::vector<uint8_t> saved(screen_buffer, screen_buffer + screen_buffer_bytes);
        blit_glyph(40, 256, column * 4, row * 12, code - 32, 255, 255, 255);
        const bool same = std::equal(saved.begin(), saved.end(), screen_buffer);
        std::memcpy(screen_buffer, saved.data(), saved.size());
        return same;
    };
    for (int column = 0; column < 60; ++column) {
        EXPECT_TRUE(cell_is(1, 1, column)) << column;
        EXPECT_TRUE(cell_is(0, 3, column)) << column;
    }
}

bool allowed(char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!&()+,./:?", c) != nullptr;
}

std::string page_row(int page, int row) {
    return std::string(text_pages[page] + row * 60, 60);
}

TEST(typer_pages, follow_the_layout_conventions) {
    for (int p = 0; p < text_page_count; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(page_row(p, 0), std::string(60, ' '));
        for (int k = 0; k < text_page_chars; ++k) EXPECT_TRUE(allowed(text_pages[p][k])) << k;
        for (int k = text_page_chars; k < text_page_slot; ++k) EXPECT_EQ(text_pages[p][k], 0);
        const std::string last = page_row(p, 16);
        if (p < 3) {
            EXPECT_EQ(last.substr(51), "NEXT PAGE");
        } else {
            EXPECT_EQ(last.substr(12, 35), "PRESS LEFT MOUSE BUTTON TO CONTINUE");
            EXPECT_EQ(last.substr(0, 12), std::string(12, ' '));
        }
        // Pages have something to say between the first and the last row.
        int letters = 0;
        for (int row = 1; row < 16; ++row)
            for (char c : page_row(p, row)) letters += c >= 'A' && c <= 'Z';
        EXPECT_GT(letters, 200);
    }
}

} // namespace
