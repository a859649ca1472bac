#include "timeline/timeline.h"

#include "shared/interval_timer.h"
#include "shared/intro_state.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"

namespace {

int64_t frame_clock_now = 0;

// Where the clocks stood when the timeline was paused.
int64_t paused_loop_reading = 0;
int64_t paused_timer_reading = 0;

int64_t frame_clock_read() {
    return frame_clock_now;
}

} // namespace

void timeline_begin(int64_t loop_frequency, int64_t loop_now) {
    pacing_start(loop_frequency, loop_now);
    interval_timer_start(&intro_timer);
    interval_timer_start(&page_hold_timer);
}

void timeline_pass(int64_t loop_now) {
    pacing_measure(loop_now);
    pacing_timed_events();
}

void timeline_presented(int64_t loop_now) {
    pacing_frame_presented(loop_now);
}

void timeline_pause(int64_t loop_now) {
    paused_loop_reading = loop_now;
    paused_timer_reading = interval_timer_reading();
}

void timeline_resume(int64_t loop_now) {
    pacing.previous_timestamp += loop_now - paused_loop_reading;
    const int64_t timer_now = interval_timer_reading();
    interval_timer_skip(&intro_timer, paused_timer_reading, timer_now);
    interval_timer_skip(&page_hold_timer, paused_timer_reading, timer_now);
}

void timeline_start_frame_clock(int32_t refresh_hz) {
    display_settings.vsync = true;
    pacing_set_display_refresh(refresh_hz, true);
    frame_clock_now = 0;
    timer_source = interval_timer_source{};
    timer_source.counter_available = true;
    timer_source.frequency = refresh_hz;
    timer_source.read_counter = frame_clock_read;
    timeline_begin(refresh_hz, frame_clock_now);
}

int64_t timeline_frame_clock_pass() {
    ++frame_clock_now;
    timeline_pass(frame_clock_now);
    return frame_clock_now;
}

void timeline_frame_clock_presented() {
    timeline_presented(frame_clock_now);
}

int64_t timeline_refreshes_past(float seconds, int32_t refresh_hz) {
    // The timers' own comparison, on whole refreshes.
    const auto past = [&](int64_t k) {
        return static_cast<double>(k) / static_cast<double>(refresh_hz) >
               static_cast<double>(seconds);
    };
    if (past(0)) return 0;
    int64_t k = static_cast<int64_t>(static_cast<double>(seconds) * refresh_hz);
    while (!past(k)) ++k;
    while (k > 0 && past(k - 1)) --k;
    return k;
}
