// The music player's state and its refill, for the player's own tests and
// benchmark; everyone else uses music.h.
#pragma once

#include <cstdint>

#include "engine/api68.h"
#include "music/music.h"
#include "music/wave_out.h"

constexpr int music_rate = 44100;
constexpr int music_buffer_frames = 11025; // a quarter of a second
constexpr int music_buffer_bytes = music_buffer_frames * 4;

extern api68_t* engine_handle;    // null when there is none
extern wave_device device_handle; // {} when there is none
extern wave_header* header_a;
extern wave_header* header_b;
extern int16_t buffer_a[2 * music_buffer_frames]; // left, right, left, ...
extern int16_t buffer_b[2 * music_buffer_frames];
extern int device_resumed;
extern api68_init_t engine_init_record;

// Whether music_stop has begun since the last start.
bool music_stop_requested();

// The completion of a buffer: renders the next quarter second into it and
// queues it again. Runs on the device's notification thread.
int music_refill(wave_device device, wave_header* header, uint32_t value);
