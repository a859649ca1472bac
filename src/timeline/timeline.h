// The intro's timeline: the clocks started, and on every drawn frame the
// pacing (how far the cube and the typer advance) and the two timed events
// (the cube's flip, the end of a page's hold). It reads only the clock its
// caller gives: the intro passes the real counter, the tools a frame clock,
// so that a video or a picture of frame k shows what the intro shows there.
#pragma once

#include <cstdint>

// After the display's rate is set: the loop's clock and its first reading,
// then intro_timer and page_hold_timer started on the timers' source.
void timeline_begin(int64_t loop_frequency, int64_t loop_now);
// One drawn frame's pacing and timed events, before it is drawn.
void timeline_pass(int64_t loop_now);
// After the frame is presented.
void timeline_presented(int64_t loop_now);

// The intro held: from the pause's reading of the loop's clock to the
// resume's, the timeline stands still. The resume moves the last frame's
// timestamp and both timers on by the time held, so that the next pass
// measures, flips and ends a page's hold as it would have without it.
void timeline_pause(int64_t loop_now);
void timeline_resume(int64_t loop_now);

// The frame clock: a display of `refresh_hz` that the swap paces (vsync on, as
// the launcher offers it), every pass one refresh after the one before. The
// timers and the loop read whole refreshes, so the first pass reads one
// refresh after the clocks started. Sets the display settings, the timers'
// source and the pacing; the renderer's own state is the caller's.
void timeline_start_frame_clock(int32_t refresh_hz);
// The next frame's pass on the frame clock; returns its number, counted from 1.
int64_t timeline_frame_clock_pass();
void timeline_frame_clock_presented();
// The first pass on a frame clock of `refresh_hz` at which a timer started
// when the clocks started (or at a pass) has run strictly more than
// `seconds`, counted from that start: the frame of the cube's first flip is
// timeline_refreshes_past(cube_flip_delay_seconds, hz), a page's hold lasts
// timeline_refreshes_past(page_hold_seconds(), hz) frames.
int64_t timeline_refreshes_past(float seconds, int32_t refresh_hz);

// Where the tune stands when frame 1 is shown: the intro lets it sound as the
// clocks start, and the frame clock's first pass comes one refresh later.
constexpr int64_t timeline_tune_lead_refreshes = 1;
// The same in sound frames at `rate` a second, for a display of `refresh_hz`.
constexpr int64_t timeline_tune_lead_frames(int32_t rate, int32_t refresh_hz) {
    return timeline_tune_lead_refreshes * rate / refresh_hz;
}
