#include "music/music_render.h"

int music_render(api68_t* engine, int16_t* out, int frames, music_track_end at_end) {
    int statuses = 0;
    for (int i = 0; i < frames; ++i) {
        int16_t* frame = out + 2 * i;
        const int status = api68_process(engine, frame, 1);
        statuses |= status;
        if (at_end == music_back_to_track_1 && (status & api68_status_end)) {
            api68_first_track(engine);
            api68_process(engine, frame, 1);
        }
    }
    return statuses;
}
