// The timeline on a frame clock, as the tools run it: the step of every frame
// and the frames of the two timed events at both display rates.
#include <gtest/gtest.h>

#include "shared/interval_timer.h"
#include "shared/intro_state.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

namespace {

void reset_all() {
    intro_state_reset();
    interval_timer_reset();
    display_settings_reset();
    pacing_reset();
}

struct frame_clock_case {
    int32_t refresh_hz;
    int64_t first_flipped_frame; // strictly more than 8.5 s on the clock
    int64_t hold_frames;         // strictly more than 2 s
};

void PrintTo(const frame_clock_case& c, std::ostream* os) {
    *os << c.refresh_hz << " Hz: the flip in frame " << c.first_flipped_frame << ", holds of "
        << c.hold_frames << " frames";
}

class frame_clock : public ::testing::TestWithParam<frame_clock_case> {
  protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
};

TEST_P(frame_clock, steps_once_a_frame_and_times_the_events_by_its_refreshes) {
    const frame_clock_case c = GetParam();
    timeline_start_frame_clock(c.refresh_hz);
    EXPECT_TRUE(display_settings.vsync);
    EXPECT_EQ(display_settings.display_refresh, c.refresh_hz);
    EXPECT_EQ(timeline_refreshes_past(cube_flip_delay_seconds, c.refresh_hz),
              c.first_flipped_frame);
    EXPECT_EQ(timeline_refreshes_past(page_hold_seconds(), c.refresh_hz), c.hold_frames);

    // A page completes in frame 700, as the typer completes one.
    const int64_t completed_in = 700;
    int64_t flipped_in = 0, cleared_in = 0;
    for (int64_t frame = 1; frame <= 1000; ++frame) {
        ASSERT_EQ(timeline_frame_clock_pass(), frame);
        // The display paces every pass: one step a frame from the first.
        const float step = use_frame_scale ? frame_scale : 1.0f;
        ASSERT_EQ(step, 1.0f) << "frame " << frame;
        if (cube_flip_enabled && flipped_in == 0) flipped_in = frame;
        if (!page_complete && cleared_in == 0 && frame > completed_in) cleared_in = frame;
        if (frame == completed_in) {
            page_complete = true;
            interval_timer_start(&page_hold_timer);
        }
        timeline_frame_clock_presented();
    }
    EXPECT_EQ(flipped_in, c.first_flipped_frame);
    EXPECT_EQ(cleared_in, completed_in + c.hold_frames);
}

INSTANTIATE_TEST_SUITE_P(timeline, frame_clock,
                         ::testing::Values(frame_clock_case{60, 511, 121},
                                           frame_clock_case{50, 426, 101}),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param.refresh_hz) + "_hz";
                         });

TEST(timeline, refreshes_past_counts_strictly_more) {
    const struct {
        float seconds;
        int32_t hz;
        int64_t frames;
    } cases[] = {
        {1.0f, 60, 61},                        // exactly one second is not yet past it
        {0.5f, 50, 26},                        // nor exactly half of one
        {0.01f, 60, 1},                        // less than a refresh: the first pass
        {0.0f, 60, 1},                         // the clocks' start itself is not past 0
        {-1.0f, 60, 0},                        // already past at the start
        {8.5f, 60, 511},                       // the flip
        {8.5f, 50, 426}, {1000.3f, 60, 60018}, // 1000.3 as a float is a little less
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.hz) + " Hz");
        EXPECT_EQ(timeline_refreshes_past(c.seconds, c.hz), c.frames);
    }
}

TEST(timeline, the_tune_leads_the_first_frame_by_one_refresh) {
    EXPECT_EQ(timeline_tune_lead_frames(44100, 60), 735);
    EXPECT_EQ(timeline_tune_lead_frames(44100, 50), 882);
}

} // namespace
