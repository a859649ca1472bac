// The typer's pages as a person writes them: plain text, one row a line,
// what the font shows written as it looks. Read for --pages and for the web
// page's address, and written back by the frame exporter's dump.
//
// The text is UTF-8 (a byte-order mark at its start is skipped), with lines
// ending in LF or CR LF:
// - a page is up to 17 lines of up to 60 characters; a shorter row is filled
//   with spaces, a missing row is blank; spaces after column 60 and blank
//   lines after row 17 are dropped;
// - a line holding only "%" (the font has no such character) ends a page and
//   starts the next; a "%" as the last line starts none;
// - up to four pages; fewer are repeated in turn to make four (one page four
//   times, two as 1 2 1 2, three as 1 2 3 1);
// - the characters are those the font shows: A to Z, 0 to 9, space and the
//   punctuation it draws, each written as it looks ('.' for a full stop, ','
//   for a comma, whichever code the font keeps them under).
// Anything else (a small letter, a tab, a character the font lacks or draws
// blank, bytes that are not UTF-8) is refused at its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "render/typer.h"

// No pages file is anywhere near this: four pages of 17 full rows written
// in four-byte characters are 17 kB.
constexpr size_t page_text_largest = 64000;

struct page_text_error {
    int line = 0;   // from 1
    int column = 0; // from 1, in characters
    std::string what;
};

// Four page slots as the typer reads them; false with where and why
// otherwise, the slots then as they were.
bool page_text_parse(std::string_view text, char (*pages)[text_page_slot], page_text_error* error);

// What a page byte shows: the character it looks like, ' ' for a blank
// glyph, '?' for a code the font does not hold.
char page_text_shown(char code);
// The font code that shows `c` (as page_text_shown gives it), 0 when none does.
char page_text_code(char c);
// The characters the font shows besides space, letters and digits, in code
// order and apart: "! ( ) * ...".
std::string page_text_characters();
