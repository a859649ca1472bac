// What the main loop hands the renderer each frame, and the page-hold
// handshake between the typer and the loop. The shell's pacing writes the
// step and the flip flag; the typer sets page_complete and restarts
// page_hold_timer when a page is done, the loop clears page_complete when the
// hold has run out. The values live here, below both, so that neither the
// shell nor the renderer has to include the other for them.
#pragma once

#include <cstdint>

#include "shared/interval_timer.h"

// The cube and the typer advance by frame_scale per drawn frame when
// use_frame_scale is on, by exactly 1.0 when it is off.
extern float frame_scale;
extern bool use_frame_scale;

extern bool cube_flip_enabled; // set once, 8.5 s in, never cleared
extern bool page_complete;     // from a page's last step until its hold ends
extern interval_timer page_hold_timer;

// Every value as at program start.
void intro_state_reset();
