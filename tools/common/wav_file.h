// The 44-byte header of a 16-bit stereo PCM WAV file, as our tools write it.
#pragma once

#include <cstdint>

constexpr int wav_header_bytes = 44;

// For `frames` stereo frames (4 bytes each) at `rate` frames a second.
void wav_file_header(uint8_t* header, uint32_t frames, uint32_t rate);
