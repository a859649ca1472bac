// The classic dialog controls, pixel by pixel: two-pixel bevels lit from the
// top left, a dotted focus rectangle, the check box's tick.
#include "platform/core/os_dialog_paint.h"

#include <algorithm>
#include <cstring>

namespace {

dialog_rect intersect(dialog_rect a, dialog_rect b) {
    const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.width, b.x + b.width);
    const int32_t y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

dialog_rect canvas_rect(const dialog_canvas& canvas) {
    return {0, 0, canvas.width, canvas.height};
}

dialog_rect inset(dialog_rect r, int32_t by) {
    return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

void put(const dialog_canvas& canvas, dialog_rect clip, int32_t x, int32_t y, uint32_t colour) {
    if (x < clip.x || y < clip.y || x >= clip.x + clip.width || y >= clip.y + clip.height) return;
    canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)] = colour;
}

// One ring of a bevel: top and left in one colour, bottom and right in another.
void ring(const dialog_canvas& canvas, dialog_rect r, uint32_t top_left, uint32_t bottom_right) {
    if (r.width <= 0 || r.height <= 0) return;
    dialog_fill(canvas, {r.x, r.y, r.width, 1}, top_left);
    dialog_fill(canvas, {r.x, r.y, 1, r.height}, top_left);
    dialog_fill(canvas, {r.x, r.y + r.height - 1, r.width, 1}, bottom_right);
    dialog_fill(canvas, {r.x + r.width - 1, r.y, 1, r.height}, bottom_right);
}

// Every other pixel round the rectangle, as the system draws a focus.
void focus_rectangle(const dialog_canvas& canvas, dialog_rect r, dialog_rect clip) {
    if (r.width <= 0 || r.height <= 0) return;
    const dialog_rect c = intersect(clip, canvas_rect(canvas));
    const int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    for (int32_t x = r.x; x <= right; x++) {
        if ((x - r.x) % 2 == 0) put(canvas, c, x, r.y, dialog_text);
        if ((x - r.x + r.height - 1) % 2 == 0) put(canvas, c, x, bottom, dialog_text);
    }
    for (int32_t y = r.y; y <= bottom; y++) {
        if ((y - r.y) % 2 == 0) put(canvas, c, r.x, y, dialog_text);
        if ((y - r.y + r.width - 1) % 2 == 0) put(canvas, c, right, y, dialog_text);
    }
}

// The top row of capitals for text centred in a box of `height` rows at `y`.
int32_t text_top(int32_t y, int32_t height) {
    return y + (height - dialog_font_cap_height) / 2;
}

// The check box's tick, seven by seven, row 0 at the top.
const char* const tick[7] = {"......#", ".....##", "#...###", "##.###.",
                             "#####..", ".###...", "..#...."};

constexpr int32_t check_box_side = 13;
constexpr int32_t check_box_text_gap = 4;

// The icons' shapes on their 32-pixel grid, symmetric about column 15: a
// point counts when its pixel's middle is inside. Distances are in half
// pixels from the middle of pixel (15, 15).
bool in_disc(int32_t x, int32_t y) {
    const int32_t dx = 2 * x - 30, dy = 2 * y - 30;
    return dx * dx + dy * dy <= 28 * 28 + 14; // a radius of 14 pixels
}

bool in_triangle(int32_t x, int32_t y) {
    // Apex at (15, 1), base on row 29 from column 1 to 29.
    if (y < 1 || y > 29) return false;
    const int32_t half = (y - 1) / 2;
    return x >= 15 - half && x <= 15 + half;
}

bool in_box(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The mark inside each icon, in its own colour.
bool in_mark(dialog_icon icon, int32_t x, int32_t y) {
    switch (icon) {
    case dialog_icon::stop: {
        // A cross of two diagonals, three pixels thick, 17 pixels each way.
        const int32_t dx = x - 15, dy = y - 15;
        if (dx < -8 || dx > 8 || dy < -8 || dy > 8) return false;
        return (dx - dy >= -1 && dx - dy <= 1) || (dx + dy >= -1 && dx + dy <= 1);
    }
    case dialog_icon::exclamation:
        return in_box(x, y, 14, 9, 16, 20) || in_box(x, y, 14, 23, 16, 25);
    case dialog_icon::information:
        return in_box(x, y, 14, 6, 16, 8) || in_box(x, y, 14, 11, 16, 23) ||
               in_box(x, y, 12, 11, 13, 12) || in_box(x, y, 12, 22, 18, 23);
    default:
        return false;
    }
}

bool in_shape(dialog_icon icon, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= dialog_icon_size || y >= dialog_icon_size) return false;
    return icon == dialog_icon::exclamation ? in_triangle(x, y) : in_disc(x, y);
}

} // namespace

dialog_icon dialog_icon_named(const char* name) {
    if (!name) return dialog_icon::none;
    if (std::strcmp(name, "stop") == 0) return dialog_icon::stop;
    if (std::strcmp(name, "exclamation") == 0) return dialog_icon::exclamation;
    if (std::strcmp(name, "information") == 0) return dialog_icon::information;
    return dialog_icon::none;
}

