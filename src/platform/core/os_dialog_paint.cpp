// The classic dialog controls, pixel by pixel: two-pixel bevels lit from the
// top left, a dotted focus rectangle, the check box's tick.
#include "platform/core/os_dialog_paint.h"

#include <algorithm>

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

} // namespace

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
