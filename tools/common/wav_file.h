// The 44-byte header of a 16-bit stereo PCM WAV file, as our tools write it,
// and its samples in the file's byte order.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int wav_header_bytes = 44;

// For `frames` stereo frames (4 bytes each) at `rate` frames a second.
void wav_file_header(uint8_t* header, uint32_t frames, uint32_t rate);

// Writes `frames` stereo frames (two samples each) as little-endian 16-bit
// samples, whatever the machine's byte order; false when the write failed
// (errno says why).
bool wav_file_write_frames(FILE* out, const int16_t* samples, uint32_t frames);
