// The intro as the system's screensaver: the words the system starts it with,
// the settings box and the setting it keeps, a run over the desktop that any
// input ends (and a jolt of the mouse does not), and the preview drawn in the
// settings' window, which ends with that window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/intro_window.h"
#include "shell/screensaver.h"
#include "shell/shell.h"
#include "shell_fixture.h"

namespace {

using call_list = std::vector<std::string>;

TEST(screensaver_words, the_systems_arguments_choose_the_run) {
    const struct {
        std::vector<const char*> argv;
        screensaver_kind kind;
        // Compared in every row, so a request that is not a preview, a bad one included, must
        // leave the window at 0.
        uint64_t window;
    } cases[] = {
        {{"cracktro.scr", "/s"}, screensaver_show, 0},
        {{"cracktro.scr", "/S"}, screensaver_show, 0},
        {{"cracktro.scr", "-s"}, screensaver_show, 0},
        {{"cracktro.scr", "/p", "1234"}, screensaver_preview, 1234},
        {{"cracktro.scr", "/P:5678"}, screensaver_preview, 5678},
        {{"cracktro.scr", "/p", "0x1f0"}, screensaver_preview, 0x1f0},
        {{"cracktro.scr", "/c"}, screensaver_settings, 0},
        {{"cracktro.scr", "/c:4321"}, screensaver_settings, 0},
        {{"CRACKTRO.SCR"}, screensaver_settings, 0}, // the Settings button may give nothing
        {{"cracktro.exe"}, screensaver_none, 0},     // the intro as usual
        {{"cracktro.exe", "--start"}, screensaver_none, 0},
        {{"cracktro.exe", "--scale", "2"}, screensaver_none, 0},
        {{"cracktro.exe", "/x"}, screensaver_none, 0},
        {{"cracktro.exe", "/start"}, screensaver_none, 0},
        {{"cracktro.scr", "/p"}, screensaver_bad, 0},
        {{"cracktro.scr", "/p", "window"}, screensaver_bad, 0},
        {{"cracktro.scr", "/p", "0"}, screensaver_bad, 0},
        {{"cracktro.scr", "/p:-3"}, screensaver_bad, 0},
        {{"cracktro.scr", "/s", "extra"}, screensaver_bad, 0},
    };
    for (const auto& c : cases) {
        std::string line;
        // The rows have no names of their own, so the joined words tell which one failed.
        for (const char* a : c.argv) line += std::string(a) + " ";
        // The vector ends without the null pointer that main's argv has; the parser must go by the
        // count alone.
        const screensaver_request r = screensaver_parse(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(r.kind, c.kind) << line;
        EXPECT_EQ(r.window, c.window) << line;
    }
}

using screensaver_test = shell_test;

TEST_F(screensaver_test, the_settings_box_keeps_the_answer_and_says_what_it_is_now) {
    const struct {
        // False leaves the setting out of the store, and `before` is then not used. The first row
        // shows that an absent setting reads as silent, as a kept 0 does.
        bool kept;
        uint32_t before;
        int32_t answer;
        bool sound_after;
        // The box speaks of the sound as it was before the answer, so it may disagree with
        // `sound_after`: a kept 1 answered with No says that it plays and leaves it off.
        const char* says;
    } cases[] = {
        {false, 0, os_answer_yes, true, "(It is silent now.)"},
        {true, 1, os_answer_no, false, "(It plays now.)"},
        {true, 0, os_answer_yes, true, "(It is silent now.)"},
        {true, 1, os_answer_none, true, "(It plays now.)"}, // no box: nothing changes
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole test, not for each row; without this the log would still
        // hold the earlier rows' boxes and the count of one below would fail.
        shell_test_reset();
        if (c.kept) os_double.settings[screensaver_sound_setting] = c.before;
        os_double.box_answers = {c.answer};
        screensaver_ask_settings();
        const call_list boxes = calls_starting_with({"message_box"});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.says), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("flags=0x44"), std::string::npos) << "Yes and No: " << boxes[0];
        EXPECT_EQ(screensaver_sound_on(), c.sound_after) << c.says;
    }
}

