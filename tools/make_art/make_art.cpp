// Draws the program's icon (resource 102: 32 x 32, 8 bits per pixel), its
// cursor (resource 101: 32 x 32, 4 bits per pixel, hot spot (2, 4)) and the
// launcher's picture (resource 103: 75 x 110, 24 bits per pixel) and writes
// them as standard .ico, .cur and .bmp files. The committed files in data/
// are this program's output:  make_art data
// The same icon drawn at the sizes a desktop's menus use comes as PNG files
// (--png-size), for installing.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art_bytes.h"
#include "cli/cli.h"
#include "launcher_picture.h"
#include "png_file.h"

namespace {

constexpr int side = 32;

struct art_canvas {
    uint8_t index[side][side] = {};
    bool opaque[side][side] = {};
};

struct art_colour {
    uint8_t r, g, b;
};

// One-picture file: directory, entry, bitmap header, palette, colour bits,
// mask bits, rows bottom-up and padded to 32 bits.
std::vector<uint8_t> encode(const art_canvas& c, const std::vector<art_colour>& palette, int bits,
                            bool cursor, int hot_x, int hot_y) {
    const size_t colour_row = (side * size_t(bits) + 31) / 32 * 4;
    const size_t mask_row = (side + 31) / 32 * 4;
    const size_t palette_count = size_t(1) << bits;
    const uint32_t image_bytes = uint32_t(40 + palette_count * 4 + (colour_row + mask_row) * side);

    std::vector<uint8_t> out;
    art_put_u16(out, 0);
    art_put_u16(out, cursor ? 2 : 1);
    art_put_u16(out, 1);
    out.push_back(side);
    out.push_back(side);
    out.push_back(palette_count >= 256 ? 0 : uint8_t(palette_count));
    out.push_back(0);
    art_put_u16(out, cursor ? uint32_t(hot_x) : 1);
    art_put_u16(out, cursor ? uint32_t(hot_y) : uint32_t(bits));
    art_put_u32(out, image_bytes);
    art_put_u32(out, 6 + 16);

    art_put_u32(out, 40);
    art_put_u32(out, side);
    art_put_u32(out, side * 2);
    art_put_u16(out, 1);
    art_put_u16(out, uint32_t(bits));
    art_put_u32(out, 0);
    art_put_u32(out, uint32_t((colour_row + mask_row) * side));
    art_put_u32(out, 0);
    art_put_u32(out, 0);
    art_put_u32(out, 0);
    art_put_u32(out, 0);
    for (size_t i = 0; i < palette_count; i++) {
        const art_colour p = i < palette.size() ? palette[i] : art_colour{0, 0, 0};
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(0);
    }
    for (int y = side - 1; y >= 0; y--) {
        std::vector<uint8_t> row(colour_row, 0);
        for (int x = 0; x < side; x++) {
            const uint32_t v = c.opaque[y][x] ? c.index[y][x] : 0;
            const size_t bit = size_t(x) * size_t(bits);
            row[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = side - 1; y >= 0; y--) {
        std::vector<uint8_t> row(mask_row, 0);
        for (int x = 0; x < side; x++)
            if (!c.opaque[y][x]) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The icon: the intro's shaded cube, three faces in three colour ramps, with a
// triangle decal on the left face, on a transparent ground.
std::vector<art_colour> icon_palette() {
    std::vector<art_colour> palette(256, art_colour{0, 0, 0});
    // Ramps of 32 shades each: 32-63 top (gold), 64-95 left (red), 96-127
    // right (violet), 128 the edge colour, 129 the decal.
    for (int i = 0; i < 32; i++) {
        const float t = float(i) / 31.0f;
        palette[size_t(32 + i)] = {uint8_t(120 + 135 * t), uint8_t(90 + 130 * t),
                                   uint8_t(20 + 40 * t)};
        palette[size_t(64 + i)] = {uint8_t(90 + 150 * t), uint8_t(20 + 50 * t),
                                   uint8_t(30 + 40 * t)};
        palette[size_t(96 + i)] = {uint8_t(50 + 90 * t), uint8_t(30 + 60 * t),
                                   uint8_t(90 + 150 * t)};
    }
    palette[128] = {255, 255, 255};
    palette[129] = {40, 220, 240};
    return palette;
}

// The faces' colour at a point of the icon's 32 x 32 plane; -1 off the cube.
int icon_face_at(float fx, float fy) {
    static const art_point top[4] = {{16, 2}, {30, 9}, {16, 16}, {2, 9}};
    static const art_point left[4] = {{2, 9}, {16, 16}, {16, 30}, {2, 23}};
    static const art_point right[4] = {{16, 16}, {30, 9}, {30, 23}, {16, 30}};
    static const art_point decal[3] = {{5, 14}, {13, 18}, {6, 24}};
    if (art_inside(top, 4, fx, fy)) return 32 + int(31.0f * (1.0f - (fy - 2) / 14.0f));
    if (art_inside(left, 4, fx, fy))
        return art_inside(decal, 3, fx, fy) ? 129 : 64 + int(31.0f * (fx - 2) / 14.0f);
    if (art_inside(right, 4, fx, fy)) return 96 + int(31.0f * (1.0f - (fy - 9) / 21.0f));
    return -1;
}

// The colour at a point, with the front edge and the outline (one pixel of the
// 32 x 32 picture wide) lit so that the cube reads at 16 pixels too.
int icon_colour_at(float fx, float fy) {
    const int colour = icon_face_at(fx, fy);
    if (colour < 0) return -1;
    const bool border = icon_face_at(fx - 1, fy) < 0 || icon_face_at(fx + 1, fy) < 0 ||
                        icon_face_at(fx, fy - 1) < 0 || icon_face_at(fx, fy + 1) < 0;
    const bool front_edge = std::fabs(fx - 16.5f) <= 0.5f && fy >= 16.0f;
    return border || front_edge ? 128 : colour;
}

art_canvas draw_icon(std::vector<art_colour>& palette) {
    palette = icon_palette();
    art_canvas c;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const int colour = icon_colour_at(float(x) + 0.5f, float(y) + 0.5f);
            if (colour < 0) continue;
            c.opaque[y][x] = true;
            c.index[y][x] = uint8_t(colour);
        }
    }
    return c;
}

// The icon at `size` x `size` pixels, RGBA, drawn from the same shapes.
std::vector<uint8_t> draw_icon_rgba(int size) {
    const std::vector<art_colour> palette = icon_palette();
    const float scale = float(side) / float(size);
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int colour = icon_colour_at((float(x) + 0.5f) * scale, (float(y) + 0.5f) * scale);
            if (colour < 0) continue;
            uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            const art_colour k = palette[size_t(colour)];
            p[0] = k.r;
            p[1] = k.g;
            p[2] = k.b;
            p[3] = 255;
        }
    }
    return rgba;
}

// The cursor: an arrow whose tip is the hot spot (2, 4), black outline, white
// body with a small orange streak.
art_canvas draw_cursor(std::vector<art_colour>& palette) {
    palette = {{0, 0, 0},      {255, 255, 255}, {160, 160, 160}, {255, 140, 0},
               {80, 80, 80},   {200, 40, 40},   {40, 200, 40},   {40, 40, 200},
               {200, 200, 40}, {40, 200, 200},  {200, 40, 200},  {120, 60, 0},
               {0, 120, 60},   {60, 0, 120},    {230, 230, 230}, {30, 30, 30}};
    static const char* const arrow[] = {
        "O",            //
        "OO",           //
        "O#O",          //
        "O##O",         //
        "O#+#O",        //
        "O#++#O",       //
        "O##++#O",      //
        "O###++#O",     //
        "O####++#O",    //
        "O######+#O",   //
        "O##########O", //
        "O#####OOOOOO", //
        "O##O##O",      //
        "O#O O##O",     //
        "OO  O##O",     //
        "O    O##O",    //
        "     O##O",    //
        "      OO",     //
    };
    art_canvas c;
    const int hot_x = 2, hot_y = 4;
    for (int r = 0; r < int(sizeof arrow / sizeof arrow[0]); r++) {
        for (int k = 0; arrow[r][k]; k++) {
            const char ch = arrow[r][k];
            if (ch == ' ') continue;
            const int x = hot_x + k, y = hot_y + r;
            c.opaque[y][x] = true;
            c.index[y][x] = ch == 'O' ? 0 : ch == '#' ? 1 : 3;
        }
    }
    return c;
}

std::vector<long> png_sizes;

const cli_option option_table[] = {
    {.name = "--png-size",
     .value = "N",
     .meaning = "also draw the icon at N x N pixels as FOLDER/intro_icon_N.png",
     .wholes = &png_sizes,
     .low = 8,
     .high = 1024,
     .default_shown = "none"},
};

const cli_argument argument_table[] = {
    {"FOLDER", "where the files go; it is made when missing"},
};

const cli_tool tool = {
    .name = "make_art",
    .synopsis = "[--png-size N]... FOLDER",
    .summary = "Draws the intro's icon, its mouse cursor and the launcher's picture and writes\n"
               "them as FOLDER/intro_icon.ico (32 x 32, 8 bits a pixel),\n"
               "FOLDER/intro_cursor.cur (32 x 32, 4 bits a pixel, hot spot 2, 4) and\n"
               "FOLDER/launcher_picture.bmp (75 x 110, 24 bits a pixel). The files in data/\n"
               "are its output.",
    .options = option_table,
    .arguments = argument_table,
    .fewest_arguments = 1,
    .most_arguments = 1,
    .notes = "Exit status: 0 done, 1 a file could not be written, 2 bad arguments.\n"
             "\n"
             "Example: the three pictures, and the icon for a 48-pixel menu, into art/:\n"
             "  make_art --png-size 48 art\n",
};

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    // An empty name would put the files at the top of the file system.
    if (*arguments[0] == '\0') return cli_usage_error(tool, "FOLDER must not be empty");
    const std::string folder = arguments[0];
    if (!cli_make_folder(tool, folder.c_str())) return 1;

    std::vector<art_colour> palette;
    const art_canvas icon = draw_icon(palette);
    const std::vector<uint8_t> ico = encode(icon, palette, 8, false, 0, 0);
    const art_canvas cursor = draw_cursor(palette);
    const std::vector<uint8_t> cur = encode(cursor, palette, 4, true, 2, 4);
    const std::vector<uint8_t> picture = make_launcher_picture();
    if (!cli_write_file(tool, folder + "/intro_icon.ico", ico.data(), ico.size()) ||
        !cli_write_file(tool, folder + "/intro_cursor.cur", cur.data(), cur.size()) ||
        !cli_write_file(tool, folder + "/launcher_picture.bmp", picture.data(), picture.size()))
        return 1;
    for (long size : png_sizes) {
        std::vector<uint8_t> png;
        png_encode(draw_icon_rgba(int(size)).data(), int(size), int(size), 4, &png);
        if (!cli_write_file(tool, folder + "/intro_icon_" + std::to_string(size) + ".png",
                            png.data(), png.size()))
            return 1;
    }
    return 0;
}
