// P in the whole loop on the double, with the real cube, typer and music
// player: a run paused and let go on shows the very frames and plays the very
// buffers of a run without the pause, each one later by the time held. Only
// the GL halves of a frame are left out (the double has no GL); the software
// screen is the intro's own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "music/music.h"
#include "music/tunes.h"
#include "platform/double/os_double.h"
#include "platform/double/os_double_audio.h"
#include "render/cube.h"
#include "render/cube_model.h"
#include "render/raster.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "shared/interval_timer.h"
#include "shared/intro_state.h"
#include "shell/intro.h"
#include "shell/intro_compose.h"
#include "shell/intro_window.h"
#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell/swap_interval.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"

namespace {

constexpr int64_t frequency = 1000000; // the double's counter
constexpr int64_t quarter_second = frequency / 4;

struct shown_frame {
    int64_t at; // the loop's clock when it was drawn
    uint64_t picture;
    bool page_complete;
    bool operator==(const shown_frame&) const = default;
};

struct played_buffer {
    int64_t at;
    std::vector<uint8_t> samples;
    bool operator==(const played_buffer&) const = default;
};

// One hold: after the frame numbered `after_frame` (from 1) has been drawn,
// P; after `passes` held passes, P again. An `after_frame` of 0 means that
// many frames into the first page's hold instead.
struct hold {
    int64_t after_frame;
    int64_t hold_frames;
    int passes;
};

struct run_result {
    std::vector<shown_frame> frames;
    std::vector<played_buffer> buffers;
    std::vector<int64_t> hold_readings; // the clock at each pass that held or went on
    int held_passes = 0;
    int waits = 0;
};

// The run under way, as the stand-ins see it.
struct run_state {
    std::vector<hold> holds;
    size_t next_hold = 0;
    int held_in_this_hold = 0;
    bool holding = false;
    int64_t end_frame = 0;
    int64_t hold_begun = -1; // the frame in which the first page's hold began
    // The sound device, played at the clock's pace while it is not paused.
    bool device_running = false;
    int64_t device_clock = 0;
    int64_t device_position = 0;
    run_result result;
};

run_state run;

int64_t clock_now() {
    int64_t now = 0;
    os_read_counter(&now);
    return now;
}

uint64_t picture_hash() {
    // The shown rows of both layers, eight bytes at a time.
    uint64_t h = 1469598103934665603ull;
    for (int layer = 0; layer < 2; ++layer)
        for (int y = 0; y < screen_shown_rows; ++y) {
            const uint8_t* row =
                screen_buffer +
                (size_t(layer * front_layer_first_row + y) * screen_buffer_width) * 4;
            for (int x = 0; x < screen_shown_columns * 4; x += 8) {
                uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                h = (h ^ word) * 1099511628211ull;
            }
        }
    return h;
}

void press_pause() {
    os_double_post({os_window{}, os_msg_key_down, intro_key_pause, 1});
    os_double_post({os_window{}, os_msg_key_up, intro_key_pause, intptr_t(0xC0000001)});
}

// The device plays what it has queued, a quarter second a buffer, for as
// long as it has been playing since the pass before.
void play_device(int64_t now) {
    if (run.device_running) run.device_position += now - run.device_clock;
    run.device_clock = now;
    const int64_t due = run.device_position / quarter_second;
    while (int64_t(run.result.buffers.size()) < due) {
        if (os_double_audio_play(1) != 1) break;
        run.result.buffers.push_back({now, os_double_audio_played()});
        os_double_audio_forget_played();
    }
    run.device_running = !os_double_audio_now().paused;
}

void end_or_hold(int64_t frame) {
    if (frame == run.end_frame) {
        os_double_post({os_window{}, os_msg_key_down, os_key_escape, 1});
        return;
    }
    if (run.next_hold >= run.holds.size() || run.holding) return;
    const hold& h = run.holds[run.next_hold];
    const bool due = h.after_frame > 0
                         ? frame == h.after_frame
                         : run.hold_begun > 0 && frame == run.hold_begun + h.hold_frames;
    if (!due) return;
    run.holding = true;
    run.held_in_this_hold = 0;
    press_pause();
}

} // namespace

// The intro's own set-up and frame, less their GL.
void intro_setup() {
    music_start(main_tune_image, main_tune_image_length);
    cube_setup();
    run.device_clock = clock_now();
}

void intro_draw_frame() {
    const int64_t now = clock_now();
    if (!run.result.hold_readings.empty() && run.result.hold_readings.size() % 2 == 1)
        run.result.hold_readings.push_back(now); // the pass that went on
    play_device(now);
    intro_compose_software();
    run.result.frames.push_back({now, picture_hash(), page_complete});
    const int64_t frame = int64_t(run.result.frames.size());
    if (page_complete && run.hold_begun < 0) run.hold_begun = frame;
    end_or_hold(frame);
}

void intro_draw_paused_frame() {
    const int64_t now = clock_now();
    if (run.result.hold_readings.size() % 2 == 0) run.result.hold_readings.push_back(now);
    play_device(now);
    ++run.result.held_passes;
    if (++run.held_in_this_hold == run.holds[run.next_hold].passes) {
        run.holding = false;
        ++run.next_hold;
        press_pause();
    }
}

