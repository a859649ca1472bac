// Frame pacing: from counter readings alone, how far the cube and the typer
// advance per drawn frame, and the two timed events. Nothing here touches a
// window or a renderer.
#pragma once

#include <cstdint>

#include "shared/interval_timer.h"

struct pacing_state {
    int64_t counter_frequency;  // counts per second of the loop's own clock
    int64_t previous_timestamp; // start of the last drawn pass
    double frame_time;          // seconds between the starts of the last two active passes
    double frames_per_second;
    int32_t slow_frame_count;
    // Once settled on one step a frame: how many steps that has run ahead of
    // the display's own clock since it last was not ahead.
    double settled_lead;
};

extern pacing_state pacing;

// Started once at start-up; flipping begins when it passes this.
extern interval_timer intro_timer;
constexpr float cube_flip_delay_seconds = 8.5f;
// The hold of a complete page, in units of page_hold_unit_seconds.
extern int32_t page_hold;
constexpr float page_hold_unit_seconds = 0.02f;
// page_hold in seconds, rounded to single precision as the test takes it.
float page_hold_seconds();

// The pacing state, intro_timer and page_hold as at program start.
void pacing_reset();

// The display's refresh rate as read once after the window opened; 0 when it
// could not be read.
void pacing_set_display_refresh(int32_t refresh_hz, bool readable);
// The loop's clock and its first reading; use_frame_scale off, no slow passes.
void pacing_start(int64_t frequency, int64_t now);
// One active pass: frame_time, frame_scale and the fast-or-slow decision.
void pacing_measure(int64_t now);
// cube_flip_enabled after 8.5 s; the end of a complete page's hold.
void pacing_timed_events();
// After the frame is presented: the pass's reading becomes the previous one.
void pacing_frame_presented(int64_t now);
