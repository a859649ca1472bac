#include "intro_picture.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

void intro_picture_compose(uint8_t* rgb) {
    for (int y = 0; y < intro_picture_height; ++y) intro_picture_compose_row(rgb, y);
}

void intro_picture_compose_row(uint8_t* rgb, int y) {
    for (int x = 0; x < intro_picture_width; ++x) {
        uint8_t* out = rgb + (size_t(y) * intro_picture_width + x) * 3;
        out[0] = out[1] = out[2] = backdrop_grey;
        for (int layer_row : {y, front_layer_first_row + y}) {
            const uint8_t* p = screen_buffer + (size_t(layer_row) * screen_buffer_width + x) * 4;
            const unsigned a = p[3];
            // The blend of the two alphas every pixel has, without the
            // division; the same bytes as the formula below.
            if (a == 0) continue;
            if (a == 255) {
                out[0] = p[0], out[1] = p[1], out[2] = p[2];
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((p[c] * a + out[c] * (255 - a) + 127) / 255);
        }
    }
}

uint8_t intro_fade_value(uint8_t value, int64_t part, int64_t whole) {
    return uint8_t((int64_t(value) * part + whole / 2) / whole);
}

void intro_picture_fade(uint8_t* rgb, int64_t part, int64_t whole) {
    uint8_t faded[256];
    for (int v = 0; v < 256; ++v) faded[v] = intro_fade_value(uint8_t(v), part, whole);
    for (size_t i = 0; i < size_t(intro_picture_width) * intro_picture_height * 3; ++i)
        rgb[i] = faded[rgb[i]];
}

size_t intro_window_frame_bytes(int scale) {
    return size_t(intro_window_width) * intro_window_height * 3 * size_t(scale) * size_t(scale);
}

void intro_window_frame(const uint8_t* picture_rgb, uint8_t band_grey, int scale,
                        uint8_t* frame_rgb, const bool* picture_rows) {
    const bool picture_only = picture_rows != nullptr;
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
        if (picture_only && !picture_rows[y]) continue;
        uint8_t* row = frame_rgb + size_t(band_top + y * zoom) * row_bytes;
        if (!picture_only) {
            std::memset(row, band_grey, size_t(left) * 3);
            std::memset(row + size_t(right) * 3, band_grey,
                        size_t(intro_window_width * scale - right) * 3);
        }
        const uint8_t* in = picture_rgb + size_t(y) * intro_picture_width * 3;
        uint8_t* out = row + size_t(left) * 3;
        for (int x = 0; x < intro_picture_width; ++x, in += 3)
            for (int i = 0; i < zoom; ++i, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        for (int i = 1; i < zoom; ++i)
            std::memcpy(row + size_t(i) * row_bytes + copy_from, row + copy_from, copy_bytes);
    }
}

namespace {

struct yuv {
    uint8_t y, cb, cr;
};

// BT.709: Kr 0.2126, Kb 0.0722; luma in 16 to 235, chroma in 16 to 240. Each
// output is a sum of one term a channel, kept as tables in 16.16 fixed point
// (with the offset and the rounding in the red one), so that a pixel takes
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

yuv to_yuv(const yuv_tables& t, const uint8_t* rgb) {
    return {clamped(t.y[0][rgb[0]] + t.y[1][rgb[1]] + t.y[2][rgb[2]]),
            clamped(t.cb[0][rgb[0]] + t.cb[1][rgb[1]] + t.cb[2][rgb[2]]),
            clamped(t.cr[0][rgb[0]] + t.cr[1][rgb[1]] + t.cr[2][rgb[2]])};
}

} // namespace

size_t intro_window_frame_yuv_bytes(int scale) {
    const size_t luma =
        size_t(intro_window_width) * intro_window_height * size_t(scale) * size_t(scale);
    return luma + luma / 2;
}

namespace {

// The colours of a frame are few (the band, the cube's shades, the font's),
// and mostly in runs: the one before, then a small table of the last seen by
// their value, before the nine lookups of a conversion.
struct yuv_cache {
    static constexpr int size = 1024;
    uint32_t rgb[size];
    yuv value[size];
    yuv_cache() {
        for (uint32_t& v : rgb) v = 0xFFFFFFFFu; // no colour of 24 bits
    }
    yuv convert(const yuv_tables& t, const uint8_t* in) {
        const uint32_t key = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        const uint32_t slot = (key * 2654435761u) >> 22;
        if (rgb[slot] != key) {
            rgb[slot] = key;
            value[slot] = to_yuv(t, in);
        }
        return value[slot];
    }
};

// One picture row into its first luma row and its chroma rows: each pixel
// a run of 2N luma and N chroma samples. The scale a template argument where
// it is 1, so that the runs are plain stores.
template <int fixed_scale>
void convert_row(const yuv_tables& t, yuv_cache* cache, const uint8_t* in, int scale,
                 uint8_t* y_out, uint8_t* cb_out, uint8_t* cr_out) {
    const int n = fixed_scale > 0 ? fixed_scale : scale;
    uint32_t last = 0xFFFFFFFFu;
    yuv c{};
    for (int x = 0; x < intro_picture_width; ++x, in += 3) {
        const uint32_t key = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        if (key != last) {
            last = key;
            c = cache->convert(t, in);
        }
        for (int i = 0; i < n; ++i) {
            y_out[0] = c.y;
            y_out[1] = c.y;
            y_out += 2;
            *cb_out++ = c.cb;
            *cr_out++ = c.cr;
        }
    }
}

} // namespace

void intro_window_frame_yuv(const uint8_t* picture_rgb, uint8_t band_grey, int scale,
                            uint8_t* frame_yuv, const bool* picture_rows) {
    const bool picture_only = picture_rows != nullptr;
    const int width = intro_window_width * scale, rows = intro_window_height * scale;
    const int chroma_width = width / 2, chroma_rows = rows / 2;
    uint8_t* luma = frame_yuv;
    uint8_t* planes[2] = {luma + size_t(width) * rows,
                          luma + size_t(width) * rows + size_t(chroma_width) * chroma_rows};
    const uint8_t grey_rgb[3] = {band_grey, band_grey, band_grey};
    const uint8_t black_rgb[3] = {0, 0, 0};
    const yuv_tables& t = tables();
    static yuv_cache cache;
    const yuv grey = to_yuv(t, grey_rgb), black = to_yuv(t, black_rgb);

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
            std::memset(y_rows[0], black.y, size_t(width));
            std::memset(y_rows[1], black.y, size_t(width));
            std::memset(cb, black.cb, size_t(chroma_width));
            std::memset(cr, black.cr, size_t(chroma_width));
            continue;
        }
        const int picture_row = (cy - band_top) / scale;
        if (picture_only && !picture_rows[picture_row]) continue;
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
            std::memset(y_rows[0], grey.y, size_t(2 * left));
            std::memset(cb, grey.cb, size_t(left));
            std::memset(cr, grey.cr, size_t(left));
            std::memset(y_rows[0] + 2 * right, grey.y, size_t(width - 2 * right));
            std::memset(cb + right, grey.cb, size_t(chroma_width - right));
            std::memset(cr + right, grey.cr, size_t(chroma_width - right));
        }
        const uint8_t* in = picture_rgb + size_t(picture_row) * intro_picture_width * 3;
        if (scale == 1)
            convert_row<1>(t, &cache, in, scale, y_rows[0] + 2 * left, cb + left, cr + left);
        else
            convert_row<0>(t, &cache, in, scale, y_rows[0] + 2 * left, cb + left, cr + left);
        std::memcpy(y_rows[1] + luma_from, y_rows[0] + luma_from, size_t(luma_bytes));
    }
}
