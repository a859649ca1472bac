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
