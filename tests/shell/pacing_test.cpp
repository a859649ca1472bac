// Pacing from counter readings alone: frame_scale, use_frame_scale and the
// slow-pass count after each pass, and the two timed events.
#include <gtest/gtest.h>

#include <vector>

#include "shared/intro_state.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

namespace {

struct pacing_pass {
    int64_t counts; // since the previous drawn pass
    float frame_scale;
    bool use_frame_scale;
    int32_t slow_frame_count;
};

struct pacing_case {
    const char* name;
    bool vsync;
    int32_t refresh_hz;
    bool refresh_readable;
    int32_t expected_display_refresh;
    std::vector<pacing_pass> passes;
};

constexpr int64_t per_second = 1000000;

const pacing_case pacing_cases[] = {
    {"first pass after start-up is fast with a tiny step",
     false,
     60,
     true,
     60,
     {{50, 0.003f, true, 0}}},
    {"the pass after a pause spans the pause",
     false,
     60,
     true,
     60,
     {{1000, 0.06f, true, 0}, {5 * per_second, 300.0f, false, 1}, {1000, 0.06f, true, 0}}},
    {"60 Hz with vsync steps exactly 1.0",
     true,
     60,
     true,
     60,
     {{16667, 1.0f, false, 1}, {16667, 1.0f, false, 2}, {1000, 1.0f, false, 2}}},
    {"85 Hz with vsync settles on one step per frame",
     true,
     85,
     true,
     85,
     {{11765, 1.000025f, false, 1}, {11765, 1.000025f, false, 2}, {2000, 0.17f, false, 2}}},
    {"one slow pass is forgiven, two in a row settle until the loop outruns the display",
     false,
     60,
     true,
     60,
     {{1000, 0.06f, true, 0},
      {16000, 0.96f, false, 1},
      {1000, 0.06f, true, 0},
      {16000, 0.96f, false, 1},
      {16000, 0.96f, false, 2},
      // Settled, one step a frame at 1,000 frames a second would be 1,000
      // steps a second: a pass that fast measures again at once.
      {1000, 0.06f, true, 0},
      {1000, 0.06f, true, 0},
      {16000, 0.96f, false, 1}}},
    // Passes faster than the threshold but not far faster: measured again
    // once one step a frame is a whole step ahead (0.4 + 0.4 + 0.4).
    {"settled, passes a little faster than the display add up before it measures again",
     false,
     60,
     true,
     60,
     {{16000, 0.96f, false, 1},
      {16000, 0.96f, false, 2},
      {10000, 0.6f, false, 2},
      {10000, 0.6f, false, 2},
      {10000, 0.6f, true, 0}}},
    // A display that paces the loop: single passes come early and late
    // around its period, and they never add up to a step ahead.
    {"settled at 85 Hz, a jittery swap stays settled",
     true,
     85,
     true,
     85,
     {{11765, 1.000025f, false, 1},
      {11765, 1.000025f, false, 2},
      {9765, 0.830025f, false, 2},
      {13765, 1.170025f, false, 3},
      {9765, 0.830025f, false, 3},
      {13765, 1.170025f, false, 4},
      {9765, 0.830025f, false, 4},
      {13765, 1.170025f, false, 5}}},
    {"settled, a pause behind the display's clock does not count as lead",
     false,
     60,
     true,
     60,
     {{16000, 0.96f, false, 1},
      {16000, 0.96f, false, 2},
      {300000, 18.0f, false, 3},
      {10000, 0.6f, false, 3},
      {10000, 0.6f, false, 3},
      {10000, 0.6f, true, 0}}},
    // The display paces no loop without vsync: a pass slower than its rate
    // steps by the clock, up to a quarter of a second (longer is a pause).
    {"without vsync a pass slower than the display steps by the clock",
     false,
     60,
     true,
     60,
     {{1000, 0.06f, true, 0},
      {20000, 1.2f, true, 1},
      {20000, 1.2f, true, 2},
      {50000, 3.0f, true, 3},
      {250000, 15.0f, true, 4},
      {250001, 15.00006f, false, 5},
      {18181, 1.09086f, false, 6},
      {18183, 1.09098f, true, 7}}},
    {"with vsync a pass slower than the display takes one step",
     true,
     85,
     true,
     85,
     {{11765, 1.000025f, false, 1}, {23530, 2.00005f, false, 2}, {50000, 4.25f, false, 3}}},
    {"the threshold is the refresh rate plus 5",
     false,
     60,
     true,
     60,
     {{15384, 0.92304f, true, 0}, {15385, 0.9231f, false, 1}}},
    {"a frame time of 0 is a fast pass with step 0", false, 60, true, 60, {{0, 0.0f, true, 0}}},
    {"an unreadable rate counts as 60 Hz",
     false,
     0,
     false,
     60,
     {{1000, 0.06f, true, 0}, {16000, 0.96f, false, 1}}},
    {"a rate that reads 0 counts as 60 Hz",
     false,
     0,
     true,
     60,
     {{1000, 0.06f, true, 0}, {16000, 0.96f, false, 1}}},
    {"an unreadable rate with vsync steps exactly 1.0",
     true,
     0,
     false,
     60,
     {{1000, 1.0f, true, 0}}},
    {"75 Hz without vsync steps per refresh period",
     false,
     75,
     true,
     75,
     {{1000, 0.075f, true, 0}, {40000, 3.0f, true, 1}}},
};

class pacing_table : public ::testing::TestWithParam<pacing_case> {
  protected:
    void SetUp() override { shell_test_reset(); }
};

TEST_P(pacing_table, passes) {
    const pacing_case& c = GetParam();
    display_settings.vsync = c.vsync;
    pacing_set_display_refresh(c.refresh_hz, c.refresh_readable);
    EXPECT_EQ(display_settings.display_refresh, c.expected_display_refresh);
    EXPECT_FLOAT_EQ(display_settings.refresh_ratio, float(c.expected_display_refresh) / 60.0f);

    int64_t now = 7 * per_second; // an arbitrary counter origin
    pacing_start(per_second, now);
    EXPECT_FALSE(use_frame_scale);
    for (size_t i = 0; i < c.passes.size(); i++) {
        const pacing_pass& p = c.passes[i];
        now += p.counts;
        pacing_measure(now);
        pacing_frame_presented(now);
        EXPECT_FLOAT_EQ(frame_scale, p.frame_scale) << "pass " << i;
        EXPECT_EQ(use_frame_scale, p.use_frame_scale) << "pass " << i;
        EXPECT_EQ(pacing.slow_frame_count, p.slow_frame_count) << "pass " << i;
    }
}

// Failures and test listings name the case rather than dumping its bytes.
void PrintTo(const pacing_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(pacing, pacing_table, ::testing::ValuesIn(pacing_cases),
                         [](const ::testing::TestParamInfo<pacing_case>& param) {
                             return case_name(param.param.name);
                         });

TEST(pacing, frame_time_is_measured_from_the_last_drawn_pass_only) {
    shell_test_reset();
    pacing_set_display_refresh(60, true);
    pacing_start(per_second, 0);
    pacing_measure(1000);
    pacing_frame_presented(1000);
    // A pass that measured but was not presented leaves the previous reading.
    pacing_measure(3000);
    EXPECT_DOUBLE_EQ(pacing.frame_time, 0.002);
    pacing_measure(4000);
    EXPECT_DOUBLE_EQ(pacing.frame_time, 0.003);
}

// The timers read this clock through timer_source.
int64_t test_counter = 0;
int64_t read_test_counter() {
    return test_counter;
}
uint32_t read_test_tick() {
    return uint32_t(test_counter);
}

struct timed_case {
    const char* name;
    bool counter; // else the millisecond tick
    int32_t page_hold;
    bool page_complete;
    int64_t start;
    int64_t check;
    bool expect_flip;
    bool expect_page_complete;
    // The intro held between these readings (none when equal): the timers
    // stand still meanwhile.
    int64_t held_from = 0;
    int64_t held_to = 0;
};

constexpr int64_t tick_wrap = int64_t(1) << 32;

const timed_case timed_cases[] = {
    {"exactly 8.5 s does not flip yet", true, 100, false, 0, 8500000, false, false},
    {"just over 8.5 s flips", true, 100, false, 0, 8500001, true, false},
    {"a page is still held at exactly 2.0 s", true, 100, true, 1000000, 3000000, false, true},
    {"a page is released just after 2.0 s", true, 100, true, 1000000, 3000001, false, false},
    {"the hold follows page_hold", true, 50, true, 0, 1000001, false, false},
    {"the tick stands in for a missing counter", false, 100, false, 0, 8501, true, false},
    {"the tick at exactly 8.5 s does not flip", false, 100, false, 0, 8500, false, false},
    {"the tick measures the page hold too", false, 100, true, 100, 2101, false, false},
    {"held for 1 s, no flip 9.5 s in", true, 100, false, 0, 9500000, false, false, 1000000,
     2000000},
    {"held for 1 s, the flip just after 9.5 s", true, 100, false, 0, 9500001, true, false, 1000000,
     2000000},
    {"held for 3 s, a page still held 5 s after it completed", true, 100, true, 1000000, 6000000,
     false, true, 2000000, 5000000},
    {"held for 3 s, a page released just after", true, 100, true, 1000000, 6000001, false, false,
     2000000, 5000000},
    // 1 s held, 10 s held across the wrap, then 1 s (or a millisecond more).
    {"held across the tick's wrap, a page still held", false, 100, true, tick_wrap - 7000,
     tick_wrap + 5000, false, true, tick_wrap - 6000, tick_wrap + 4000},
    {"held across the tick's wrap, a page released", false, 100, true, tick_wrap - 7000,
     tick_wrap + 5001, false, false, tick_wrap - 6000, tick_wrap + 4000},
};

class timed_table : public ::testing::TestWithParam<timed_case> {
  protected:
    void SetUp() override { shell_test_reset(); }
};

TEST_P(timed_table, events) {
    const timed_case& c = GetParam();
    timer_source.counter_available = c.counter;
    timer_source.frequency = c.counter ? 1000000 : 0;
    timer_source.read_counter = read_test_counter;
    timer_source.read_tick_ms = read_test_tick;
    page_hold = c.page_hold;

    test_counter = c.start;
    interval_timer_start(&intro_timer);
    interval_timer_start(&page_hold_timer);
    page_complete = c.page_complete;
    if (c.held_to != c.held_from) {
        test_counter = c.held_from;
        timeline_pause(c.held_from);
        test_counter = c.held_to;
        timeline_resume(c.held_to);
    }
    test_counter = c.check;
    pacing_timed_events();
    EXPECT_EQ(cube_flip_enabled, c.expect_flip);
    EXPECT_EQ(page_complete, c.expect_page_complete);
}

void PrintTo(const timed_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(pacing, timed_table, ::testing::ValuesIn(timed_cases),
                         [](const ::testing::TestParamInfo<timed_case>& param) {
                             return case_name(param.param.name);
                         });

TEST(pacing, flipping_once_on_stays_on) {
    shell_test_reset();
    timer_source = {true, 1000000, read_test_counter, read_test_tick};
    test_counter = 0;
    interval_timer_start(&intro_timer);
    test_counter = 9000000;
    pacing_timed_events();
    ASSERT_TRUE(cube_flip_enabled);
    interval_timer_start(&intro_timer); // nothing restarts it, but even so
    pacing_timed_events();
    EXPECT_TRUE(cube_flip_enabled);
}

} // namespace
