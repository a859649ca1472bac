// The music's render, as the player renders it: in blocks that the engine
// ends at the frame where a track ends, so that what happens there happens at
// that frame. Over an engine handle only, without a device, for the player, for
// sc68-render and for the video writer.
#pragma once

#include <cstdint>

#include "engine/api68.h"

enum music_track_end {
    // The music never ends: at the end of a track (or a failed render, -1,
    // in which every bit is set) the engine goes back to track 1 and that
    // frame is rendered again. The intro's player.
    music_back_to_track_1,
    // The engine's own way on: the next track of the image, then silence.
    music_engine_goes_on,
};

// Renders `frames` stereo frames (left, right, left, ...) into out. Returns
// the statuses of the frames' first calls taken together (bitwise or), so
// -1 when a call failed.
int music_render(api68_t* engine, int16_t* out, int frames, music_track_end at_end);

// A fade to silence at the end of a render of `total` frames, so that it does
// not stop at full level with a click: over its last `fade` frames the gain
// falls in a straight line, to 0 at the last frame. `out` holds `frames`
// frames from frame `first` (counted from 0) of the render; those before the
// fade are left as they are.
void music_fade_out(int16_t* out, int frames, int64_t first, int64_t total, int64_t fade);
