#include "render/typer.h"

#include "render/screen_buffer.h"
#include "shared/intro_state.h"

namespace {

#include "data/font.inc"

constexpr font_bitmap_rows build_font_bitmap() {
    font_bitmap_rows bitmap{};
    for (int g = 0; g < font_glyph_count; ++g) {
        for (int r = 0; r < 7; ++r) {
            const int bits = font_glyph_rows[g][r] - '0';
            for (int j = 0; j < 3; ++j)
                bitmap[r][g * 2 * glyph_width + j] = ((bits >> (2 - j)) & 1) != 0 ? 1 : 0;
        }
    }
    return bitmap;
}

// The typer's text area in the front layer, and the line pitch.
constexpr int32_t text_left = 40;
constexpr int32_t text_top = front_layer_first_row;
constexpr int32_t line_pitch = glyph_height + 4;
constexpr int32_t text_colour = 255;
// Clear cell pixels carry the backdrop's grey under alpha 0.
constexpr uint8_t blank_pixel[4] = {backdrop_grey, backdrop_grey, backdrop_grey, 0};

} // namespace

constexpr font_bitmap_rows font_bitmap = build_font_bitmap();

#include "data/pages.inc"

namespace {

constexpr bool pages_fill_their_slots() {
    for (int p = 0; p < text_page_count; ++p)
        for (int k = 0; k < text_page_slot; ++k)
            if ((k < text_page_chars) != (text_pages[p][k] != 0)) return false;
    return true;
}
static_assert(pages_fill_their_slots(), "every page is exactly 17 rows of 60 characters");

} // namespace

text_page_set typer_pages = text_pages;

void typer_use_pages(text_page_set pages) {
    typer_pages = pages;
}

int32_t typer_page;
int32_t typer_char_index;
int32_t typer_column;
int32_t typer_row;
float typer_accumulator;

void blit_glyph(int32_t x0, int32_t y0, int32_t x, int32_t y, int32_t glyph, int32_t red,
                int32_t green, int32_t blue) {
    // A code without a glyph leaves a blank cell, like a space.
    const bool has_glyph = glyph >= 0 && glyph < font_glyph_count;
    const uint8_t set_pixel[4] = {uint8_t(red), uint8_t(green), uint8_t(blue), 255};
    for (int32_t r = 0; r < glyph_height; ++r) {
        const int32_t buffer_row = y0 + y + r;
        if (buffer_row < 0 || buffer_row >= screen_buffer_height) continue;
        for (int32_t j = 0; j < glyph_width; ++j) {
            // The visible-column test is on x alone, as the typer places text.
            if (x + j < 0 || x + j >= screen_shown_columns) continue;
            const int32_t buffer_column = x0 + x + j;
            if (buffer_column < 0 || buffer_column >= screen_buffer_width) continue;
            const bool set = has_glyph && font_bitmap[r][glyph * 2 * glyph_width + j] == 1;
            uint8_t* pixel =
                screen_buffer + (size_t(buffer_row) * screen_buffer_width + buffer_column) * 4;
            const uint8_t* from = set ? set_pixel : blank_pixel;
            pixel[0] = from[0], pixel[1] = from[1], pixel[2] = from[2], pixel[3] = from[3];
        }
    }
}

void typer_step() {
    if (typer_char_index >= text_page_chars) {
        page_complete = true;
        interval_timer_start(&page_hold_timer);
        typer_column = typer_row = typer_char_index = 0;
        typer_page = (typer_page + 1) % text_page_count;
        return;
    }
    if (typer_column >= text_page_columns) {
        typer_column = 0;
        ++typer_row;
        return;
    }
    const int32_t code = static_cast<int8_t>(typer_pages[typer_page][typer_char_index]);
    blit_glyph(text_left, text_top, typer_column * glyph_width, typer_row * line_pitch,
               code - font_first_code, text_colour, text_colour, text_colour);
    ++typer_char_index;
    ++typer_column;
}

void typer_pace() {
    if (page_complete) return;
    if (!use_frame_scale) {
        // One step a frame: a full accumulator is emptied, not carried over,
        // and this frame's step is not added, so a character comes every
        // second frame.
        if (typer_accumulator >= 1.0f) {
            typer_accumulator = 0.0f;
            typer_step();
        } else {
            typer_accumulator += 1.0f;
        }
        return;
    }
    // Stepped by the clock: a character for every two steps, as at one step
    // a frame, and what a frame leaves over is carried. Emptying the
    // accumulator and dropping the frame's step would type faster the more
    // frames a second are drawn (a character every 1.06 steps at 1,000
    // frames a second) and slower the fewer.
    typer_accumulator += frame_scale;
    if (typer_accumulator >= 2.0f) {
        typer_accumulator -= 2.0f;
        typer_step();
    }
}

void typer_reset() {
    typer_page = typer_char_index = typer_column = typer_row = 0;
    typer_accumulator = 0.0f;
    page_complete = false;
}
