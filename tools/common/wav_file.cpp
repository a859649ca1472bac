/*
 * Fills in a WAV header in memory and writes the samples that follow it. The two functions share
 * no state: the caller writes the header's bytes itself and must then supply as many frames as the
 * header was given.
 */
#include "wav_file.h"

#include <bit>
#include <cstring>

#include "engine/byte_order.h"

void wav_file_header(uint8_t* h, uint32_t frames, uint32_t rate) {
    const uint32_t data_bytes = frames * 4;
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples. The sum must
    // fit in 32 bits.
    byte_order_put_le32(h + 4, 36 + data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    byte_order_put_le32(h + 16, 16);
    byte_order_put_le16(h + 20, 1); // PCM
    byte_order_put_le16(h + 22, 2);
    byte_order_put_le32(h + 24, rate);
    byte_order_put_le32(h + 28, rate * 4);
    byte_order_put_le16(h + 32, 4);
    byte_order_put_le16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    byte_order_put_le32(h + 40, data_bytes);
}

bool wav_file_write_frames(FILE* out, const int16_t* samples, uint32_t frames) {
    // A little-endian host's samples are the file's bytes already.
    if constexpr (std::endian::native == std::endian::little)
        return std::fwrite(samples, 4, frames, out) == frames;
    uint8_t bytes[4 * 1024];
    while (frames > 0) {
        // At most what the buffer holds: 2500 frames go out as 1024, 1024 and 452.
        const uint32_t n = frames < 1024 ? frames : 1024;
        for (uint32_t i = 0; i < 2 * n; ++i)
            byte_order_put_le16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes, 4, n, out) != n) return false;
        samples += 2 * n;
        frames -= n;
    }
    return true;
}
