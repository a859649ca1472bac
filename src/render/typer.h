// The text page typer: types the greeting pages into the front layer, one
// character at a time, and holds each full page until the main loop clears
// page_complete.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t glyph_width = 4;
constexpr int32_t glyph_height = 8;
constexpr int font_glyph_count = 60; // codes 32 to 91
constexpr int font_first_code = 32;
constexpr int font_bitmap_width = font_glyph_count * 2 * glyph_width;

constexpr int text_page_count = 4;
constexpr int text_page_rows = 17;
constexpr int text_page_columns = 60;
constexpr int text_page_chars = text_page_rows * text_page_columns;
constexpr int text_page_slot = 1024;

// 8 rows of one byte a pixel, 1 for a set pixel; glyph g in bytes 8g to 8g+3.
using font_bitmap_rows = std::array<std::array<uint8_t, font_bitmap_width>, glyph_height>;
extern const font_bitmap_rows font_bitmap;
extern const char text_pages[text_page_count][text_page_slot];
// The pages the typer types: text_pages unless others were given (a user's
// own). They stay the caller's, for as long as the typer types.
using text_page_set = const char (*)[text_page_slot];
extern text_page_set typer_pages;
void typer_use_pages(text_page_set pages);

extern int32_t typer_page;
extern int32_t typer_char_index;
extern int32_t typer_column;
extern int32_t typer_row;
extern float typer_accumulator;

void typer_pace();
void typer_step();
void blit_glyph(int32_t x0, int32_t y0, int32_t x, int32_t y, int32_t glyph, int32_t red,
                int32_t green, int32_t blue);

// Page 0, row 0, column 0, empty accumulator, page_complete off.
void typer_reset();
