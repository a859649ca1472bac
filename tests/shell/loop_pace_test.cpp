// The intro's pace over half a minute of the whole loop on the double: how
// many steps a second the animation takes and how many frames a second are
// shown, on displays that pace the swap and on drivers that do not, on fast
// and slow machines and through hiccups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "shared/intro_state.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"

namespace {

constexpr double run_seconds = 30.0;

struct loop_pace_case {
    const char* name;
    bool vsync;
    uint32_t refresh_hz; // as the display reports it
    bool swap_waits;     // the driver honours the interval
    bool swap_waits_always;
    // Counter counts of each pass's own work (its peek), by pass number.
    std::function<int64_t(int)> pass_counts;
    double steps_per_second;
    double most_frames_per_second; // 0: no bound
    bool no_wait_of_our_own;       // the system's swap did all the waiting
};

int64_t every(int64_t counts, int) {
    return counts;
}

// A pass of `counts`, and every `period` passes `stall` passes of `length`.
std::function<int64_t(int)> with_hiccups(int64_t counts, int period, int stall, int64_t length) {
    return [=](int pass) { return pass % period < stall ? length : counts; };
}

using namespace std::placeholders;

const loop_pace_case loop_pace_cases[] = {
    {"vsync, 60 Hz, a swap that waits", true, 60, true, false, std::bind(every, 1000, _1), 60.0,
     62.0, true},
    {"vsync, 60 Hz, a swap that returns at once", true, 60, false, false,
     std::bind(every, 1000, _1), 60.0, 62.0, false},
    {"vsync, 60 Hz, a swap that returns at once, a frame that takes most of a period", true, 60,
     false, false, std::bind(every, 14000, _1), 60.0, 62.0, false},
    {"vsync, 85 Hz, a swap that waits: one step a frame", true, 85, true, false,
     std::bind(every, 1000, _1), 85.0, 87.0, true},
    {"vsync, 85 Hz, a swap that returns at once: one step a frame", true, 85, false, false,
     std::bind(every, 1000, _1), 85.0, 87.0, false},
    {"vsync, a display that tells no rate, a swap that returns at once", true, 0, false, false,
     std::bind(every, 1000, _1), 60.0, 62.0, false},
    {"no vsync, 1,000 passes a second", false, 60, false, false, std::bind(every, 1000, _1), 60.0,
     0, true},
    {"no vsync, 1,000 passes a second, two 30 ms stalls in a row twice a second", false, 60, false,
     false, with_hiccups(1000, 500, 2, 30000), 60.0, 0, true},
    {"no vsync, 1,000 passes a second, two 17 ms stalls in a row twenty times a second", false, 60,
     false, false, with_hiccups(1000, 50, 2, 17000), 60.0, 0, true},
    {"no vsync, 200 passes a second, a 100 ms stall every second", false, 60, false, false,
     with_hiccups(5000, 200, 1, 100000), 60.0, 0, true},
    {"no vsync, a machine slower than the display: 40 passes a second", false, 60, false, false,
     std::bind(every, 25000, _1), 60.0, 0, true},
    {"no vsync, a driver that waits for the display anyway", false, 60, false, true,
     std::bind(every, 1000, _1), 60.0, 62.0, true},
    {"no vsync, 85 Hz, 1,000 passes a second", false, 85, false, false, std::bind(every, 1000, _1),
     85.0, 0, true},
};

class loop_pace_table : public ::testing::TestWithParam<loop_pace_case> {
  protected:
    void SetUp() override { shell_test_reset(); }
};

TEST_P(loop_pace_table, steps_and_frames_a_second) {
    const loop_pace_case& c = GetParam();
    display_settings.vsync = c.vsync;
    os_double.display_refresh_hz = c.refresh_hz;
    os_double.swap_waits = c.swap_waits;
    os_double.swap_waits_always = c.swap_waits_always;
    os_double.swap_refresh_hz = c.refresh_hz ? 0 : 60; // a display that tells none runs at 60
    os_double.idle_peek_limit = 1 << 30;
    for (int pass = 0; pass < 40000; pass++) os_double.peek_counts.push_back(c.pass_counts(pass));

    double elapsed = 0.0, steps = 0.0;
    int frames = 0;
    bool ended = false;
    fake_frame_observer = [&] {
        elapsed += pacing.frame_time;
        steps += use_frame_scale ? double(frame_scale) : 1.0;
        frames++;
        if (elapsed >= run_seconds && !ended) {
            os_double.messages.push_back({os_window{}, os_msg_quit, 0, 0});
            ended = true;
        }
    };
    EXPECT_EQ(shell_run(), 0);
    ASSERT_TRUE(ended) << "ran out of scripted passes after " << elapsed << " s";

    const double rate = steps / elapsed;
    EXPECT_NEAR(rate, c.steps_per_second, 0.03 * c.steps_per_second)
        << frames << " frames, " << steps << " steps in " << elapsed << " s";
    if (c.most_frames_per_second > 0) {
        EXPECT_LE(frames / elapsed, c.most_frames_per_second);
    }
    if (c.no_wait_of_our_own) {
        EXPECT_EQ(first_call("swap_wait"), -1);
    }
}

void PrintTo(const loop_pace_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(loop_pace, loop_pace_table, ::testing::ValuesIn(loop_pace_cases),
                         [](const ::testing::TestParamInfo<loop_pace_case>& param) {
                             return case_name(param.param.name);
                         });

} // namespace
