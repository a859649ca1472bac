// How the SDL layer's dialogs look: the classic grey dialog face with its
// bevelled controls, painted in software into a pixel buffer (0x00RRGGBB a
// pixel, row after row), and the small bitmap font their texts are set in.
// Nothing here touches SDL. Private to src/platform/sdl/.
#pragma once

#include <cstdint>

// The system colours of the classic look.
constexpr uint32_t dialog_face = 0xC0C0C0;
constexpr uint32_t dialog_highlight = 0xFFFFFF;
constexpr uint32_t dialog_light = 0xDFDFDF;
constexpr uint32_t dialog_shadow = 0x808080;
constexpr uint32_t dialog_dark_shadow = 0x000000;
constexpr uint32_t dialog_text = 0x000000;
constexpr uint32_t dialog_window = 0xFFFFFF; // inside a check box
// The icons' own colours, from the same sixteen.
constexpr uint32_t dialog_icon_red = 0xFF0000;
constexpr uint32_t dialog_icon_yellow = 0xFFFF00;
constexpr uint32_t dialog_icon_blue = 0x0000FF;

// The font: printable ASCII; ten rows a glyph, capitals on rows 0 to 7.
constexpr int32_t dialog_font_first = 32;
constexpr int32_t dialog_font_last = 126;
constexpr int32_t dialog_font_rows = 10;
constexpr int32_t dialog_font_cap_height = 8;

struct dialog_glyph {
    int32_t width;                   // in pixels; one column of space follows
    uint16_t rows[dialog_font_rows]; // bit x set: pixel x is inked
};

const dialog_glyph* dialog_font_glyph(char c);
// From the first inked column to the last, in pixels.
int32_t dialog_text_width(const char* text);

struct dialog_canvas {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

struct dialog_rect {
    int32_t x, y, width, height;
};

// Every drawing call stays within the canvas and the given clip.
void dialog_fill(const dialog_canvas& canvas, dialog_rect rect, uint32_t colour);
// Text whose capitals' top row is `y`, within `clip`.
void dialog_draw_text(const dialog_canvas& canvas, int32_t x, int32_t y, const char* text,
                      uint32_t colour, dialog_rect clip);

// A push button: raised, or pressed in (its text one pixel down and right);
// the focused one gets the black frame and the dotted focus rectangle, the
// dialog's default button the frame alone while no push button has the focus.
void dialog_paint_push_button(const dialog_canvas& canvas, dialog_rect rect, const char* text,
                              bool pressed, bool focused, bool is_default = false);
// A check box: the sunken white box with its tick at the left, the text to its
// right; grey inside while pressed, a dotted rectangle round the text when focused.
void dialog_paint_check_box(const dialog_canvas& canvas, dialog_rect rect, const char* text,
                            bool checked, bool pressed, bool focused);
// A picture of image_width x image_height pixels (nullptr: none) in its
// control: at the top left, or centred when `centred`; inside a one-pixel
// sunken edge when `sunken`. What does not fit is cut off.
void dialog_paint_picture(const dialog_canvas& canvas, dialog_rect rect, const uint32_t* image,
                          int32_t image_width, int32_t image_height, bool centred, bool sunken);
// Left-aligned text on the dialog's face.
void dialog_paint_label(const dialog_canvas& canvas, dialog_rect rect, const char* text);

// A message box's icon, in the classic palette with a grey drop shadow: the
// stop sign (a red disc with a white cross), the exclamation (a yellow
// triangle with a black "!") and the information (a white disc with a blue
// "i"), each outlined in black, dialog_icon_size pixels square from (x, y).
// What lies outside its square stays the face.
enum class dialog_icon { none, stop, exclamation, information };
constexpr int32_t dialog_icon_size = 32;
// The icon a STATIC icon control's text names ("stop", "exclamation",
// "information"); none for any other.
dialog_icon dialog_icon_named(const char* name);
void dialog_paint_icon(const dialog_canvas& canvas, int32_t x, int32_t y, dialog_icon icon);
