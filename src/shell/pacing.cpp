#include "shell/pacing.h"

#include <cstdint>

#include "shared/intro_state.h"
#include "shell/display_settings.h"

pacing_state pacing;
interval_timer intro_timer;
int32_t page_hold = 100;

namespace {

// A pass is fast when it runs at more than the display's rate plus this.
constexpr int32_t fast_pass_margin_hz = 5;
// After this many slow passes in a row the step stays 1.0 for good.
constexpr int32_t slow_passes_that_settle = 2;
// The cube starts to tumble this long after start-up.
constexpr float cube_flip_delay_seconds = 8.5f;
// page_hold counts in these.
constexpr float page_hold_unit_seconds = 0.02f;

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
    if (pacing.frames_per_second > static_cast<double>(threshold)) {
        if (pacing.slow_frame_count < slow_passes_that_settle) {
            use_frame_scale = true;
            pacing.slow_frame_count = 0;
        }
    } else {
        use_frame_scale = false;
        // Only "settled or not" matters; stopping short of overflow keeps it so.
        if (pacing.slow_frame_count < INT32_MAX) pacing.slow_frame_count++;
    }
}

void pacing_timed_events() {
    if (!cube_flip_enabled && interval_timer_elapsed_exceeds(&intro_timer, cube_flip_delay_seconds))
        cube_flip_enabled = true;
    const float hold_seconds = static_cast<float>(page_hold) * page_hold_unit_seconds;
    if (page_complete && interval_timer_elapsed_exceeds(&page_hold_timer, hold_seconds))
        page_complete = false;
}

void pacing_frame_presented(int64_t now) {
    pacing.previous_timestamp = now;
}
