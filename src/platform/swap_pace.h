// What a buffer swap with a swap interval promises: that frames reach the
// screen no faster than the display refreshes. Not every driver keeps it (a
// virtual X server, a software GL under a compatibility layer, some
// compositors accept the interval and return at once), so every backend runs
// its swap through this schedule, which works out whether the system waited
// and, where it did not, how long the caller must wait to the next refresh.
//
// The refreshes are a steady schedule, one every period from a phase, as a
// display's vertical blank is: a frame that returns early waits to the
// refresh it is due at; one that comes late is shown at once and the next is
// due at the first refresh after it. A swap that did wait for the display
// (it took a while and ended near a refresh) sets the schedule's phase to
// that moment, so that a swap which waits only some of the time (a
// compositor, triple buffering) is never made to wait twice.
//
// Portable and pure: counter readings in, the count to wait until out.
#pragma once

#include <cstdint>

struct swap_pace {
    int32_t interval; // refreshes per swap, as last set; 0: no waiting
    int64_t period;   // counter counts per refresh; 0 until known
    int64_t next;     // the refresh the next frame is due at
    bool scheduled;   // next holds a refresh of the schedule
};

// The refresh rate a display that tells none is taken to run at.
constexpr int32_t swap_pace_nominal_hz = 60;

// A new interval (from the swap-interval call) and the display's rate in Hz
// with the counter's frequency; a rate of 0 or 1 (unknown, or the system's
// "default") counts as the nominal rate. The schedule starts afresh.
void swap_pace_set(swap_pace* pace, int32_t interval, int32_t refresh_hz, int64_t frequency);

// After the system's swap: `before` and `after` are the counter readings
// taken around it. Returns the counter reading to wait until before the
// frame counts as shown; `after` (or less) when there is nothing to wait for.
int64_t swap_pace_after_swap(swap_pace* pace, int64_t before, int64_t after);
