// The launcher through the double: its template byte for byte, the order of
// its initialisation with the dialog tune, each command and the close
// request with music_stop before the end, and what each way out does to the
// rest of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "music/tunes.h"
#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"

namespace {

using call_list = std::vector<std::string>;

// A click is the double's own message: it changes a check box's mark as a user would, whereas
// command() below delivers the bare message and leaves the mark alone.
os_message click(int32_t id) {
    return {os_window{}, os_double_click, uintptr_t(id), 0};
}

// The low word of wparam carries the control's id and the high word a notification code, so a
// plain id can be passed as it is.
os_message command(uintptr_t wparam) {
    return {os_window{}, os_msg_command, wparam, 0};
}

const os_message close_request = {os_window{}, os_msg_close, 0, 0};
// What Escape sends.
const os_message cancel = command(uintptr_t(os_id_cancel));

// These tests need a dialog that can be made unless they say otherwise. The loops that call
// shell_test_reset set dialog_box_ok again right after it.
class launcher_test : public shell_test {
  protected:
    void SetUp() override {
        shell_test::SetUp();
        os_double.dialog_box_ok = true;
    }
};

TEST_F(launcher_test, template_is_the_block_byte_for_byte) {
    os_double.dialog_messages = {click(launcher_id_die)};
    ASSERT_TRUE(run_launcher_dialog());

    // The fixed part takes 22 bytes: 4 for the style, 4 for the extended style, 2 for the control
    // count, 8 for position and size, 4 for menu and class. The title follows as UTF-16. The rest
    // of the 512 bytes must stay zero, which also ends the title.
    std::vector<uint8_t> expected(512, 0);
    const uint8_t head[] = {
        0x80, 0x08, 0xCA, 0x80, // style 0x80CA0880
        0,    0,    0,    0,    // extended style
        0,    0,                // no controls
        0,    0,    0,    0,    // x, y
        180,  0,    60,   0,    // 180 x 60 dialog units
        0,    0,    0,    0,    // no menu, the dialog class
    };
    std::copy(std::begin(head), std::end(head), expected.begin());
    const std::string title = "Amiga Cracktro Remake";
    // Low byte first, the high byte staying 0 for these characters: the first lands at offset 22,
    // the second at 24 and the last of the 21 at 62.
    for (size_t i = 0; i < title.size(); i++) expected[22 + 2 * i] = uint8_t(title[i]);
    EXPECT_EQ(os_double_last_dialog_template(), expected);

    // Obtained zeroed, filled, and gone once the dialog has ended.
    EXPECT_EQ(calls_starting_with({"global_", "ansi_to_utf16", "dialog_box", "dialog_closed"}),
              (call_list{"global_alloc flags=0x40 size=512", "global_lock",
                         "ansi_to_utf16 text=Amiga Cracktro Remake length=-1 capacity=128",
                         "dialog_box instance=0x400000 owner=0x0 param=0x0", "dialog_closed",
                         "global_unlock", "global_free"}));
    EXPECT_EQ(os_double_global_blocks_held(), 0);
}

// Failing to get memory ends the run before the dialog is tried, unlike a dialog that cannot be
// made, after which the run goes on to the intro.
TEST_F(launcher_test, no_memory_for_the_template_ends_the_run_with_status_1_and_no_message) {
    os_double.global_alloc_ok = false;
    EXPECT_EQ(shell_run(), 1);
    EXPECT_EQ(calls_starting_with({"dialog_box", "message_box", "register_class", "music_"}),
              call_list{});
}

// The tab order is built by moving controls. Made as 502, 503, 500, 501, they become 502, 500,
// 501, 503 when FullScreen is placed after 501, then 500, 501, 503, 502 when VSync is placed after
// FullScreen. The default button is set by id, 0x1f4 being 500, and VSync starts ticked.
TEST_F(launcher_test, initialisation_makes_the_controls_in_order_then_starts_the_tune) {
    os_double.dialog_messages = {click(launcher_id_retro)};
    run_launcher_dialog();
    const call_list expected = {
        "create_control class=BUTTON text=VSync style=0x50010003 ex=0x0 at 176,50 size 60x15 "
        "parent=0x1000 id=502",
        "create_control class=BUTTON text=FullScreen style=0x50010003 ex=0x0 at 176,20 size "
        "90x15 parent=0x1000 id=503",
        "create_control class=BUTTON text=Retro! style=0x50010000 ex=0x0 at 110,80 size 80x30 "
        "parent=0x1000 id=500",
        "create_control class=BUTTON text=or Die! style=0x50010000 ex=0x0 at 238,80 size 80x30 "
        "parent=0x1000 id=501",
        // Tab's order: Retro!, or Die!, FullScreen, VSync; Retro! the default.
        "place_control id=503 after=501",
        "place_control id=502 after=503",
        "send_control id=0 message=0x401 wparam=0x1f4 lparam=0x0",
        "send_control id=502 message=0xf1 wparam=0x1 lparam=0x0",
        "send_control id=503 message=0xf1 wparam=0x0 lparam=0x0",
        "create_control class=STATIC text= style=0x50001a0e ex=0x0 at 10,5 size 75x110 "
        "parent=0x1000 id=505",
        "load_image instance=0x400000 id=103 type=0 size 0x0 flags=0x2000",
        "send_control id=505 message=0x172 wparam=0x0 lparam=0xb17",
        "music_start",
        "music_resume",
        // The procedure asks for the focus on the first tab stop.
        "dialog_focus first_tab_stop",
        "dialog_shown",
    };
    // The result keeps the order of the calls, not that of the prefixes, so the way the different
    // kinds of call alternate is tested too.
    EXPECT_EQ(calls_starting_with({"create_control", "place_control", "send_control", "load_image",
                                   "music_start", "music_resume", "dialog_focus", "dialog_shown"}),
              expected);
    EXPECT_EQ(fake_music_image, dialog_tune_image);
    EXPECT_EQ(fake_music_length, 601u);
    EXPECT_EQ(os_double_control_image(launcher_id_picture), os_image(0xB17));
    // The picture goes once its control has.
    EXPECT_GT(first_call("delete_image 0xb17"), first_call("dialog_closed"));
}

// The messages are played to the dialog in turn, and the three flags are the values expected at
// the end, not changes.
struct way_out {
    const char* name;
    bool exit_requested;
    bool fullscreen;
    bool vsync;
    std::vector<os_message> messages;
};

// A run starts with VSync on and FullScreen off, and a tick flips its flag, so two ticks cancel
// out. The low word of wparam alone names the control: 0x12340000 joined to the FullScreen id
// still toggles it. Escape, Return's command and the ids 499, 504 and 505 change nothing. A box
// ticked before a close request keeps its effect.
TEST_F(launcher_test, each_way_out_leaves_its_choice_and_stops_the_tune_before_the_end) {
    // One case to a line or two reads as a table.
    // clang-format off
    const way_out cases[] = {
        {"Retro!", false, false, true, {click(launcher_id_retro)}},
        {"or Die!", true, false, true, {click(launcher_id_die)}},
        {"close request", true, false, true, {close_request}},
        {"FullScreen ticked", false, true, true,
         {click(launcher_id_fullscreen), click(launcher_id_retro)}},
        {"VSync unticked", false, false, false,
         {click(launcher_id_vsync), click(launcher_id_retro)}},
        {"both ticked twice", false, false, true,
         {click(launcher_id_vsync), click(launcher_id_fullscreen), click(launcher_id_vsync),
          click(launcher_id_fullscreen), click(launcher_id_retro)}},
        {"Escape, then Retro!", false, false, true, {cancel, click(launcher_id_retro)}},
        {"Return's default command, then Retro!", false, false, true,
         {command(uintptr_t(os_id_ok)), click(launcher_id_retro)}},
        {"a notification in the high word", true, true, true,
         {command(uintptr_t(launcher_id_fullscreen) | 0x12340000u), click(launcher_id_die)}},
        {"ids next to the table's", true, false, true,
         {command(499), command(504), command(505), close_request}},
        {"FullScreen, then closed", true, true, true,
         {click(launcher_id_fullscreen), close_request}},
    };
    // clang-format on
    for (const way_out& c : cases) {
        shell_test_reset();
        os_double.dialog_box_ok = true;
        os_double.dialog_messages = {c.messages.begin(), c.messages.end()};
        EXPECT_TRUE(run_launcher_dialog()) << c.name;
        EXPECT_EQ(exit_requested, c.exit_requested) << c.name;
        EXPECT_EQ(display_settings.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(display_settings.vsync, c.vsync) << c.name;
        // The boxes' own marks agree with the flags, unless a bare command
        // (not a click) toggled a flag behind its box's back.
        const bool marks_follow =
            std::none_of(c.messages.begin(), c.messages.end(), [](const os_message& m) {
                // Clicks carry os_double_click instead of os_msg_command, so they do not count
                // here and their marks are still compared.
                return m.id == os_msg_command &&
                       (os_command_id(m.wparam) == launcher_id_vsync ||
                        os_command_id(m.wparam) == launcher_id_fullscreen);
            });
        if (marks_follow) {
            EXPECT_EQ(os_double_check_state(launcher_id_fullscreen), uintptr_t(c.fullscreen))
                << c.name;
            EXPECT_EQ(os_double_check_state(launcher_id_vsync), uintptr_t(c.vsync)) << c.name;
        }
        // The tune has to stop before the dialog is told to end, and it is stopped once however
        // many messages came first.
        EXPECT_EQ(calls_starting_with({"music_stop", "end_dialog", "dialog_closed"}),
                  (call_list{"music_stop", "end_dialog result=0", "dialog_closed"}))
            << c.name;
        // A leftover message would mean that one which should be ignored had closed the dialog.
        EXPECT_TRUE(os_double.dialog_messages.empty()) << c.name << ": ended early";
    }
}

// dialog_ran_dry is what the double logs when its script is used up with the dialog still open.
// The tune is not stopped either, since nothing ended the dialog.
TEST_F(launcher_test, escape_does_nothing) {
    os_double.dialog_messages = {cancel, cancel};
    run_launcher_dialog();
    // The dialog is still open when the script runs out.
    EXPECT_EQ(calls_starting_with({"music_stop", "end_dialog", "dialog_ran_dry"}),
              call_list{"dialog_ran_dry"});
    EXPECT_FALSE(exit_requested);
    EXPECT_TRUE(display_settings.vsync);
    EXPECT_FALSE(display_settings.fullscreen);
}

// Initialisation answers true, so that the dialog gives the focus to the first
// tab stop; every other message is left to the default handling.
TEST_F(launcher_test, every_message_is_left_to_the_default_handling) {
    os_double.dialog_messages = {};
    run_launcher_dialog();
    // The handle the double gives the dialog, seen as parent=0x1000 in the calls that make the
    // controls.
    const os_window dialog = os_window(0x1000);
    // The VSync command flips a setting and still answers 0, so the result does not tell whether
    // the launcher acted on a message.
    const struct {
        os_message message;
        intptr_t result;
    } cases[] = {
        {os_message{dialog, os_msg_init_dialog, 0, 0}, 1},
        {command(uintptr_t(launcher_id_vsync)), 0},
        {command(uintptr_t(os_id_cancel)), 0},
        {os_message{dialog, os_msg_timer, 1, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            launcher_dialog_procedure(dialog, c.message.id, c.message.wparam, c.message.lparam),
            c.result)
            << c.message.id;
}

// Leaving from the launcher is a normal end, hence status 0 against the 1 of a missing template.
// shell_run must stop before the window class is registered.
TEST_F(launcher_test, or_die_and_closing_end_the_run_with_status_0_and_no_intro_window) {
    for (const os_message& way : {click(launcher_id_die), close_request}) {
        shell_test_reset();
        os_double.dialog_box_ok = true;
        os_double.dialog_messages = {way};
        EXPECT_EQ(shell_run(), 0);
        EXPECT_EQ(calls_starting_with({"register_class", "create_window", "intro_setup"}),
                  call_list{});
    }
}

// dialog_messages feeds the launcher and messages feeds the intro's loop after it, where the close
// request lets shell_run return. The swap interval set for vsync is put back to 0 on the way out.
TEST_F(launcher_test, retro_opens_the_intro_in_a_720_by_576_window_with_vsync) {
    os_double.dialog_messages = {click(launcher_id_retro)};
    os_double.messages = {{os_window{}, os_msg_close, 0, 0}};
    EXPECT_EQ(shell_run(), 0);
    EXPECT_EQ(calls_starting_with({"create_window"}),
              call_list{"create_window class=DorvexClass title=Amiga Cracktro Remake "
                        "style=0x96800000 ex=0x40100 at 600,252 size 720x576 parent=0x0"});
    EXPECT_EQ(calls_starting_with({"swap_interval"}),
              (call_list{"swap_interval 1", "swap_interval 0"}));
    // The dialog tune is stopped before the intro starts anything.
    EXPECT_LT(first_call("music_stop"), first_call("register_class"));
}

TEST_F(launcher_test, retro_with_fullscreen_asks_for_the_640_by_480_mode) {
    os_double.dialog_messages = {click(launcher_id_fullscreen), click(launcher_id_retro)};
    os_double.messages = {{os_window{}, os_msg_close, 0, 0}};
    EXPECT_EQ(shell_run(), 0);
    const os_display_mode& mode = os_double_last_mode();
    EXPECT_EQ(mode.width, 640u);
    EXPECT_EQ(mode.height, 480u);
    EXPECT_EQ(mode.refresh_hz, 60u); // vsync was left on
    EXPECT_EQ(calls_starting_with({"create_window"}),
              call_list{"create_window class=DorvexClass title=Amiga Cracktro Remake "
                        "style=0x96000000 ex=0x40000 at 0,0 size 640x480 parent=0x0"});
}

// The refusal comes after the launcher has closed, when the size is already chosen: the window
// keeps 640 by 480 instead of the 720 by 576 of a plain Retro!, and is centred at 640,300.
TEST_F(launcher_test, a_refused_fullscreen_mode_and_yes_give_a_640_by_480_window) {
    os_double.dialog_messages = {click(launcher_id_fullscreen), click(launcher_id_retro)};
    os_double.display_change_answer = os_mode_change_bad_mode;
    os_double.box_answers = {os_answer_yes};
    os_double.messages = {{os_window{}, os_msg_close, 0, 0}};
    EXPECT_EQ(shell_run(), 0);
    EXPECT_EQ(calls_starting_with({"create_window"}),
              call_list{"create_window class=DorvexClass title=Amiga Cracktro Remake "
                        "style=0x96800000 ex=0x40100 at 640,300 size 640x480 parent=0x0"});
}

// The dialog's initialisation does not run, so VSync stays false, where a dialog left with its
// boxes untouched gives true. Nothing has asked for an exit either, so the run goes on to the
// intro.
TEST_F(launcher_test, a_dialog_that_cannot_be_made_goes_on_as_retro_with_nothing_chosen) {
    os_double.dialog_box_ok = false;
    os_double.messages = {{os_window{}, os_msg_close, 0, 0}};
    EXPECT_EQ(shell_run(), 0);
    EXPECT_FALSE(display_settings.vsync);
    EXPECT_FALSE(display_settings.fullscreen);
    EXPECT_EQ(calls_starting_with({"create_window"}),
              call_list{"create_window class=DorvexClass title=Amiga Cracktro Remake "
                        "style=0x96800000 ex=0x40100 at 600,252 size 720x576 parent=0x0"});
    // No tune was started, so none is stopped before the intro's own.
    EXPECT_LT(first_call("register_class"), first_call("music_"));
    // The template's memory is given back on this path too.
    EXPECT_EQ(os_double_global_blocks_held(), 0);
}

// The picture fails in both runs and the controls in the first. No delete_image may appear, as no
// image was loaded, and both the tune and the close request must work without any control.
TEST_F(launcher_test, without_its_controls_or_picture_the_dialog_still_opens_and_plays) {
    for (const bool controls : {false, true}) {
        shell_test_reset();
        os_double.dialog_box_ok = true;
        os_double.create_control_ok = controls;
        os_double.load_image_ok = false;
        os_double.dialog_messages = {close_request};
        run_launcher_dialog();
        EXPECT_EQ(calls_starting_with({"music_", "dialog_shown", "delete_image"}),
                  (call_list{"music_start", "music_resume", "dialog_shown", "music_stop"}))
            << controls;
        EXPECT_TRUE(exit_requested);
    }
}

} // namespace
