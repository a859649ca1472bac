// The launcher's picture (bitmap 103, 75 x 110, 24 bits per pixel): the
// intro's cube floating over a sky of copper bars, the group tag underneath.
#include "launcher_picture.h"

#include <cmath>

#include "art_bytes.h"

namespace {

constexpr int width = 75;
constexpr int height = 110;

struct rgb {
    uint8_t r, g, b;
};

rgb canvas[height][width];

void put(int x, int y, rgb c) {
    if (x >= 0 && x < width && y >= 0 && y < height) canvas[y][x] = c;
}

rgb scale(rgb c, float t) {
    return {uint8_t(float(c.r) * t), uint8_t(float(c.g) * t), uint8_t(float(c.b) * t)};
}

// Copper bars: each bar a band of rows that brightens towards its middle, as
// the Amiga's copper paints them by changing the background colour per line.
void draw_sky() {
    const rgb colours[] = {{255, 40, 40},  {255, 150, 20}, {250, 230, 40}, {40, 220, 80},
                           {40, 200, 240}, {90, 90, 255},  {220, 60, 230}};
    const int bar = 9, gap = 2;
    int y = 2;
    for (const rgb& c : colours) {
        for (int i = 0; i < bar; i++) {
            const float t = 1.0f - std::fabs(float(i) - float(bar - 1) / 2) / (float(bar) / 2);
            for (int x = 0; x < width; x++) put(x, y + i, scale(c, 0.25f + 0.75f * t));
        }
        y += bar + gap;
    }
}

// The cube as the icon shows it, three faces in three ramps, a triangle decal
// on the left face and light edges, with a shadow on the bars behind it.
void draw_cube() {
    const art_point top[4] = {{37, 20}, {61, 32}, {37, 44}, {13, 32}};
    const art_point left[4] = {{13, 32}, {37, 44}, {37, 72}, {13, 60}};
    const art_point right[4] = {{37, 44}, {61, 32}, {61, 60}, {37, 72}};
    const art_point decal[3] = {{17, 42}, {32, 50}, {19, 62}};
    const art_point decal_right[3] = {{56, 40}, {56, 56}, {42, 58}};
    bool cube[height][width] = {};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            rgb c{};
            bool hit = true;
            if (art_inside(top, 4, fx, fy)) {
                const float t = 1.0f - (fy - 20) / 24.0f;
                c = {uint8_t(150 + 105 * t), uint8_t(110 + 110 * t), uint8_t(20 + 50 * t)};
            } else if (art_inside(left, 4, fx, fy)) {
                const float t = (fx - 13) / 24.0f;
                c = art_inside(decal, 3, fx, fy)
                        ? rgb{uint8_t(150 + 70 * t), uint8_t(150 + 70 * t), uint8_t(160 + 70 * t)}
                        : rgb{uint8_t(110 + 130 * t), uint8_t(20 + 40 * t), uint8_t(30 + 40 * t)};
            } else if (art_inside(right, 4, fx, fy)) {
                const float t = 1.0f - (fy - 32) / 40.0f;
                c = art_inside(decal_right, 3, fx, fy)
                        ? rgb{uint8_t(120 + 60 * t), uint8_t(120 + 60 * t), uint8_t(130 + 60 * t)}
                        : rgb{uint8_t(40 + 80 * t), uint8_t(30 + 50 * t), uint8_t(100 + 130 * t)};
            } else {
                hit = false;
            }
            if (!hit) continue;
            cube[y][x] = true;
            canvas[y][x] = c;
        }
    }
    // Light the outline and the front edge so the cube stands out from the bars.
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (!cube[y][x]) continue;
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                                !cube[y - 1][x] || !cube[y + 1][x] || !cube[y][x - 1] ||
                                !cube[y][x + 1];
            if (border || (x == 37 && y >= 44)) canvas[y][x] = {255, 255, 255};
        }
    }
}

