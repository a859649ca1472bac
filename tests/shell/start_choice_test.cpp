// The intro started from the command line, the launcher skipped: the order of
// calls with each choice (no dialog, no dialog tune; the window or the full
// screen; the swap interval), the full-screen question where the mode is
// missing, and the launcher kept when nothing is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"

namespace {

using call_list = std::vector<std::string>;

const std::string windowed_at = " style=0x96800000 ex=0x40100 at 600,252 size 720x576 parent=0x0";
const std::string full_at = " style=0x96000000 ex=0x40000 at 0,0 size 640x480 parent=0x0";
const std::string create_call = "create_window class=DorvexClass title=Amiga Cracktro Remake";
const std::string refusal_box = "message_box owner=0x0 caption=Amiga Retro Remake flags=0x34 "
                                "text=The Requested Fullscreen Mode Is Not Supported By\nYour "
                                "Video Card. Use Windowed Mode Instead?";

// What decides the run: the GL driver readied for later, the launcher's
// steps, the display mode, the window, the message boxes, the swap interval
// and the music, in order.
call_list deciding_calls() {
    return calls_starting_with({"gl_prepare", "global_alloc", "dialog_box", "change_display_mode",
                                "create_window", "message_box", "intro_setup", "swap_interval",
                                "music_"});
}

using start_choice_test = shell_test;

TEST_F(start_choice_test, each_choice_opens_the_intro_without_the_launcher_in_order) {
    const struct {
        const char* name;
        shell_start_choice choice;
        call_list expected;
    } cases[] = {
        {"--start: a window with vsync",
         {.skip_launcher = true, .fullscreen = false, .vsync = true},
         {create_call + windowed_at, "intro_setup", "swap_interval 1", "music_resume",
          "swap_interval 0", "music_stop"}},
        {"--no-vsync: a window, no interval set until shut-down",
         {.skip_launcher = true, .fullscreen = false, .vsync = false},
         {create_call + windowed_at, "intro_setup", "music_resume", "swap_interval 0",
          "music_stop"}},
        {"--fullscreen: 640 x 480 at 60 Hz with vsync",
         {.skip_launcher = true, .fullscreen = true, .vsync = true},
         {"change_display_mode 640x480x32@60 fields=0x5c0000 flags=0x4", create_call + full_at,
          "intro_setup", "swap_interval 1", "music_resume", "swap_interval 0", "music_stop",
          "change_display_mode none flags=0x0"}},
        {"--fullscreen --no-vsync: 640 x 480 at any rate",
         {.skip_launcher = true, .fullscreen = true, .vsync = false},
         {"change_display_mode 640x480x32@0 fields=0x1c0000 flags=0x4", create_call + full_at,
          "intro_setup", "music_resume", "swap_interval 0", "music_stop",
          "change_display_mode none flags=0x0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell_test_reset();
        os_double.dialog_box_ok = true; // a launcher that would open, were it asked for
        os_double.messages = {{os_window{}, os_msg_key_down, os_key_escape, 0}};
        EXPECT_EQ(shell_run(c.choice), 0);
        EXPECT_EQ(deciding_calls(), c.expected);
        EXPECT_EQ(display_settings.fullscreen, c.choice.fullscreen);
        EXPECT_EQ(display_settings.vsync, c.choice.vsync);
        EXPECT_EQ(display_settings.width, c.choice.fullscreen ? 640 : 720);
        EXPECT_EQ(display_settings.height, c.choice.fullscreen ? 480 : 576);
        EXPECT_EQ(count_calls("intro_shutdown"), 1);
    }
}

TEST_F(start_choice_test, full_screen_without_the_mode_asks_as_the_launcher_would) {
    const struct {
        const char* name;
        int32_t answer;
        int32_t status;
        call_list expected;
    } cases[] = {
        {"Yes: the intro in a 640 x 480 window",
         os_answer_yes,
         0,
         {"change_display_mode 640x480x32@60 fields=0x5c0000 flags=0x4", refusal_box,
          create_call + " style=0x96800000 ex=0x40100 at 640,300 size 640x480 parent=0x0",
          "intro_setup", "swap_interval 1", "music_resume", "swap_interval 0", "music_stop"}},
        {"No: the program closes with status 1",
         os_answer_no,
         1,
         {"change_display_mode 640x480x32@60 fields=0x5c0000 flags=0x4", refusal_box,
          "message_box owner=0x0 caption=ERROR flags=0x10 text=Program Will Now Close."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell_test_reset();
        os_double.display_change_answer = os_mode_change_bad_mode;
        os_double.box_answers = {c.answer};
        os_double.messages = {{os_window{}, os_msg_key_down, os_key_escape, 0}};
        EXPECT_EQ(shell_run({.skip_launcher = true, .fullscreen = true, .vsync = true}), c.status);
        EXPECT_EQ(deciding_calls(), c.expected);
        // Yes goes on in a window; No changed nothing before closing.
        EXPECT_EQ(display_settings.fullscreen, c.answer != os_answer_yes);
    }
}

// With nothing asked the launcher decides, whatever else the choice holds,
// and its tune plays and stops before the intro's set-up. The GL driver may
// load while it waits for its user (without the launcher the window comes at
// once, with nothing to wait for).
TEST_F(start_choice_test, without_skipping_the_launcher_decides) {
    os_double.dialog_box_ok = true;
    os_double.dialog_messages = {{os_window{}, os_double_click, uintptr_t(launcher_id_retro), 0}};
    os_double.messages = {{os_window{}, os_msg_key_down, os_key_escape, 0}};
    EXPECT_EQ(shell_run({.skip_launcher = false, .fullscreen = true, .vsync = false}), 0);
    const call_list got = deciding_calls();
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[0], "gl_prepare");
    EXPECT_EQ(got[1].rfind("global_alloc", 0), 0u);
    EXPECT_EQ(got[2].rfind("dialog_box", 0), 0u);
    const call_list rest(got.begin() + 3, got.end());
    EXPECT_EQ(rest, (call_list{"music_start", "music_resume", "music_stop",
                               create_call + windowed_at, "intro_setup", "swap_interval 1",
                               "music_resume", "swap_interval 0", "music_stop"}));
    EXPECT_FALSE(display_settings.fullscreen);
    EXPECT_TRUE(display_settings.vsync);
}

} // namespace
