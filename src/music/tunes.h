// The two music images the player is handed, as an address and a length in
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t main_tune_image[];
extern const size_t main_tune_image_length;
extern const uint8_t dialog_tune_image[];
extern const size_t dialog_tune_image_length;

// The main tune's song starts over after this many replay frames, at
// main_tune_replay_hz a second, and plays what it played from its start (a
// longer video shows a whole pass of it).
constexpr int main_tune_replay_hz = 50;
constexpr int main_tune_loop_replay_frames = 4992;