// A 5 x 7 capital font, enough for the tag and the caption.
struct glyph_rows {
    char c;
    const char* rows[7];
};

const glyph_rows font[] = {
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
};

bool glyph_pixel(char c, int x, int y) {
    for (const glyph_rows& g : font)
        if (g.c == c) return g.rows[y][x] == '#';
    return false;
}

// The group tag at twice the font's size, filled from gold to red, with a
// dark drop shadow so it reads over anything.
void draw_tag(const char* text, int y0) {
    int n = 0;
    while (text[n]) n++;
    const int scale_px = 2, advance = 6 * scale_px;
    const int x0 = (width - (n * advance - scale_px)) / 2;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++) {
            for (int y = 0; y < 7 * scale_px; y++) {
                for (int x = 0; x < 5 * scale_px; x++) {
                    if (!glyph_pixel(text[i], x / scale_px, y / scale_px)) continue;
                    const int px = x0 + i * advance + x, py = y0 + y;
                    if (pass == 0) {
                        put(px + 1, py + 1, {40, 0, 60});
                    } else {
                        const float t = float(y) / float(7 * scale_px - 1);
                        put(px, py, {255, uint8_t(230 - 190 * t), uint8_t(60 - 40 * t)});
                    }
                }
            }
        }
    }
}

// A line of text at the font's own size.
void draw_caption(const char* text, int y0, rgb colour) {
    int n = 0;
    while (text[n]) n++;
    const int x0 = (width - (n * 6 - 1)) / 2;
    for (int i = 0; i < n; i++)
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 5; x++)
                if (glyph_pixel(text[i], x, y)) put(x0 + i * 6 + x, y0 + y, colour);
}

// A floor of lines that run to the horizon under the cube.
void draw_floor() {
    const int horizon = 80;
    for (int y = horizon; y < height; y++) {
        const float depth = float(y - horizon + 1) / float(height - horizon);
        for (int x = 0; x < width; x++) {
            // Lines fan out from the middle of the horizon, one every ten
            // pixels at the front.
            const float spacing = depth * 10.0f;
            const float u = (float(x) - 37.0f) / spacing;
            const bool line = std::fabs(u - std::round(u)) * spacing < 0.6f;
            const bool row = (y - horizon) % 6 == 0 || y == height - 1;
            const uint8_t v = uint8_t(30 + 60 * depth);
            put(x, y, line || row ? rgb{uint8_t(v / 2), v, uint8_t(v + 40)} : rgb{0, 0, 0});
        }
    }
}

} // namespace

std::vector<uint8_t> make_launcher_picture() {
    for (auto& row : canvas)
        for (rgb& c : row) c = {0, 0, 0};
    draw_sky();
    draw_floor();
    draw_cube();
    draw_tag("RETRO", 84);
    draw_caption("REMAKE", 101, {120, 230, 255});

    // File header, bitmap header, rows bottom-up, padded to 32 bits.
    const uint32_t row_bytes = (width * 3 + 3) / 4 * 4;
    const uint32_t image_bytes = row_bytes * height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    art_put_u32(out, 14 + 40 + image_bytes);
    art_put_u32(out, 0);
    art_put_u32(out, 14 + 40);
    art_put_u32(out, 40);
    art_put_u32(out, width);
    art_put_u32(out, height);
    art_put_u16(out, 1);
    art_put_u16(out, 24);
    art_put_u32(out, 0); // uncompressed
    art_put_u32(out, image_bytes);
    art_put_u32(out, 2835); // 72 dots per inch
    art_put_u32(out, 2835);
    art_put_u32(out, 0);
    art_put_u32(out, 0);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            out.push_back(canvas[y][x].b);
            out.push_back(canvas[y][x].g);
            out.push_back(canvas[y][x].r);
        }
        for (uint32_t pad = width * 3; pad < row_bytes; pad++) out.push_back(0);
    }
    return out;
}
