#include "intro_picture.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

void intro_picture_compose(uint8_t* rgb) {
    for (int y = 0; y < intro_picture_height; ++y) intro_picture_compose_row(rgb, y);
}

namespace {

// A pixel of the picture from the pixels of its two layers: the back one
// over the band's grey, then the front one.
inline void compose_pixel(const uint8_t* back, const uint8_t* front, uint8_t* out) {
    out[0] = out[1] = out[2] = backdrop_grey;
    for (const uint8_t* p : {back, front}) {
        const unsigned a = p[3];
        // The blend of the two alphas every pixel has, without the
        // division; the same bytes as the formula below.
        if (a == 0) continue;
        if (a == 255) {
            out[0] = p[0], out[1] = p[1], out[2] = p[2];
            continue;
        }
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((p[c] * a + out[c] * (255 - a) + 127) / 255);
    }
}

const uint8_t* back_row(int y) {
    return screen_buffer + size_t(y) * screen_buffer_width * 4;
}

const uint8_t* front_row(int y) {
    return screen_buffer + size_t(front_layer_first_row + y) * screen_buffer_width * 4;
}

} // namespace

void intro_picture_compose_row(uint8_t* rgb, int y) {
    const uint8_t* back = back_row(y);
    const uint8_t* front = front_row(y);
    uint8_t* out = rgb + size_t(y) * intro_picture_width * 3;
    for (int x = 0; x < intro_picture_width; ++x, back += 4, front += 4, out += 3)
        compose_pixel(back, front, out);
}

uint8_t intro_fade_value(uint8_t value, int64_t part, int64_t whole) {
    return uint8_t((int64_t(value) * part + whole / 2) / whole);
}

namespace {

// BT.709: Kr 0.2126, Kb 0.0722; luma in 16 to 235, chroma in 16 to 240. Each
// output is a sum of one term a channel, kept as tables in 16.16 fixed point
// (with the offset and the rounding in the red one), so that a colour takes
// nine lookups and no arithmetic in floating point.
struct yuv_tables {
    int32_t y[3][256], cb[3][256], cr[3][256];
};

const yuv_tables& tables() {
    static const yuv_tables t = [] {
        yuv_tables made{};
        const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
        const double luma[3] = {kr, kg, kb};
        // Cb = (B - Y) / 1.8556, Cr = (R - Y) / 1.5748, by channel.
        const double blue[3] = {-kr / 1.8556, -kg / 1.8556, (1.0 - kb) / 1.8556};
        const double red[3] = {(1.0 - kr) / 1.5748, -kg / 1.5748, -kb / 1.5748};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) {
                const double unit = v / 255.0 * 65536.0;
                const double offset = c == 0 ? 1.0 : 0.0;
                made.y[c][v] = int32_t(std::lround(219 * luma[c] * unit + offset * 16.5 * 65536));
                made.cb[c][v] = int32_t(std::lround(224 * blue[c] * unit + offset * 128.5 * 65536));
                made.cr[c][v] = int32_t(std::lround(224 * red[c] * unit + offset * 128.5 * 65536));
            }
        return made;
    }();
    return t;
}

