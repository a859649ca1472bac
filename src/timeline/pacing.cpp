#include "timeline/pacing.h"

#include <cstdint>

#include "shared/intro_state.h"
#include "timeline/display_settings.h"

pacing_state pacing;
interval_timer intro_timer;
int32_t page_hold = 100;

namespace {

// A pass is fast when it runs at more than the display's rate plus this.
constexpr int32_t fast_pass_margin_hz = 5;
// After this many slow passes in a row the step stays 1.0, until the loop
// outruns the display.
constexpr int32_t slow_passes_that_settle = 2;
// Settled, the loop measures again once one step a frame has run this many
// steps ahead of the display's clock.
constexpr double settled_lead_limit = 1.0;
// A settled pass this many times faster than the threshold measures again.
constexpr double far_faster_factor = 2.0;
// Without vsync a slow pass up to this long steps by the clock.
constexpr double longest_clock_step_seconds = 0.25;

} // namespace

void pacing_reset() {
    pacing = pacing_state{};
    intro_timer = interval_timer{};
    page_hold = 100;
}

void pacing_set_display_refresh(int32_t refresh_hz, bool readable) {
    // Without a readable rate (virtual displays report 0) the formulas would
    // give frame_scale 0 and nothing would move on fast machines: assume the
    // nominal rate instead.
    display_settings.display_refresh =
        readable && refresh_hz > 0 ? refresh_hz : display_settings.nominal_refresh;
    display_settings.refresh_ratio = static_cast<float>(
        static_cast<double>(display_settings.display_refresh) / display_settings.nominal_refresh);
}

void pacing_start(int64_t frequency, int64_t now) {
    pacing.counter_frequency = frequency;
    pacing.previous_timestamp = now;
    pacing.frame_time = 0.0;
    pacing.frames_per_second = 0.0;
    use_frame_scale = false;
    pacing.slow_frame_count = 0;
    pacing.settled_lead = 0.0;
}

void pacing_measure(int64_t now) {
    pacing.frame_time = static_cast<double>(now - pacing.previous_timestamp) /
                        static_cast<double>(pacing.counter_frequency);
    pacing.frames_per_second = 1.0 / pacing.frame_time;

    const display_settings_record& d = display_settings;
    if (d.nominal_refresh == d.display_refresh && d.vsync)
        frame_scale = 1.0f;
    else
        frame_scale = static_cast<float>(d.nominal_refresh * pacing.frame_time *
                                         static_cast<double>(d.refresh_ratio));

    const int32_t threshold = d.display_refresh + fast_pass_margin_hz;
    if (pacing.slow_frame_count >= slow_passes_that_settle) {
        // One step a frame keeps the pace while the display paces the loop.
        // A loop that outruns the display (a swap that stopped waiting, or a
        // hiccup that settled a loop without vsync) would run the animation
        // faster than the display, so the loop measures again: without vsync
        // at once on a pass far faster than the threshold, which no display
        // that paces gives, and in any case once one step a frame has got a
        // whole step ahead of the display's clock. Being behind it only
        // resets that count, so a display that paces never gets there: over
        // any run of its passes the frame times add up to as many periods.
        const double lead = pacing.settled_lead + 1.0 - d.display_refresh * pacing.frame_time;
        pacing.settled_lead = lead > 0.0 ? lead : 0.0;
        const bool far_faster =
            !d.vsync && pacing.frames_per_second > far_faster_factor * threshold;
        if (pacing.settled_lead > settled_lead_limit || far_faster) {
            pacing.slow_frame_count = 0;
            pacing.settled_lead = 0.0;
        }
    }
    if (pacing.frames_per_second > static_cast<double>(threshold)) {
        if (pacing.slow_frame_count < slow_passes_that_settle) {
            use_frame_scale = true;
            pacing.slow_frame_count = 0;
        }
    } else {
        // A slow pass is one the display paced, for which one step is right;
        // but without vsync a pass slower than the display's own rate (a
        // machine too slow for it, a hiccup) would lose time so: there the
        // step follows the clock. A pass longer than a hiccup (the window was
        // away) still takes one step.
        use_frame_scale = !d.vsync &&
                          pacing.frames_per_second <
                              static_cast<double>(d.display_refresh - fast_pass_margin_hz) &&
                          pacing.frame_time <= longest_clock_step_seconds;
        // Only "settled or not" matters; stopping short of overflow keeps it so.
        if (pacing.slow_frame_count < INT32_MAX) pacing.slow_frame_count++;
    }
}

void pacing_timed_events() {
    if (!cube_flip_enabled && interval_timer_elapsed_exceeds(&intro_timer, cube_flip_delay_seconds))
        cube_flip_enabled = true;
    if (page_complete && interval_timer_elapsed_exceeds(&page_hold_timer, page_hold_seconds()))
        page_complete = false;
}

float page_hold_seconds() {
    return static_cast<float>(page_hold) * page_hold_unit_seconds;
}

void pacing_frame_presented(int64_t now) {
    pacing.previous_timestamp = now;
}