void intro_shutdown() {}

namespace {

run_result run_intro(bool vsync, const std::vector<hold>& holds, int64_t end_frame) {
    os_double_reset();
    os_double.counter_frequency = frequency;
    os_double.display_refresh_hz = 60;
    os_double.counter_per_peek = 1000;
    os_double.swap_waits = vsync;
    // Without vsync a frame takes 5 ms of the machine's time.
    os_double.swap_counts = vsync ? 0 : 4000;
    os_double_audio.log_calls = false;
    display_settings_reset();
    shell_reset();
    intro_window_reset();
    pacing_reset();
    swap_interval_reset();
    intro_state_reset();
    interval_timer_reset();
    launcher_reset();
    screen_buffer_reset();
    raster_reset();
    cube_reset();
    typer_reset();
    music_set_muted(false);
    run = run_state{};
    run.holds = holds;
    run.end_frame = end_frame;

    shell_start_choice start;
    start.skip_launcher = true;
    start.vsync = vsync;
    EXPECT_EQ(shell_run(start), 0);
    for (const std::string& call : os_double_calls())
        run.result.waits += call.rfind("wait_message", 0) == 0;
    EXPECT_EQ(run.next_hold, holds.size()) << "every hold was made";
    return run.result;
}

struct reference_key {
    bool vsync;
    int64_t end_frame;
    auto operator<=>(const reference_key&) const = default;
};

const run_result& reference_run(bool vsync, int64_t end_frame) {
    static std::map<reference_key, run_result> runs;
    const reference_key key{vsync, end_frame};
    auto found = runs.find(key);
    if (found == runs.end()) found = runs.emplace(key, run_intro(vsync, {}, end_frame)).first;
    return found->second;
}

struct pause_case {
    const char* name;
    bool vsync;
    std::vector<hold> holds;
    int64_t end_frame;
};

const pause_case pause_cases[] = {
    {"2 s at 10 s", true, {{600, 0, 120}}, 900},
    {"1 s from 8 s, over the cube's first flip", true, {{480, 0, 60}}, 720},
    {"twice", true, {{120, 0, 30}, {300, 0, 90}}, 600},
    {"1 s half a second into the first page's hold", true, {{0, 30, 60}}, 2300},
    {"without vsync, 1 s at 2 s", false, {{400, 0, 60}}, 800},
};

void PrintTo(const pause_case& c, std::ostream* os) {
    *os << c.name;
}

class pause_test : public ::testing::TestWithParam<pause_case> {};

TEST_P(pause_test, shows_and_plays_what_the_intro_does_without_it_later_by_the_hold) {
    const pause_case& c = GetParam();
    ASSERT_GT(main_tune_image_length, 0u);
    const run_result& plain = reference_run(c.vsync, c.end_frame);
    const run_result held = run_intro(c.vsync, c.holds, c.end_frame);
    ASSERT_EQ(held.hold_readings.size(), 2 * c.holds.size());
    ASSERT_EQ(held.frames.size(), plain.frames.size());
    ASSERT_GT(plain.buffers.size(), 8u);

    // Each frame and each buffer is the plain run's, later by every hold
    // that came before it.
    const auto shift_at = [&](int64_t at) {
        int64_t shift = 0;
        for (size_t i = 0; i < held.hold_readings.size(); i += 2)
            if (held.hold_readings[i + 1] <= at)
                shift += held.hold_readings[i + 1] - held.hold_readings[i];
        return shift;
    };
    for (size_t i = 0; i < plain.frames.size(); ++i) {
        shown_frame expected = plain.frames[i];
        expected.at += shift_at(held.frames[i].at);
        ASSERT_EQ(held.frames[i], expected) << "frame " << i + 1;
    }
    ASSERT_GE(held.buffers.size(), plain.buffers.size() - 1);
    for (size_t i = 0; i + 1 < plain.buffers.size(); ++i) {
        played_buffer expected = plain.buffers[i];
        expected.at += shift_at(held.buffers[i].at);
        ASSERT_EQ(held.buffers[i].at, expected.at) << "buffer " << i;
        ASSERT_EQ(held.buffers[i].samples, expected.samples) << "buffer " << i;
    }

    int passes = 0;
    int64_t held_time = 0;
    for (const hold& h : c.holds) passes += h.passes;
    for (size_t i = 0; i < held.hold_readings.size(); i += 2)
        held_time += held.hold_readings[i + 1] - held.hold_readings[i];
    EXPECT_EQ(held.held_passes, passes);
    // Held, the last frame is shown at the display's pace, no faster: the
    // swap keeps it with vsync, a wait for input without.
    EXPECT_GE(held_time, int64_t(passes) * (frequency / 60));
    EXPECT_EQ(held.waits - plain.waits, c.vsync ? 0 : passes);
}

// The case's description, its letters and digits, as the test's name.
std::string pause_case_name(const ::testing::TestParamInfo<pause_case>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name.push_back(*p);
        else if (!name.empty() && name.back() != '_')
            name.push_back('_');
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(holds, pause_test, ::testing::ValuesIn(pause_cases), pause_case_name);

} // namespace