void dialog_paint_icon(const dialog_canvas& canvas, int32_t x, int32_t y, dialog_icon icon) {
    if (icon == dialog_icon::none) return;
    const dialog_rect clip = canvas_rect(canvas);
    const uint32_t fill = icon == dialog_icon::stop          ? dialog_icon_red
                          : icon == dialog_icon::exclamation ? dialog_icon_yellow
                                                             : dialog_window;
    const uint32_t mark = icon == dialog_icon::stop          ? dialog_window
                          : icon == dialog_icon::exclamation ? dialog_text
                                                             : dialog_icon_blue;
    for (int32_t v = 0; v < dialog_icon_size; v++) {
        for (int32_t u = 0; u < dialog_icon_size; u++) {
            uint32_t colour;
            if (in_shape(icon, u, v)) {
                const bool edge = !in_shape(icon, u - 1, v) || !in_shape(icon, u + 1, v) ||
                                  !in_shape(icon, u, v - 1) || !in_shape(icon, u, v + 1);
                colour = edge ? dialog_dark_shadow : in_mark(icon, u, v) ? mark : fill;
            } else if (in_shape(icon, u - 2, v - 2)) {
                colour = dialog_shadow;
            } else {
                continue;
            }
            put(canvas, clip, x + u, y + v, colour);
        }
    }
}

void dialog_fill(const dialog_canvas& canvas, dialog_rect rect, uint32_t colour) {
    const dialog_rect r = intersect(rect, canvas_rect(canvas));
    for (int32_t y = r.y; y < r.y + r.height; y++)
        std::fill_n(canvas.pixels + size_t(y) * size_t(canvas.width) + size_t(r.x), size_t(r.width),
                    colour);
}

void dialog_draw_text(const dialog_canvas& canvas, int32_t x, int32_t y, const char* text,
                      uint32_t colour, dialog_rect clip) {
    const dialog_rect c = intersect(clip, canvas_rect(canvas));
    for (const char* p = text; p && *p; p++) {
        const dialog_glyph* g = dialog_font_glyph(*p);
        for (int32_t row = 0; row < dialog_font_rows; row++)
            for (int32_t column = 0; column < g->width; column++)
                if (g->rows[row] >> column & 1) put(canvas, c, x + column, y + row, colour);
        x += g->width + 1;
    }
}

void dialog_paint_push_button(const dialog_canvas& canvas, dialog_rect rect, const char* text,
                              bool pressed, bool focused, bool is_default) {
    dialog_fill(canvas, rect, dialog_face);
    dialog_rect r = rect;
    if (focused || pressed || is_default) {
        // The button that Return would press wears a black frame.
        ring(canvas, r, dialog_dark_shadow, dialog_dark_shadow);
        r = inset(r, 1);
    }
    if (pressed) {
        ring(canvas, r, dialog_shadow, dialog_shadow);
    } else {
        ring(canvas, r, dialog_highlight, dialog_dark_shadow);
        ring(canvas, inset(r, 1), dialog_light, dialog_shadow);
    }
    const int32_t shift = pressed ? 1 : 0;
    const dialog_rect inside = inset(r, 2);
    const int32_t x = rect.x + (rect.width - dialog_text_width(text)) / 2 + shift;
    dialog_draw_text(canvas, x, text_top(rect.y, rect.height) + shift, text, dialog_text, inside);
    if (focused) focus_rectangle(canvas, inset(rect, 4), rect);
}

void dialog_paint_check_box(const dialog_canvas& canvas, dialog_rect rect, const char* text,
                            bool checked, bool pressed, bool focused) {
    dialog_fill(canvas, rect, dialog_face);
    const dialog_rect box = {rect.x, rect.y + (rect.height - check_box_side) / 2, check_box_side,
                             check_box_side};
    ring(canvas, box, dialog_shadow, dialog_highlight);
    ring(canvas, inset(box, 1), dialog_dark_shadow, dialog_light);
    const dialog_rect inside = inset(box, 2);
    dialog_fill(canvas, inside, pressed ? dialog_face : dialog_window);
    if (checked) {
        const dialog_rect clip = intersect(rect, canvas_rect(canvas));
        for (int32_t y = 0; y < 7; y++)
            for (int32_t x = 0; x < 7; x++)
                if (tick[y][x] == '#') put(canvas, clip, inside.x + 1 + x, inside.y + 1 + y, 0);
    }
    const int32_t text_x = box.x + check_box_side + check_box_text_gap;
    const int32_t top = text_top(rect.y, rect.height);
    dialog_draw_text(canvas, text_x, top, text, dialog_text, rect);
    if (focused) {
        const dialog_rect around = {text_x - 1, top - 2, dialog_text_width(text) + 3,
                                    dialog_font_rows + 3};
        focus_rectangle(canvas, around, rect);
    }
}

void dialog_paint_picture(const dialog_canvas& canvas, dialog_rect rect, const uint32_t* image,
                          int32_t image_width, int32_t image_height, bool centred, bool sunken) {
    dialog_fill(canvas, rect, dialog_face);
    dialog_rect client = rect;
    if (sunken) {
        ring(canvas, rect, dialog_shadow, dialog_highlight);
        client = inset(rect, 1);
    }
    if (!image || image_width <= 0 || image_height <= 0) return;
    int32_t x0 = client.x, y0 = client.y;
    if (centred) {
        x0 += (client.width - image_width) / 2;
        y0 += (client.height - image_height) / 2;
    }
    const dialog_rect shown =
        intersect(intersect({x0, y0, image_width, image_height}, client), canvas_rect(canvas));
    for (int32_t y = shown.y; y < shown.y + shown.height; y++)
        std::copy_n(image + size_t(y - y0) * size_t(image_width) + size_t(shown.x - x0),
                    size_t(shown.width),
                    canvas.pixels + size_t(y) * size_t(canvas.width) + size_t(shown.x));
}

void dialog_paint_label(const dialog_canvas& canvas, dialog_rect rect, const char* text) {
    dialog_fill(canvas, rect, dialog_face);
    dialog_draw_text(canvas, rect.x, rect.y + 1, text, dialog_text, rect);
}
