// The whole run through the double: start-up and shut-down order, the three
// ways the loop ends with the frames each one still draws, the exit status,
// and what the loop does while the window is minimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/message_queue.h"
#include "shared/intro_state.h"
#include "shell/intro_window.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"

namespace {

using call_list = std::vector<std::string>;

// The window handle stays empty and both parameters default to 0, so a quit message built without
// arguments carries exit code 0.
os_message message(uint32_t id, uintptr_t wparam = 0, intptr_t lparam = 0) {
    return {os_window{}, id, wparam, lparam};
}

const os_message minimise = message(os_msg_activate, os_activate_minimised_flag);
const os_message restore = message(os_msg_activate, os_activate_active);
// A pointer move stands for a pass in which nothing happens: the loop only translates and
// dispatches it, so each one in a script adds exactly one pass.
const os_message idle = message(os_msg_mouse_move, 0, os_make_position(5, 5));

using main_loop_test = shell_test;

// The close message is the only one scripted, yet two frames are expected: one in the pass that
// dispatches the close, and one in the pass that takes the quit message following from it.
TEST_F(main_loop_test, starts_up_and_shuts_down_in_order) {
    display_settings.vsync = true;
    os_double.messages = {message(os_msg_close)};
    EXPECT_EQ(shell_run(), 0);
    // The log is cut down to these prefixes with its order kept, so calls outside the list may
    // come and go without breaking the test. The context entry is spelled out as far as "none" so
    // that only its release is matched, not its activation at start-up.
    const call_list got = calls_starting_with(
        {"register_class", "set_focus", "intro_", "swap_interval", "music_", "read_display_mode",
         "counter_frequency", "gl_make_current none", "unregister_class"});
    const call_list expected = {
        "register_class DorvexClass style=0x23 icon=102 cursor=101",
        "set_focus",
        "intro_setup",
        "swap_interval 1",
        "music_resume",
        "read_display_mode",
        "counter_frequency", // the timers'
        "counter_frequency", // the loop's
        "intro_draw_frame",
        "intro_draw_frame",
        "swap_interval 0",
        "music_stop",
        "intro_shutdown",
        "gl_make_current none",
        "unregister_class DorvexClass",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(main_loop_test, vsync_off_sets_no_interval_until_shut_down) {
    os_double.messages = {message(os_msg_close)};
    shell_run();
    // The one call left is the reset at shut-down. With vsync on, an earlier "swap_interval 1"
    // would stand before it.
    EXPECT_EQ(calls_starting_with({"swap_interval"}), call_list{"swap_interval 0"});
}

// The order matters because the timestamps must be the last thing taken before the loop: anything
// slow between them and the first pass would count as part of the first frame's time.
TEST_F(main_loop_test, clocks_and_timers_start_after_the_refresh_rate_is_read) {
    os_double.messages = {message(os_msg_quit)};
    shell_run();
    const int refresh = first_call("read_display_mode");
    const int frequency = first_call("counter_frequency");
    const int first_frame = first_call("intro_draw_frame");
    ASSERT_GE(refresh, 0);
    ASSERT_GT(frequency, refresh);
    // The loop's previous timestamp, intro_timer and page_hold_timer at
    // start-up; then the first pass's own reading and the flip timer's.
    int readings = 0;
    // Each comparison adds 0 or 1, so this counts the counter readings logged from the first
    // frequency query up to the first drawn frame.
    for (int i = frequency; i < first_frame; i++)
        readings += os_double_calls()[size_t(i)] == "read_counter";
    EXPECT_EQ(readings, 5);
}

// One script and what it must lead to: frames is the number of passes that both draw and swap,
// status is what shell_run returns.
struct ending_case {
    const char* name;
    std::vector<os_message> messages;
    int frames;
    int32_t status;
};

TEST_F(main_loop_test, ends_on_quit_click_escape_and_close_with_the_right_frames_and_status) {
    // Frames follow from one message a pass. Idle then quit gives 1 + 1 = 2, because the quit pass
    // still draws; idle then Escape gives 1, because Escape is checked before drawing. A minimised
    // pass draws nothing, but key state is still kept up, so an Escape held down there ends the
    // loop in the restoring pass, while one released in time leaves that pass and the quit pass to
    // draw, 2 in all.
    const ending_case cases[] = {
        {"quit draws one more frame", {idle, message(os_msg_quit, 0)}, 2, 0},
        {"quit passes its exit code on", {message(os_msg_quit, 3)}, 1, 3},
        {"a left click draws one more frame and ends normally",
         {idle, message(os_msg_left_down, os_button_left, os_make_position(10, 10))},
         2,
         0},
        {"a left click with other buttons held still ends normally",
         {message(os_msg_left_down, os_button_left | os_button_right | os_button_shift)},
         1,
         0},
        {"Escape ends before drawing and ends normally",
         {idle, message(os_msg_key_down, os_key_escape)},
         1,
         0},
        {"a close request ends through the quit message", {message(os_msg_close)}, 2, 0},
        {"a close request while minimised draws nothing", {minimise, message(os_msg_close)}, 0, 0},
        {"Escape is not seen while minimised",
         {minimise, message(os_msg_key_down, os_key_escape), idle, message(os_msg_close)},
         0,
         0},
        {"Escape held at restore ends at once",
         {minimise, message(os_msg_key_down, os_key_escape), restore},
         0,
         0},
        {"Escape released while minimised does not end",
         {minimise, message(os_msg_key_down, os_key_escape), message(os_msg_key_up, os_key_escape),
          restore, message(os_msg_quit)},
         2,
         0},
    };
    for (const ending_case& c : cases) {
        // The fixture sets up once for the whole test, so each case has to clear the call log, the
        // script and the intro's state itself, or the counts below would add up across cases.
        shell_test_reset();
        os_double.messages.assign(c.messages.begin(), c.messages.end());
        const int32_t status = shell_run();
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(count_calls("intro_draw_frame"), c.frames) << c.name;
        // Equal to the frames drawn: no frame is left unpresented and no pass swaps without having
        // drawn.
        EXPECT_EQ(count_calls("swap_buffers"), c.frames) << c.name;
        EXPECT_EQ(count_calls("dispatch 0x201"), 0) << c.name; // clicks are never dispatched
        // The double logs this when the loop goes on peeking after the script has run out, so a
        // count of 0 shows that the scripted messages themselves ended the run.
        EXPECT_EQ(count_calls("idle_peek_limit"), 0) << c.name;
        EXPECT_EQ(count_calls("intro_shutdown"), 1) << c.name;
        EXPECT_EQ(count_calls("unregister_class DorvexClass"), 1) << c.name;
    }
}

// M toggles the mute once a press (a held key's repeats and its release do
// not), and the intro goes on drawing meanwhile.
TEST_F(main_loop_test, m_mutes_and_unmutes_once_a_press_while_the_intro_goes_on) {
    // The was-down bit is what tells a repeat from a first press; the 1 beside it is the repeat
    // count. A first press carries the count alone.
    const intptr_t repeat = intptr_t(os_key_data_was_down | 1);
    os_double.messages = {message(os_msg_key_down, intro_key_mute, 1),
                          message(os_msg_key_down, intro_key_mute, repeat),
                          message(os_msg_key_up, intro_key_mute, intptr_t(0xC0000001)),
                          message(os_msg_key_down, 'N', 1),
                          message(os_msg_key_down, intro_key_mute, 1),
                          message(os_msg_key_up, intro_key_mute, intptr_t(0xC0000001)),
                          message(os_msg_key_down, intro_key_mute, 1),
                          message(os_msg_quit)};
    EXPECT_EQ(shell_run(), 0);
    // Three real presses among the eight messages, so on, off, on. The repeat, the two releases
    // and the N key must leave no call here.
    EXPECT_EQ(calls_starting_with({"music_set_muted"}),
              (call_list{"music_set_muted on", "music_set_muted off", "music_set_muted on"}));
    // One frame for each of the eight messages, the quit included: neither the mute key nor its
    // repeats cost a pass its drawing.
    EXPECT_EQ(count_calls("intro_draw_frame"), 8);
}

// P holds the intro once a press, like M: the held passes show the last
// frame again (nothing drawn anew) and the music is paused, until the next
// press lets both go on.
TEST_F(main_loop_test, p_pauses_and_goes_on_once_a_press) {
    display_settings.vsync = true;
    const intptr_t repeat = intptr_t(os_key_data_was_down | 1);
    const intptr_t release = intptr_t(0xC0000001);
    os_double.messages = {message(os_msg_key_down, intro_key_pause, 1),
                          message(os_msg_key_down, intro_key_pause, repeat),
                          message(os_msg_key_up, intro_key_pause, release),
                          idle,
                          message(os_msg_key_down, intro_key_pause, 1),
                          message(os_msg_key_up, intro_key_pause, release),
                          message(os_msg_quit)};
    EXPECT_EQ(shell_run(), 0);
    // The first music_resume belongs to start-up. The press, its repeat, its release and the idle
    // pass make four held frames; the second press already draws anew in its own pass, followed by
    // the release and the quit, which makes three.
    EXPECT_EQ(
        calls_starting_with({"intro_draw", "music_pause", "music_resume"}),
        (call_list{"music_resume", "music_pause", "intro_draw_paused_frame",
                   "intro_draw_paused_frame", "intro_draw_paused_frame", "intro_draw_paused_frame",
                   "music_resume", "intro_draw_frame", "intro_draw_frame", "intro_draw_frame"}));
    // Four held passes and three drawn ones.
    EXPECT_EQ(count_calls("swap_buffers"), 7) << "a held pass presents too";
    EXPECT_EQ(count_calls("wait_message 16"), 0) << "with vsync the swap keeps the pace";
}

// Held, the window answers as ever: Escape, a click and a close end it, M
// mutes; without vsync each held pass waits for input, a refresh at most.
TEST_F(main_loop_test, paused_it_still_ends_mutes_and_waits_without_vsync) {
    const os_message pause = message(os_msg_key_down, intro_key_pause, 1);
    // held_passes counts the passes that show the held frame. The pause and the idle message give
    // 2 in every case; Escape adds none, as it ends the loop before drawing; a click adds its own
    // pass, 3; a close adds its own and the quit's, 4; M adds one more before the close, 5.
    const struct {
        const char* name;
        bool vsync;
        os_message then;
        int held_passes;
        const char* muted;
    } cases[] = {
        {"Escape", true, message(os_msg_key_down, os_key_escape, 1), 2, nullptr},
        {"a click", true, message(os_msg_left_down, os_button_left), 3, nullptr},
        {"a close request", true, message(os_msg_close), 4, nullptr},
        {"M, then a close request", false, message(os_msg_key_down, intro_key_mute, 1), 5,
         "music_set_muted on"},
    };
    for (const auto& c : cases) {
        shell_test_reset();
        display_settings.vsync = c.vsync;
        os_double.messages = {pause, idle, c.then};
        // Muting does not end the loop, so this case needs a close request after it.
        if (c.muted) os_double.messages.push_back(message(os_msg_close));
        EXPECT_EQ(shell_run(), 0) << c.name;
        EXPECT_EQ(count_calls("intro_draw_frame"), 0) << c.name;
        EXPECT_EQ(count_calls("intro_draw_paused_frame"), c.held_passes) << c.name;
        EXPECT_EQ(count_calls("idle_peek_limit"), 0) << c.name;
        EXPECT_EQ(count_calls("intro_shutdown"), 1) << c.name;
        // The 16 is one refresh at 60 Hz in whole milliseconds, 1000 / 60 = 16.67 cut down.
        // Without vsync there is one such wait for each held pass; with vsync there must be none,
        // or the wait would come on top of the swap's.
        EXPECT_EQ(count_calls("wait_message 16"), c.vsync ? 0 : c.held_passes) << c.name;
        if (c.muted) {
            EXPECT_EQ(calls_starting_with({"music_set_muted"}), call_list{c.muted});
        }
    }
}

// Only two pairs are expected for three messages: the quit message ends the loop without being
// translated or dispatched.
TEST_F(main_loop_test, every_other_message_is_translated_and_dispatched) {
    os_double.messages = {idle, message(os_msg_key_up, 'A'), message(os_msg_quit)};
    shell_run();
    EXPECT_EQ(
        calls_starting_with({"translate", "dispatch"}),
        (call_list{"translate 0x200", "dispatch 0x200", "translate 0x101", "dispatch 0x101"}));
}

// The system's input posted faster than the loop takes it (a pass a
// message): pending moves merge, and a flood of typing never loses the
// Escape after it (the double's queue keeps SDL's and the page's rules).
TEST_F(main_loop_test, input_faster_than_the_loop_neither_delays_nor_loses_escape) {
    // most_frames bounds the passes spent before Escape is reached. The 600 moves merge into a
    // single message, so one frame is drawn and the Escape pass draws none. Key messages do not
    // merge, so there the bound is what the queue can hold: 200 presses post 600 messages, and
    // they must not cost 600 frames.
    const struct {
        const char* name;
        int moves, presses;
        int most_frames;
    } cases[] = {
        {"600 pointer moves", 600, 0, 1},
        {"200 key presses", 0, 200, core_queue_capacity},
        {"moves between 100 key presses", 600, 100, core_queue_capacity},
    };
    for (const auto& c : cases) {
        shell_test_reset();
        // Runs to the longer of the two counts. In the mixed case the first 100 rounds post a move
        // and a press each, and the remaining 500 post moves alone.
        for (int i = 0; i < std::max(c.moves, c.presses); i++) {
            // Posting goes through the queue's own rules for merging and overflow, which filling
            // os_double.messages directly, as the other tests do, would not exercise.
            if (i < c.moves) os_double_post(message(os_msg_mouse_move, 0, os_make_position(i, i)));
            if (i >= c.presses) continue;
            const uintptr_t k = os_key_letter_a + uintptr_t(i % 26);
            os_double_post(message(os_msg_key_down, k, 1));
            // Adding 0x20 turns a capital letter's code into the small letter's, the character
            // that typing the key without shift gives.
            os_double_post(message(os_msg_char, k + 0x20, 1));
            os_double_post(message(os_msg_key_up, k, intptr_t(0xC0000001)));
        }
        os_double_post(message(os_msg_key_down, os_key_escape, 1));
        EXPECT_EQ(shell_run(), 0) << c.name;
        EXPECT_EQ(count_calls("idle_peek_limit"), 0) << c.name << ": Escape was lost";
        EXPECT_LE(count_calls("intro_draw_frame"), c.most_frames) << c.name;
        EXPECT_EQ(count_calls("intro_shutdown"), 1) << c.name;
    }
}

TEST_F(main_loop_test, a_pause_is_measured_by_the_first_pass_after_it) {
    // Each pass is 1 ms of wall-clock time; three passes go by minimised.
    os_double.counter_per_peek = 1000;
    os_double.messages = {idle, minimise, idle, idle, restore, message(os_msg_quit)};
    std::vector<double> frame_times;
    // The observer runs inside the drawing of a frame, so only drawn passes are recorded: the idle
    // one, the restoring one and the quit.
    fake_frame_observer = [&] { frame_times.push_back(pacing.frame_time); };
    shell_run();
    ASSERT_EQ(frame_times.size(), 3u);
    EXPECT_DOUBLE_EQ(frame_times[0], 0.001);
    // The previous timestamp moves on only when a frame is presented. The minimising pass, two
    // idle ones and the restoring pass each add 1 ms, 4 ms together.
    EXPECT_DOUBLE_EQ(frame_times[1], 0.004); // spans the minimised passes
    EXPECT_DOUBLE_EQ(frame_times[2], 0.001);
}

TEST_F(main_loop_test, nothing_is_read_or_drawn_while_minimised) {
    os_double.messages = {minimise, idle, idle, message(os_msg_close)};
    shell_run();
    // Counting starts at the dispatch of the minimising message, since start-up takes counter
    // readings of its own before that.
    const int first_peek_pass = first_call("dispatch");
    int readings = 0;
    for (size_t i = size_t(first_peek_pass); i < os_double_calls().size(); i++)
        readings += os_double_calls()[i] == "read_counter";
    EXPECT_EQ(readings, 0);
}

// Minimising, unlike the pause key, does not stop the timers. The restoring pass is the eleventh,
// 11 s in and past the 8.5 s at which flipping starts, and the event fires before that pass draws,
// so its frame already sees the flag set.
TEST_F(main_loop_test, an_event_due_during_a_pause_fires_on_the_first_active_pass) {
    os_double.counter_per_peek = 1000000; // a second a pass
    os_double.messages = {minimise};
    for (int i = 0; i < 9; i++) os_double.messages.push_back(idle);
    os_double.messages.push_back(restore);
    os_double.messages.push_back(message(os_msg_quit));
    std::vector<bool> flipping;
    fake_frame_observer = [&] { flipping.push_back(cube_flip_enabled); };
    shell_run();
    EXPECT_EQ(flipping, (std::vector<bool>{true, true}));
}

TEST_F(main_loop_test, the_page_hold_ends_after_two_seconds_of_passes) {
    os_double.counter_per_peek = 500000; // half a second a pass
    for (int i = 0; i < 8; i++) os_double.messages.push_back(idle);
    os_double.messages.push_back(message(os_msg_quit));
    std::vector<bool> held;
    fake_frame_observer = [&] {
        // Recorded before the page is marked complete below, so the first entry is false. After
        // that there is one entry every half second.
        held.push_back(page_complete);
        if (held.size() == 1) {
            // As the typer does when it finishes a page.
            page_complete = true;
            // The hold counts from this start, and the release needs more than 2.0 s to have
            // passed, not exactly 2.0 s.
            interval_timer_start(&page_hold_timer);
        }
    };
    shell_run();
    // Completed at 0.5 s: still held at 2.5 s (exactly 2.0 s), released by 3.0 s.
    EXPECT_EQ(held, (std::vector<bool>{false, true, true, true, true, false, false, false, false}));
}

TEST_F(main_loop_test, an_unreadable_refresh_rate_counts_as_60_hz) {
    // Covers both ways of having no rate: a display mode that cannot be read, and one that reads
    // but reports 0.
    for (const bool readable : {false, true}) {
        shell_test_reset();
        os_double.display_mode_readable = readable;
        os_double.display_refresh_hz = 0;
        os_double.messages = {message(os_msg_quit)};
        std::vector<float> scales;
        fake_frame_observer = [&] { scales.push_back(frame_scale); };
        shell_run();
        EXPECT_EQ(display_settings.display_refresh, 60);
        ASSERT_EQ(scales.size(), 1u);
        // One peek of 1 ms since the start-up reading: 60 steps a second.
        EXPECT_FLOAT_EQ(scales[0], 0.06f);
    }
}

TEST_F(main_loop_test, full_screen_uses_the_full_screen_size) {
    display_settings.fullscreen = true;
    os_double.messages = {message(os_msg_quit)};
    shell_run();
    EXPECT_EQ(display_settings.width, 640);
    EXPECT_EQ(display_settings.height, 480);
    // Both searches landing on the same entry means that the first mode change asked for is this
    // one, with no other size or depth tried before it.
    EXPECT_EQ(first_call("change_display_mode 640x480x32"), first_call("change_display_mode"));
    EXPECT_GE(first_call("create_window class=DorvexClass title=Amiga Cracktro Remake "
                         "style=0x96000000 ex=0x40000 at 0,0 size 640x480"),
              0);
}

TEST_F(main_loop_test, leaving_from_the_launcher_ends_with_0) {
    exit_requested = true;
    EXPECT_EQ(shell_run(), 0);
    // Nothing runs after the launcher has given back its template.
    ASSERT_FALSE(os_double_calls().empty());
    // The log's last entry is the launcher's own clean-up, so no window, intro or music call can
    // have followed it.
    EXPECT_EQ(os_double_calls().back(), "global_free");
}

// Every way the window can fail to open ends the run with status 1, after the
// window's own message, and before anything of the intro has started.
TEST_F(main_loop_test, a_window_that_cannot_be_opened_ends_with_1_after_its_message) {
    struct failure {
        const char* message;
        std::function<void()> script;
    };
    // Each script makes one step of opening the window fail and leaves the others working, in the
    // order the steps are taken. The display mode is the only one that needs more: it is changed
    // only in full screen, and the question that follows a refused mode must be answered with No
    // to reach the closing message.
    const failure failures[] = {
        {"Failed To Register The Window Class.", [] { os_double.register_class_ok = false; }},
        {"Program Will Now Close.",
         [] {
             display_settings.fullscreen = true;
             os_double.display_change_answer = os_mode_change_bad_mode;
             os_double.box_answers = {os_answer_no};
         }},
        {"Window Creation Error.", [] { os_double.create_window_ok = false; }},
        {"Can't Create A GL Device Context.", [] { os_double.get_device_ok = false; }},
        {"Can't Find A Suitable PixelFormat.", [] { os_double.pixel_format_choice = 0; }},
        {"Can't Set The PixelFormat.", [] { os_double.set_pixel_format_ok = false; }},
        {"Can't Create A GL Rendering Context.", [] { os_double.create_context_ok = false; }},
        {"Can't Activate The GL Rendering Context.", [] { os_double.make_current_ok = false; }},
    };
    for (const failure& f : failures) {
        // Undoes the failure scripted by the case before; otherwise the earlier step would go on
        // failing and hide the later one.
        shell_test_reset();
        f.script();
        EXPECT_EQ(shell_run(), 1) << f.message;
        const call_list boxes = calls_starting_with({"message_box"});
        ASSERT_FALSE(boxes.empty()) << f.message;
        // The last box is the one compared, because a refused display mode shows a question before
        // its closing message.
        EXPECT_NE(boxes.back().find(std::string(" text=") + f.message), std::string::npos)
            << boxes.back();
        EXPECT_EQ(first_call("intro_setup"), -1) << f.message;
        // The prefix matches all the music calls, so neither starting nor stopping it may appear
        // in the log.
        EXPECT_EQ(first_call("music_"), -1) << f.message;
    }
}

TEST_F(main_loop_test, the_counter_missing_falls_back_to_the_tick) {
    // Set before the run because start-up decides which clock the timers and the loop read.
    os_double.counter_available = false;
    os_double.messages = {idle, message(os_msg_quit)};
    std::vector<double> frame_times;
    fake_frame_observer = [&] { frame_times.push_back(pacing.frame_time); };
    shell_run();
    // The tick moves on by 1 ms with each peek.
    EXPECT_EQ(frame_times, (std::vector<double>{0.001, 0.001}));
    // The timers share the loop's fallback: their source is marked as having no counter, so they
    // read the tick as well.
    EXPECT_FALSE(timer_source.counter_available);
}

} // namespace