TEST_F(screensaver_test, over_the_desktop_any_input_ends_it_and_a_jolt_does_not) {
    // The mouse rows measure from this point. One step more than intro_mouse_jolt on a single axis
    // ends the run; exactly intro_mouse_jolt on both axes does not, so the limit itself is still
    // allowed. A first move has nothing before it to be measured against and ends nothing.
    const intptr_t at_100 = os_make_position(100, 100);
    const struct {
        const char* name;
        std::vector<os_message> input;
        bool ends;
    } cases[] = {
        {"a key", {{os_window{}, os_msg_key_down, 'A', 1}}, true},
        {"Alt", {{os_window{}, os_msg_system_key_down, os_key_alt, 1}}, true},
        {"the right button", {{os_window{}, os_msg_right_down, os_button_right, at_100}}, true},
        {"a real move",
         {{os_window{}, os_msg_mouse_move, 0, at_100},
          {os_window{}, os_msg_mouse_move, 0, os_make_position(100, 100 + intro_mouse_jolt + 1)}},
         true},
        {"a jolt",
         {{os_window{}, os_msg_mouse_move, 0, at_100},
          {os_window{}, os_msg_mouse_move, 0,
           os_make_position(100 - intro_mouse_jolt, 100 + intro_mouse_jolt)}},
         false},
        {"the first move alone", {{os_window{}, os_msg_mouse_move, 0, at_100}}, false},
    };
    for (const auto& c : cases) {
        shell_test_reset();
        // A row whose input ends nothing would otherwise leave the loop running; it expects 99 and
        // no posted quit, where the others expect 0 and exactly one.
        os_double.idle_peek_limit = 50;
        for (const os_message& m : c.input) os_double.messages.push_back(m);
        shell_start_choice start;
        start.skip_launcher = true;
        start.screensaver = true;
        EXPECT_EQ(shell_run(start), c.ends ? 0 : 99) << c.name;
        EXPECT_EQ(count_calls("post_quit 0"), c.ends ? 1 : 0) << c.name;
        // Over the whole desktop from the first frame.
        EXPECT_EQ(calls_starting_with({"fill_screen"}), call_list{"fill_screen 1"}) << c.name;
    }
}

TEST_F(screensaver_test, the_preview_is_drawn_in_the_given_window_and_ends_with_it) {
    os_double.idle_peek_limit = 50;
    os_double.messages.push_back({os_window{}, os_msg_mouse_move, 0, os_make_position(1, 1)});
    // This key ends the run over the desktop, so it is the message that tells the preview apart; a
    // first mouse move alone ends neither.
    os_double.messages.push_back({os_window{}, os_msg_key_down, 'A', 1});
    // The settings' window closes: ours goes with it.
    os_double.messages.push_back({os_window{}, os_msg_destroy, 0, 0});
    shell_start_choice start;
    start.skip_launcher = true;
    start.in_host_window = true;
    start.host_window = 0x10203;
    EXPECT_EQ(shell_run(start), 0);
    // Four kinds of call are asked for and only the adoption may appear, which rules out a window
    // of the intro's own, the launcher's dialog and the full screen in one comparison.
    EXPECT_EQ(calls_starting_with({"adopt_window", "create_window", "dialog_box", "fill_screen"}),
              call_list{"adopt_window class=DorvexClass 0x10203"});
    // Neither the move nor the key ended it; the window's going did.
    EXPECT_EQ(count_calls("post_quit 0"), 1);
    // Both numbers are places in the double's log, so the greater one is the later call.
    const int quit = first_call("post_quit 0");
    const int destroy = first_call("dispatch 0x2");
    EXPECT_GT(quit, destroy);
}

} // namespace
