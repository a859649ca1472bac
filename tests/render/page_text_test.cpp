// The pages file: what a person writes, what the typer gets, and where a
// mistake is said to be.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/page_text.h"
#include "render/typer.h"

namespace {

using page_slots = char[text_page_count][text_page_slot];

std::string row_of(const page_slots& pages, int page, int row) {
    // A slot holds its rows one after another without separators, so row 16 starts at 960. The
    // length is given because no zero byte ends a row.
    return std::string(pages[page] + row * text_page_columns, text_page_columns);
}

std::string padded(const std::string& text) {
    // The text may be at most one row long, as the subtraction is unsigned and would wrap to a
    // huge count.
    return text + std::string(size_t(text_page_columns) - text.size(), ' ');
}

// Only rows with text are listed, and the test expects each row left out to be all spaces. That is
// how the blank page between two breaks is checked: no row of page 1 is named.
struct good_case {
    const char* name;
    std::string text;
    // Rows that are not blank: page, row, what the slot holds there.
    std::vector<std::tuple<int, int, std::string>> rows;
};

TEST(page_text, good_files_give_the_rows_they_show) {
    const std::string sixty(60, 'W');
    const good_case cases[] = {
        {"one page is typed four times",
         "HELLO",
         {{0, 0, "HELLO"}, {1, 0, "HELLO"}, {2, 0, "HELLO"}, {3, 0, "HELLO"}}},
        {"rows follow the lines",
         "\n  A\n\nB C\n",
         {{0, 1, "  A"},
          {0, 3, "B C"},
          {1, 1, "  A"},
          {1, 3, "B C"},
          {2, 1, "  A"},
          {2, 3, "B C"},
          {3, 1, "  A"},
          {3, 3, "B C"}}},
        // The font keeps these four under one another's codes.
        {"punctuation as it looks",
         ". , - +",
         {{0, 0, "+ - , ."}, {1, 0, "+ - , ."}, {2, 0, "+ - , ."}, {3, 0, "+ - , ."}}},
        {"two pages alternate", "A\n%\nB", {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "A"}, {3, 0, "B"}}},
        {"three pages and the first again",
         "A\n%\nB\n%\nC\n",
         {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "C"}, {3, 0, "A"}}},
        {"four pages", "A\n%\nB\n%\nC\n%\nD", {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "C"}, {3, 0, "D"}}},
        {"a break as the last line begins no page",
         "A\n%\nB\n%\n",
         {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "A"}, {3, 0, "B"}}},
        {"four pages and a last break",
         "A\n%\nB\n%\nC\n%\nD\n%\n",
         {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "C"}, {3, 0, "D"}}},
        {"an empty page between breaks is blank",
         "A\n%\n%\nC\n%\nD",
         {{0, 0, "A"}, {2, 0, "C"}, {3, 0, "D"}}},
        {"a break may carry spaces after it",
         "A\n%  \nB",
         {{0, 0, "A"}, {1, 0, "B"}, {2, 0, "A"}, {3, 0, "B"}}},
        {"CR LF ends lines as LF does",
         "A\r\nB\r\n%\r\nC",
         {{0, 0, "A"}, {0, 1, "B"}, {1, 0, "C"}, {2, 0, "A"}, {2, 1, "B"}, {3, 0, "C"}}},
        {"a byte-order mark is skipped",
         "\xEF\xBB\xBFX",
         {{0, 0, "X"}, {1, 0, "X"}, {2, 0, "X"}, {3, 0, "X"}}},
        {"a full row, and spaces past it",
         sixty + "   ",
         {{0, 0, sixty}, {1, 0, sixty}, {2, 0, sixty}, {3, 0, sixty}}},
        {"the 17th row, and blank lines past it",
         std::string(16, '\n') + "END\n\n  \n%\nB",
         {{0, 16, "END"}, {1, 0, "B"}, {2, 16, "END"}, {3, 0, "B"}}},
        {"every character the font shows",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !()*:;?/",
         {{0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !()*:;?/"},
          {1, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !()*:;?/"},
          {2, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !()*:;?/"},
          {3, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 !()*:;?/"}}},
    };
    for (const good_case& c : cases) {
        SCOPED_TRACE(c.name);
        page_slots pages;
        // Filled with a character the parser would have to overwrite, so a blank row or a tail
        // byte it failed to write shows up as an X.
        std::memset(pages, 'X', sizeof pages);
        page_text_error error;
        ASSERT_TRUE(page_text_parse(c.text, pages, &error))
            << error.line << ":" << error.column << ": " << error.what;
        for (int p = 0; p < text_page_count; ++p) {
            for (int r = 0; r < text_page_rows; ++r) {
                // Blank unless the case names this page and row, so text that lands in the wrong
                // place fails twice, where it is and where it should be.
                std::string wanted(text_page_columns, ' ');
                for (const auto& [page, row, text] : c.rows)
                    if (page == p && row == r) wanted = padded(text);
                EXPECT_EQ(row_of(pages, p, r), wanted) << "page " << p << " row " << r;
            }
            for (int k = text_page_chars; k < text_page_slot; ++k)
                EXPECT_EQ(pages[p][k], 0) << "page " << p << " byte " << k;
        }
    }
}

// `text` is a std::string built with a length where needed, so that a zero byte can stand inside
// it. Lines and columns count from 1.
struct bad_case {
    std::string text;
    int line, column;
    const char* said; // a part of the message
};

TEST(page_text, bad_files_are_refused_at_the_line_and_column_at_fault) {
    const std::string sixty(60, 'A');
    const std::string rows_17(17, '\n');
    const bad_case cases[] = {
        {"", 1, 1, "empty"},
        {"\xEF\xBB\xBF", 1, 1, "empty"},
        {"HeLLO", 1, 2, "'e' is not in the font: it has capital letters only"},
        {"AB\tC", 1, 3, "a tab"},
        {"A&B", 1, 2,
         "'&' is not in the font, which shows A to Z, 0 to 9, space and ! ( ) * . - , + / : ; ?"},
        {"OK\n\nCAF\xC3\x89", 3, 4, "'\xC3\x89' (U+00C9) is not in the font"},
        {"\xE2\x82\xAC", 1, 1, "(U+20AC)"},
        {"A\x01", 1, 2, "a control character (0x01)"},
        {std::string("A\0B", 3), 1, 2, "a control character (0x00)"},
        {"A\rB", 1, 2, "(0x0D)"},
        {"A\x7F", 1, 2, "(0x7F)"},
        {"AB\xE9"
         "C",
         1, 3, "the byte 0xE9, which is not UTF-8 text"},
        {"\xC0\xAF", 1, 1, "the byte 0xC0"},         // an overlong '/'
        {"X\xED\xA0\x80", 1, 2, "the byte 0xED"},    // a surrogate
        {"\xF4\x90\x80\x80", 1, 1, "the byte 0xF4"}, // past U+10FFFF
        {"\xE2\x82", 1, 1, "the byte 0xE2"},         // cut short
        {sixty + "B", 1, 61, "the row is longer than 60 characters"},
        {"\n" + sixty + " B", 2, 62, "longer than 60"},
        {rows_17 + "X", 18, 1, "page 1 has more than 17 rows"},
        {"A\n%\n" + rows_17 + "  X", 20, 3, "page 2 has more than 17 rows"},
        {"A\n%\nB\n%\nC\n%\nD\n%\nE", 9, 1, "a fifth page"},
        {"A\n%\nB\n%\nC\n%\nD\n%\n\n", 9, 1, "a fifth page"},
        {"A\n%\nB\n%\nC\n%\nD\n%\n%", 9, 1, "a fifth page"},
        {"%x", 1, 1, "'%' is not in the font"},
        {"a\n%\nB", 1, 1, "capital letters only"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.text);
        page_slots pages;
        // The known filling lets the loop at the end prove that a refusal changed no byte, even
        // when good pages came before the fault.
        std::memset(pages, 'X', sizeof pages);
        page_text_error error;
        EXPECT_FALSE(page_text_parse(c.text, pages, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        // Only a part of the message is compared, so its other wording may change without breaking
        // the case.
        EXPECT_NE(error.what.find(c.said), std::string::npos) << error.what;
        // A refused file leaves the pages as they were.
        for (int p = 0; p < text_page_count; ++p)
            EXPECT_EQ(std::string(pages[p], text_page_slot), std::string(text_page_slot, 'X'));
    }
}

// Our own pages written out as they show, a break between them, read back:
// the typer gets the same bytes, the punctuation the font keeps under one
// another's codes included.
TEST(page_text, our_pages_written_as_they_show_read_back_as_they_are) {
    std::string text;
    for (int p = 0; p < text_page_count; ++p) {
        // The break goes between pages only. One before the first page would make a blank page and
        // shift the others by one.
        if (p != 0) text += "%\n";
        for (int r = 0; r < text_page_rows; ++r) {
            // Rows are written at their full 60 characters, trailing spaces included.
            // page_text_shown gives the character as it looks, and the parser has to turn it back
            // into the font's code.
            for (int c = 0; c < text_page_columns; ++c)
                text += page_text_shown(text_pages[p][r * text_page_columns + c]);
            // Also follows the last row, so that the break after it stands on a line of its own.
            text += '\n';
        }
    }
    page_slots pages;
    page_text_error error;
    ASSERT_TRUE(page_text_parse(text, pages, &error))
        << error.line << ":" << error.column << ": " << error.what;
    // Compares the whole slot and not only its text, so the bytes after the last row must agree as
    // well.
    for (int p = 0; p < text_page_count; ++p)
        EXPECT_EQ(std::string(pages[p], text_page_slot), std::string(text_pages[p], text_page_slot))
            << "page " << p;
}

TEST(page_text, the_typer_types_the_pages_it_is_given) {
    // Static because the typer keeps the address of the pages and does not copy them, as the
    // comparison below shows.
    static page_slots pages;
    page_text_error error;
    ASSERT_TRUE(page_text_parse("HI", pages, &error));
    typer_use_pages(pages);
    // Both sides are compared as addresses, so equal text in another array would not pass.
    EXPECT_EQ(typer_pages, pages);
    // The typer's choice of pages is global, so the built-in ones are put back for whatever runs
    // next in this process.
    typer_use_pages(text_pages);
}

} // namespace