uint8_t clamped(int32_t fixed) {
    const int32_t v = fixed >> 16;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A colour of the frame: R, G, B or Y, Cb, Cr.
struct frame_colour {
    uint8_t v[3];
};

frame_colour colour_of(intro_frame_kind kind, const uint8_t* rgb) {
    frame_colour c{{rgb[0], rgb[1], rgb[2]}};
    if (kind == intro_frame_yuv) intro_rgb_to_yuv(rgb, c.v);
    return c;
}

uint32_t word_at(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The screen's colours are few (the band, the cube's shades, the font's)
// and mostly in runs: the pixel before, then a small table of the last seen,
// keyed by the two layers' pixels, before a colour is composed, faded and
// converted. Its every slot always holds a true entry, so that none needs
// marking as empty.
class colour_cache {
  public:
    // For frames of `kind` with `fade` (nullptr: none): the entries are
    // kept while both stay the same.
    void use_for(intro_frame_kind kind, const uint8_t* fade) {
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) table[v] = fade != nullptr ? fade[v] : uint8_t(v);
        if (filled_ && kind == kind_ && std::memcmp(table, fade_, sizeof table) == 0) return;
        filled_ = true;
        kind_ = kind;
        std::memcpy(fade_, table, sizeof table);
        const uint8_t none[4] = {0, 0, 0, 0};
        const frame_colour empty = make(none, none);
        for (int i = 0; i < size; ++i) key_[i] = 0, value_[i] = empty;
    }
    frame_colour get(const uint8_t* back, const uint8_t* front) {
        const uint64_t key = uint64_t(word_at(back)) | uint64_t(word_at(front)) << 32;
        const size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        if (key_[slot] != key) {
            key_[slot] = key;
            value_[slot] = make(back, front);
        }
        return value_[slot];
    }

  private:
    frame_colour make(const uint8_t* back, const uint8_t* front) const {
        uint8_t rgb[3];
        compose_pixel(back, front, rgb);
        for (uint8_t& v : rgb) v = fade_[v];
        return colour_of(kind_, rgb);
    }
    static constexpr int bits = 10, size = 1 << bits;
    bool filled_ = false;
    intro_frame_kind kind_ = intro_frame_rgb;
    uint8_t fade_[256];
    uint64_t key_[size];
    frame_colour value_[size];
};

// One picture row into the first window row of its block (and, for YUV,
// its chroma rows): each screen pixel a run of 2N pixels, or of 2N luma and
// N chroma samples. The scale a template argument where it is 1, so that
// the runs are plain stores.
// A pixel's colour in the frame: for YUV 2N luma and N chroma samples, for
// RGB 2N pixels.
template <intro_frame_kind kind, int n>
inline void put(const frame_colour& c, uint8_t*& out, uint8_t*& cb, uint8_t*& cr) {
    if constexpr (kind == intro_frame_yuv) {
        for (int i = 0; i < n; ++i) {
            out[0] = c.v[0];
            out[1] = c.v[0];
            out += 2;
            *cb++ = c.v[1];
            *cr++ = c.v[2];
        }
    } else {
        for (int i = 0; i < 2 * n; ++i, out += 3) {
            out[0] = c.v[0];
            out[1] = c.v[1];
            out[2] = c.v[2];
        }
    }
}

// One picture row into the first window row of its block (and, for YUV,
// its chroma rows). By groups of pixels: a group all of the colour before
// (the band, a face of the cube) is stored as it is, without a branch a
// pixel; one with edges in it (the letters) looks each pixel up.
template <intro_frame_kind kind, int n>
void picture_row(colour_cache* cache, int y, uint8_t* out, uint8_t* cb, uint8_t* cr) {
    constexpr int group = 8;
    static_assert(intro_picture_width % group == 0);
    const uint8_t* back = back_row(y);
    const uint8_t* front = front_row(y);
    uint32_t last_back = ~word_at(back), last_front = 0; // the first pixel differs
    frame_colour c{};
    for (int x = 0; x < intro_picture_width; x += group, back += 4 * group, front += 4 * group) {
        uint32_t differs = 0;
        for (int i = 0; i < group; ++i)
            differs |= (word_at(back + 4 * i) ^ last_back) | (word_at(front + 4 * i) ^ last_front);
        if (differs == 0) {
            for (int i = 0; i < group; ++i) put<kind, n>(c, out, cb, cr);
            continue;
        }
        for (int i = 0; i < group; ++i) {
            c = cache->get(back + 4 * i, front + 4 * i);
            put<kind, n>(c, out, cb, cr);
        }
        last_back = word_at(back + 4 * (group - 1));
        last_front = word_at(front + 4 * (group - 1));
    }
}

template <intro_frame_kind kind>
void convert_row(colour_cache* cache, int y, int scale, uint8_t* out, uint8_t* cb, uint8_t* cr) {
    // The scale a template argument, so that a pixel's runs are plain
    // stores.
    switch (scale) {
    case 1:
        picture_row<kind, 1>(cache, y, out, cb, cr);
        break;
    case 2:
        picture_row<kind, 2>(cache, y, out, cb, cr);
        break;
    case 3:
        picture_row<kind, 3>(cache, y, out, cb, cr);
        break;
    default:
        picture_row<kind, 4>(cache, y, out, cb, cr);
        break;
    }
}

colour_cache cache;

void frame_rgb(const uint8_t* fade, int scale, uint8_t* frame_rgb, bool picture_only) {
    const uint8_t band_grey = fade != nullptr ? fade[backdrop_grey] : backdrop_grey;
    const size_t row_bytes = size_t(intro_window_width) * 3 * size_t(scale);
    const int zoom = intro_window_picture_zoom * scale;
    const int band_top = intro_window_picture_top * scale;
    const int band_bottom = band_top + intro_picture_height * zoom;
    const int left = intro_window_picture_left * scale;
    const int right = left + intro_picture_width * zoom;
    const int rows = intro_window_height * scale;

    if (!picture_only) {
        std::memset(frame_rgb, 0, size_t(band_top) * row_bytes);
        std::memset(frame_rgb + size_t(band_bottom) * row_bytes, 0,
                    size_t(rows - band_bottom) * row_bytes);
    }
    // What the copies of a row take: all of it, or the picture's part.
    const size_t copy_from = picture_only ? size_t(left) * 3 : 0;
    const size_t copy_bytes = picture_only ? size_t(right - left) * 3 : row_bytes;
    // One window row for each picture row; the other rows of its block are
    // copies of it.
    for (int y = 0; y < intro_picture_height; ++y) {
        uint8_t* row = frame_rgb + size_t(band_top + y * zoom) * row_bytes;
        if (!picture_only) {
            std::memset(row, band_grey, size_t(left) * 3);
            std::memset(row + size_t(right) * 3, band_grey,
                        size_t(intro_window_width * scale - right) * 3);
        }
        convert_row<intro_frame_rgb>(&cache, y, scale, row + size_t(left) * 3, nullptr, nullptr);
        for (int i = 1; i < zoom; ++i)
            std::memcpy(row + size_t(i) * row_bytes + copy_from, row + copy_from, copy_bytes);
    }
}

void frame_yuv(const uint8_t* fade, int scale, uint8_t* frame_yuv, bool picture_only) {
    const uint8_t band_grey = fade != nullptr ? fade[backdrop_grey] : backdrop_grey;
    const int width = intro_window_width * scale, rows = intro_window_height * scale;
    const int chroma_width = width / 2, chroma_rows = rows / 2;
    uint8_t* luma = frame_yuv;
    uint8_t* planes[2] = {luma + size_t(width) * rows,
                          luma + size_t(width) * rows + size_t(chroma_width) * chroma_rows};
    const uint8_t grey_rgb[3] = {band_grey, band_grey, band_grey};
    const uint8_t black_rgb[3] = {0, 0, 0};
    const frame_colour grey = colour_of(intro_frame_yuv, grey_rgb);
    const frame_colour black = colour_of(intro_frame_yuv, black_rgb);

    // In chroma samples: the band, the picture's left and right edges.
    const int band_top = intro_window_picture_top * scale / 2;
    const int band_bottom = band_top + intro_picture_height * scale;
    const int left = intro_window_picture_left * scale / 2;
    const int right = left + intro_picture_width * scale;
    // What a row writes: all of it, or the picture's part.
    const int luma_from = picture_only ? 2 * left : 0;
    const int luma_bytes = picture_only ? 2 * (right - left) : width;
    const int chroma_from = picture_only ? left : 0;
    const int chroma_bytes = picture_only ? right - left : chroma_width;
    for (int cy = 0; cy < chroma_rows; ++cy) {
        uint8_t* y_rows[2] = {luma + size_t(2 * cy) * width, luma + size_t(2 * cy + 1) * width};
        uint8_t* cb = planes[0] + size_t(cy) * chroma_width;
        uint8_t* cr = planes[1] + size_t(cy) * chroma_width;
        if (cy < band_top || cy >= band_bottom) {
            if (picture_only) continue;
            std::memset(y_rows[0], black.v[0], size_t(width));
            std::memset(y_rows[1], black.v[0], size_t(width));
            std::memset(cb, black.v[1], size_t(chroma_width));
            std::memset(cr, black.v[2], size_t(chroma_width));
            continue;
        }
        // The first chroma row of a picture row converts it; the others of
        // its block are copies.
        if ((cy - band_top) % scale != 0) {
            for (uint8_t* y_row : y_rows)
                std::memcpy(y_row + luma_from, y_row - size_t(2) * width + luma_from,
                            size_t(luma_bytes));
            std::memcpy(cb + chroma_from, cb - chroma_width + chroma_from, size_t(chroma_bytes));
            std::memcpy(cr + chroma_from, cr - chroma_width + chroma_from, size_t(chroma_bytes));
            continue;
        }
        if (!picture_only) {
            // Grey either side of the picture.
            std::memset(y_rows[0], grey.v[0], size_t(2 * left));
            std::memset(cb, grey.v[1], size_t(left));
            std::memset(cr, grey.v[2], size_t(left));
            std::memset(y_rows[0] + 2 * right, grey.v[0], size_t(width - 2 * right));
            std::memset(cb + right, grey.v[1], size_t(chroma_width - right));
            std::memset(cr + right, grey.v[2], size_t(chroma_width - right));
        }
        convert_row<intro_frame_yuv>(&cache, (cy - band_top) / scale, scale, y_rows[0] + 2 * left,
                                     cb + left, cr + left);
        std::memcpy(y_rows[1] + luma_from, y_rows[0] + luma_from, size_t(luma_bytes));
    }
}

} // namespace

void intro_rgb_to_yuv(const uint8_t rgb[3], uint8_t yuv[3]) {
    const yuv_tables& t = tables();
    yuv[0] = clamped(t.y[0][rgb[0]] + t.y[1][rgb[1]] + t.y[2][rgb[2]]);
    yuv[1] = clamped(t.cb[0][rgb[0]] + t.cb[1][rgb[1]] + t.cb[2][rgb[2]]);
    yuv[2] = clamped(t.cr[0][rgb[0]] + t.cr[1][rgb[1]] + t.cr[2][rgb[2]]);
}

size_t intro_window_frame_bytes(intro_frame_kind kind, int scale) {
    const size_t pixels =
        size_t(intro_window_width) * intro_window_height * size_t(scale) * size_t(scale);
    return kind == intro_frame_rgb ? pixels * 3 : pixels + pixels / 2;
}

void intro_window_frame(intro_frame_kind kind, const uint8_t* fade, int scale, uint8_t* frame,
                        bool picture_only) {
    cache.use_for(kind, fade);
    if (kind == intro_frame_rgb)
        frame_rgb(fade, scale, frame, picture_only);
    else
        frame_yuv(fade, scale, frame, picture_only);
}
