#include "platform/art_file.h"

#include <cstring>

static uint32_t art_u16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
static uint32_t art_u32(const uint8_t* p) {
    return art_u16(p) | art_u16(p + 2) << 16;
}

// Rows of a bottom-up bitmap are padded to whole 32-bit words.
static size_t art_row_bytes(int32_t width, int32_t bits) {
    return (size_t(width) * size_t(bits) + 31) / 32 * 4;
}

bool art_decode(const uint8_t* bytes, size_t size, art_picture* out) {
    std::memset(out, 0, sizeof *out);
    if (!bytes || size < 6 + 16) return false;
    const uint32_t type = art_u16(bytes + 2);
    if (art_u16(bytes) != 0 || (type != 1 && type != 2) || art_u16(bytes + 4) == 0) return false;

    const uint8_t* entry = bytes + 6;
    const uint32_t length = art_u32(entry + 8);
    const uint32_t offset = art_u32(entry + 12);
    if (offset > size || length > size - offset || length < 40) return false;
    const uint8_t* header = bytes + offset;
    const uint8_t* end = header + length;

    if (art_u32(header) != 40) return false;
    const int32_t width = int32_t(art_u32(header + 4));
    const int32_t double_height = int32_t(art_u32(header + 8));
    const uint32_t bits = art_u16(header + 14);
    if (art_u16(header + 12) != 1 || art_u32(header + 16) != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8) return false;
    if (width <= 0 || width > art_max_side || double_height <= 0 || double_height % 2 != 0 ||
        double_height / 2 > art_max_side)
        return false;
    const int32_t height = double_height / 2;
    if (width != (entry[0] ? entry[0] : 256) || height != (entry[1] ? entry[1] : 256)) return false;

    const uint32_t palette_entries = art_u32(header + 32) ? art_u32(header + 32) : 1u << bits;
    if (palette_entries > (1u << bits)) return false;
    const uint8_t* palette = header + 40;
    const uint8_t* colours = palette + palette_entries * 4;
    const size_t colour_row = art_row_bytes(width, int32_t(bits));
    const size_t mask_row = art_row_bytes(width, 1);
    const uint8_t* mask = colours + colour_row * size_t(height);
    if (size_t(end - header) < 40 + palette_entries * 4 + (colour_row + mask_row) * size_t(height))
        return false;

    out->is_cursor = type == 2;
    out->width = width;
    out->height = height;
    out->bits_per_pixel = int32_t(bits);
    if (out->is_cursor) {
        out->hot_x = int32_t(art_u16(entry + 4));
        out->hot_y = int32_t(art_u16(entry + 6));
        if (out->hot_x >= width || out->hot_y >= height) return false;
    }
    for (int32_t y = 0; y < height; y++) {
        // Stored bottom-up.
        const uint8_t* row = colours + colour_row * size_t(height - 1 - y);
        const uint8_t* mask_bits = mask + mask_row * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; x++) {
            const uint32_t bit_index = uint32_t(x) * bits;
            const uint32_t byte = row[bit_index / 8];
            const uint32_t shift = 8 - bits - bit_index % 8;
            const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
            if (index >= palette_entries) return false;
            const bool clear = ((mask_bits[x / 8] >> (7 - x % 8)) & 1) == 0;
            uint8_t* px = out->rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            px[0] = palette[index * 4 + 2];
            px[1] = palette[index * 4 + 1];
            px[2] = palette[index * 4 + 0];
            px[3] = clear ? 255 : 0;
            if (!clear) px[0] = px[1] = px[2] = 0;
        }
    }
    return true;
}

bool art_decode_bitmap(const uint8_t* bytes, size_t size, uint32_t* pixels, size_t capacity,
                       int32_t* width, int32_t* height) {
    *width = *height = 0;
    // File header (14 bytes), then the 40-byte bitmap header.
    if (!bytes || !pixels || size < 14 + 40) return false;
    if (bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t offset = art_u32(bytes + 10);
    const uint8_t* header = bytes + 14;
    if (art_u32(header) < 40 || art_u32(header) > size - 14) return false;
    const int32_t w = int32_t(art_u32(header + 4));
    const int32_t stored_height = int32_t(art_u32(header + 8));
    if (art_u16(header + 12) != 1 || art_u16(header + 14) != 24 || art_u32(header + 16) != 0)
        return false;
    // A negative height stores the rows top-down; INT32_MIN has no magnitude.
    if (w <= 0 || stored_height == 0 || stored_height == INT32_MIN) return false;
    const bool top_down = stored_height < 0;
    const int32_t h = top_down ? -stored_height : stored_height;
    if (uint64_t(w) * uint64_t(h) > capacity) return false;
    const size_t row_bytes = art_row_bytes(w, 24);
    if (offset > size || uint64_t(row_bytes) * uint64_t(h) > size - offset) return false;

    for (int32_t y = 0; y < h; y++) {
        const uint8_t* row = bytes + offset + row_bytes * size_t(top_down ? y : h - 1 - y);
        uint32_t* out = pixels + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; x++) {
            const uint8_t* px = row + size_t(x) * 3; // blue, green, red
            out[x] = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        }
    }
    *width = w;
    *height = h;
    return true;
}
