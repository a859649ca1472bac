/*
 * Turns hand-written UTF-8 text into the typer's page slots, and translates between font codes and
 * the characters their glyphs look like. The parser cuts the text into lines, decodes each
 * character and stores the font code that shows it in a page filled with spaces beforehand. That
 * code comes from page_text_code, which searches page_text_shown over the font's range, so
 * parsing, reading back and the character list in error messages all rest on one mapping. Pages
 * gather in a local vector and reach the caller's slots only once the whole text has been
 * accepted.
 */
#include "render/page_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char page_break = '%';

// The code point of the UTF-8 sequence at `at` and its length; 0 when the
// bytes there are no well-formed sequence.
size_t utf8_decode(std::string_view text, size_t at, uint32_t* code) {
    // Bytes are read as unsigned char because a plain char may be signed, and 0xC3 would then
    // compare as a negative number.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    // Stray continuation bytes and the leads C0 and C1 get length 2 here as well; the lead < 0xC2
    // test then turns them away.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return 0;
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no text.
    static const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < lowest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    *code = c;
    return length;
}

// Glyph cells start 2 * glyph_width columns apart in the bitmap, and only the first glyph_width
// columns of each are examined. The index is not checked here, so the caller must keep it within
// the font.
bool blank_glyph(int glyph) {
    for (int row = 0; row < glyph_height; ++row)
        for (int column = 0; column < glyph_width; ++column)
            if (font_bitmap[size_t(row)][size_t(glyph * 2 * glyph_width + column)] == 1)
                return false;
    return true;
}

// "0xE9", "U+00E9": `digits` hexadecimal digits at least.
std::string hex(const char* prefix, uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, static_cast<unsigned>(value));
    return text;
}

// Why the character `code`, written as `written`, cannot be typed.
std::string not_in_font(uint32_t code, std::string_view written) {
    if (code == '\t') return "a tab, where the rows are laid out in spaces";
    if (code < 0x20 || code == 0x7F) return "a control character (" + hex("0x", code, 2) + ")";
    std::string what(1, '\'');
    what.append(written);
    what += '\'';
    if (code >= 0x80) what += " (" + hex("U+", code, 4) + ")";
    if (code >= 'a' && code <= 'z')
        return what + " is not in the font: it has capital letters only";
    what += " is not in the font, which shows A to Z, 0 to 9, space and ";
    what += page_text_characters();
    return what;
}

// Spaces after the mark are tolerated, but one before it makes the line an ordinary row.
bool line_is_break(std::string_view line) {
    if (line.empty() || line[0] != page_break) return false;
    return line.find_first_not_of(' ', 1) == std::string_view::npos;
}

} // namespace

// The four exchanged codes are answered before the range and blank checks, which therefore apply
// to the other codes only.
char page_text_shown(char code) {
    // The font keeps a full stop, a hyphen, a comma and a plus sign under
    // one another's codes.
    switch (code) {
    case '+':
        return '.';
    case ',':
        return '-';
    case '-':
        return ',';
    case '.':
        return '+';
    default:
        break;
    }
    const int glyph = int(static_cast<unsigned char>(code)) - font_first_code;
    if (glyph < 0 || glyph >= font_glyph_count) return '?';
    return blank_glyph(glyph) ? ' ' : code;
}

// Inverts page_text_shown by search, so a change to that mapping carries over: '.' comes back as
// the code '+'. Space is answered first because blank glyphs show as ' ' too, and the search could
// stop at one of their codes instead.
char page_text_code(char c) {
    if (c == ' ') return ' ';
    for (int code = font_first_code; code < font_first_code + font_glyph_count; ++code)
        if (page_text_shown(char(code)) == c) return char(code);
    return 0;
}

std::string page_text_characters() {
    std::string shown;
    for (int code = font_first_code; code < font_first_code + font_glyph_count; ++code) {
        const char c = page_text_shown(char(code));
        const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == ' ' || letter_or_digit) continue;
        if (!shown.empty()) shown += ' ';
        shown += c;
    }
    return shown;
}

bool page_text_parse(std::string_view text, char (*pages)[text_page_slot], page_text_error* error) {
    const auto fail = [&](int line, int column, std::string what) {
        *error = {line, column, std::move(what)};
        return false;
    };
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.empty()) return fail(1, 1, "the file is empty: there is no page to type");

    // There is at least one page from the start, so read.back() and the modulo at the end are
    // valid even when the text holds nothing but breaks.
    std::vector<std::string> read(1, std::string(text_page_chars, ' '));
    int row = 0; // of the page being read
    int line_number = 0;
    size_t at = 0;
    while (at < text.size()) {
        ++line_number;
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const bool page_break_line = line_is_break(line);
        // Checked on the line after a break, not at the break itself: a fourth "%" opens a fifth
        // entry, which is an error only if another line follows, even a blank one.
        if (read.size() > text_page_count)
            return fail(line_number, 1, "a fifth page: there are four at most");
        if (page_break_line) {
            read.emplace_back(text_page_chars, ' ');
            row = 0;
            continue;
        }
        std::string& page = read.back();
        int column = 0;
        // The column advances once per character while i advances by bytes, so error positions
        // stay right after a multi-byte character.
        for (size_t i = 0; i < line.size(); ++column) {
            uint32_t code = 0;
            const size_t length = utf8_decode(line, i, &code);
            if (length == 0)
                return fail(line_number, column + 1,
                            "the byte " + hex("0x", uint8_t(line[i]), 2) +
                                ", which is not UTF-8 text");
            const std::string_view written = line.substr(i, length);
            i += length;
            // Skipping spaces before the two limit checks is what lets trailing spaces and blank
            // lines run past the page's edge.
            if (code == ' ') continue; // the page is filled with spaces already
            if (row >= text_page_rows)
                return fail(line_number, column + 1,
                            "page " + std::to_string(read.size()) + " has more than " +
                                std::to_string(text_page_rows) + " rows");
            if (column >= text_page_columns)
                return fail(line_number, column + 1,
                            "the row is longer than " + std::to_string(text_page_columns) +
                                " characters");
            // Codes from 0x80 up must not reach the cast to char, which would cut them down to
            // some unrelated character.
            const char typed = code < 0x80 ? page_text_code(char(code)) : 0;
            if (typed == 0) return fail(line_number, column + 1, not_in_font(code, written));
            page[size_t(row * text_page_columns + column)] = typed;
        }
        ++row;
    }
    // A break as the last line, like a line's end at the end of a file,
    // begins nothing.
    if (read.size() > 1 && row == 0) read.pop_back();

    // With three pages read, slot 3 takes 3 % 3 = 0, the first page again. The rest of each slot
    // after the characters is zeroed.
    for (int p = 0; p < text_page_count; ++p) {
        const std::string& page = read[size_t(p) % read.size()];
        std::memcpy(pages[p], page.data(), text_page_chars);
        std::memset(pages[p] + text_page_chars, 0, text_page_slot - text_page_chars);
    }
    return true;
}
