#include "shared/interval_timer.h"

interval_timer_source timer_source;

// Without a counter the timers fall back to the millisecond tick, kept in the
// same start_count field as milliseconds.
static int64_t timer_now() {
    if (timer_source.counter_available && timer_source.read_counter)
        return timer_source.read_counter();
    if (timer_source.read_tick_ms) return timer_source.read_tick_ms();
    return 0;
}

void interval_timer_start(interval_timer* timer) {
    timer->start_count = timer_now();
}

bool interval_timer_elapsed_exceeds(const interval_timer* timer, float seconds) {
    const int64_t now = timer_now();
    double elapsed;
    if (timer_source.counter_available && timer_source.read_counter) {
        if (timer_source.frequency <= 0) return false;
        elapsed = static_cast<double>(now - timer->start_count) /
                  static_cast<double>(timer_source.frequency);
    } else {
        // The tick wraps after 49.7 days; an unsigned 32-bit difference keeps it right.
        const uint32_t ms = static_cast<uint32_t>(now) - static_cast<uint32_t>(timer->start_count);
        elapsed = ms / 1000.0;
    }
    // A NaN limit cannot be ordered and so never counts as exceeded.
    return elapsed > static_cast<double>(seconds);
}

int64_t interval_timer_reading() {
    return timer_now();
}

void interval_timer_skip(interval_timer* timer, int64_t from_reading, int64_t to_reading) {
    // The tick's differences are taken modulo 2^32, so a move over its wrap
    // comes out right as well.
    timer->start_count += to_reading - from_reading;
}

void interval_timer_reset() {
    timer_source = interval_timer_source{};
}
