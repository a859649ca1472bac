#include "music/music_render.h"

int music_render(api68_t* engine, int16_t* out, int frames, music_track_end at_end) {
    int statuses = 0;
    int done = 0;
    while (done < frames) {
        int written = 0;
        const int status = api68_process_to_end(engine, out + 2 * done, frames - done, &written);
        statuses |= status;
        if (written <= 0) break; // no engine: nothing more will come
        done += written;
        if (at_end == music_back_to_track_1 && (status & api68_status_end)) {
            api68_first_track(engine);
            int again = 0;
            api68_process_to_end(engine, out + 2 * (done - 1), 1, &again);
        }
    }
    return statuses;
}

void music_fade_out(int16_t* out, int frames, int64_t first, int64_t total, int64_t fade) {
    if (fade <= 0) return;
    for (int i = 0; i < frames; ++i) {
        // Frames left after this one: the gain is left / fade.
        const int64_t left = total - 1 - (first + i);
        if (left >= fade) continue;
        for (int c = 0; c < 2; ++c) {
            const int64_t scaled = int64_t(out[2 * i + c]) * (left < 0 ? 0 : left);
            // Rounded to the nearest, halves away from zero: never louder
            // than the sample, and a symmetric wave stays symmetric.
            out[2 * i + c] = int16_t((scaled + (scaled < 0 ? -fade / 2 : fade / 2)) / fade);
        }
    }
}
