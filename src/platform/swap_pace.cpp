#include "platform/swap_pace.h"

namespace {

// A system swap that took this share of a period waited for something,
// presumably the display; one that ended within `slack` before its due
// refresh met that refresh. Both are far from what a frame's own work
// takes on one side and from timer jitter on the other.
constexpr int64_t blocked_share = 8; // 1/8 of a period, 2 ms at 60 Hz
constexpr int64_t slack_share = 4;   // 1/4 of a period

} // namespace

void swap_pace_set(swap_pace* pace, int32_t interval, int32_t refresh_hz, int64_t frequency) {
    const int32_t hz = refresh_hz > 1 ? refresh_hz : swap_pace_nominal_hz;
    pace->interval = interval > 0 ? interval : 0;
    pace->period = frequency > 0 ? frequency / hz : 0;
    pace->next = 0;
    pace->scheduled = false;
}

int64_t swap_pace_after_swap(swap_pace* pace, int64_t before, int64_t after) {
    if (pace->interval <= 0 || pace->period <= 0) {
        pace->scheduled = false;
        return after;
    }
    const int64_t step = pace->period * pace->interval;
    if (!pace->scheduled) {
        // The first frame is shown now and sets the schedule's phase.
        pace->scheduled = true;
        pace->next = after + step;
        return after;
    }
    const bool blocked = after - before >= pace->period / blocked_share;
    if (blocked && after >= pace->next - pace->period / slack_share) {
        // The system waited for the display: its refresh is now.
        pace->next = after + step;
        return after;
    }
    if (after < pace->next) {
        const int64_t due = pace->next;
        pace->next += step;
        return due;
    }
    // Late: shown at once, and the next frame is due at the first refresh
    // of the schedule after now.
    pace->next += ((after - pace->next) / step + 1) * step;
    return after;
}
