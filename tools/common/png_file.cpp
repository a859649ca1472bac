/*
 * Builds a PNG in memory, with nothing written to disk. png_encode lays the rows out in one
 * buffer, compresses that in a single zlib call and then appends chunks to the caller's vector;
 * put_chunk puts the length before a chunk's data and the CRC after it. Compression comes before
 * the vector is touched, so when zlib fails the vector keeps its old contents.
 */
#include "png_file.h"

#include <array>

#include <zlib.h>

#include "engine/byte_order.h"

namespace {

constexpr std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // One shift for each bit of n: 128 has become 1 after seven of them, and the eighth gives
        // 0xedb88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto crc_lookup = crc_table();

void put_u32_be(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t word[4];
    byte_order_put_be32(word, v);
    out->insert(out->end(), word, word + 4);
}

void put_chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    put_u32_be(out, uint32_t(data.size()));
    // An offset, not a pointer, since the inserts may move the buffer. The CRC starts here: it
    // covers type and data but not the length.
    const size_t type_at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    put_u32_be(out, png_crc32(out->data() + type_at, data.size() + 4));
}

} // namespace

// The inversions at both ends cancel between calls, so an earlier result passed as crc carries on
// over the next bytes.
uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc) {
    uint32_t c = crc ^ 0xffffffffu;
    for (size_t i = 0; i < length; ++i) c = crc_lookup[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

bool png_encode(const uint8_t* pixels, int width, int height, int channels,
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

    // The zlib stream PNG asks for, at the best compression: a frame of flat
    // colours shrinks from 192 kB to a few.
    uLongf length = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(length);
    if (compress2(z.data(), &length, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    // compress2 has replaced the bound in length with the real size.
    z.resize(length);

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
    return true;
}
