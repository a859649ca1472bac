/*
 * Builds a complete PNG in memory without compressing: png_encode turns the pixels into scanlines,
 * wraps those in a zlib stream of stored blocks, and frames the result as chunks. Each chunk
 * carries a CRC-32, while the zlib stream ends in an Adler-32 of the scanlines. The size function
 * repeats the encoder's layout arithmetic, so the two must change together.
 */
#include "png_file.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto crc_lookup = crc_table();

void put_u32_be(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v >> 24));
    out->push_back(uint8_t(v >> 16));
    out->push_back(uint8_t(v >> 8));
    out->push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    put_u32_be(out, uint32_t(data.size()));
    const size_t type_at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    // The CRC covers type and data but not the length. An offset marks the type because the
    // inserts may reallocate the buffer.
    put_u32_be(out, png_crc32(out->data() + type_at, data.size() + 4));
}

} // namespace

// Passing an earlier result as crc continues it over more data, since the first inversion undoes
// the last one; zero starts afresh.
uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc) {
    uint32_t c = crc ^ 0xffffffffu;
    for (size_t i = 0; i < length; ++i) c = crc_lookup[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t png_adler32(const uint8_t* data, size_t length) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; ++i) {
        // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// For 2x1 RGB, raw is 7, zlib 2 + 5 + 7 + 4 = 18, and the file 8 + 25 + 30 + 12 = 75 bytes.
size_t png_file_size(int width, int height, int channels) {
    const size_t raw = (size_t(width) * size_t(channels) + 1) * size_t(height);
    const size_t blocks = raw == 0 ? 1 : (raw + 65534) / 65535;
    const size_t zlib = 2 + 5 * blocks + raw + 4;
    return 8 + (12 + 13) + (12 + zlib) + 12;
}

void png_encode(const uint8_t* pixels, int width, int height, int channels,
                std::vector<uint8_t>* file) {
    // Scanlines, each behind filter type 0 (none).
    const size_t stride = size_t(width) * size_t(channels);
    const uint8_t* rgb = pixels;
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + size_t(y) * stride, rgb + size_t(y + 1) * stride);
    }

    // zlib stream: header, stored blocks of at most 65,535 bytes, Adler-32.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // Runs at least once, so empty input still gets the final block that deflate requires.
    do {
        const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + length == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(length));
        z.push_back(uint8_t(length >> 8));
        // The length's complement follows it, low byte first: 7 gives 07 00 f8 ff.
        z.push_back(uint8_t(~length));
        z.push_back(uint8_t(~length >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    put_u32_be(&z, png_adler32(raw.data(), raw.size()));

    std::vector<uint8_t> header;
    put_u32_be(&header, uint32_t(width));
    put_u32_be(&header, uint32_t(height));
    // 8 bits, RGB or RGBA, deflate, no filter, no interlace.
    header.insert(header.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file->assign(signature, signature + 8);
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", z);
    put_chunk(file, "IEND", {});
}
