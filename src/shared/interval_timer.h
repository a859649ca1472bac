// Interval timers on the high-resolution counter, or on the millisecond tick
// where there is no counter.
#pragma once

#include <cstdint>

// An interval timer keeps one start count of the high-resolution counter.
struct interval_timer {
    int64_t start_count = 0;
};

// What every timer reads. The shell points these at the platform's counter at
// start-up; until then (and in host tools without a platform) they read 0.
struct interval_timer_source {
    bool counter_available = false;
    int64_t frequency = 0;                // counts per second
    int64_t (*read_counter)() = nullptr;  // high-resolution counter
    uint32_t (*read_tick_ms)() = nullptr; // millisecond tick, when no counter
};

extern interval_timer_source timer_source;

void interval_timer_start(interval_timer* timer);
// True when strictly more than `seconds` have passed since the last start.
bool interval_timer_elapsed_exceeds(const interval_timer* timer, float seconds);

// The timers' clock as they read it (counts, or milliseconds of the tick).
int64_t interval_timer_reading();
// Moves the start on by the time between two readings, so that the timer
// counts as having stood still in between.
void interval_timer_skip(interval_timer* timer, int64_t from_reading, int64_t to_reading);

// The source as at program start: until pointed at a clock again, every
// timer reads 0.
void interval_timer_reset();
