// Opening and closing the intro window through the scripted double: the order
// of the steps, every failure with its message, the full-screen refusal, the
// centring, and the window procedure's table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/present.h"
#include "shell/intro_window.h"
#include "shell_fixture.h"
#include "timeline/display_settings.h"

namespace {

using call_list = std::vector<std::string>;

const std::string window_style = "style=0x96800000"; // popup, border, visible, clip both
// Differs from window_style by one bit, 0x00800000, the border: a window that covers the whole
// screen has none.
const std::string fullscreen_style = "style=0x96000000";
const std::string window_ex = "ex=0x40100";
const std::string fullscreen_ex = "ex=0x40000";

// Expected in the same form windowed and full screen, since the class is registered before the
// display mode is changed.
const std::string register_call = "register_class DorvexClass style=0x23 icon=102 cursor=101";

// Builds the line the double logs for a new window, so that a test states just what varies. Class,
// title and parent are fixed here. Coordinates are signed: a window larger than the screen logs as
// "at -40,-48".
std::string create_call(const std::string& style, const std::string& ex, int x, int y, int w,
                        int h) {
    return "create_window class=DorvexClass title=Amiga Cracktro Remake " + style + " " + ex +
           " at " + std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(w) +
           "x" + std::to_string(h) + " parent=0x0";
}

// The owner is fixed at 0x0: even the messages shown while closing, when a window may still exist,
// are expected to name none.
std::string box(const std::string& caption, const std::string& flags, const std::string& text) {
    return "message_box owner=0x0 caption=" + caption + " flags=" + flags + " text=" + text;
}

using intro_window_test = shell_test;

// Compares the whole call log, so a step that is added, dropped or moved fails here. On the
// double's 1920 by 1080 screen the corner is (1920 - 720) / 2 = 600 and (1080 - 576) / 2 = 252.
// The pixel format has to be set before the context is created, and the window is shown once the
// context is current.
TEST_F(intro_window_test, opens_a_centred_window_in_order) {
    ASSERT_TRUE(open_intro_window(720, 576, 32, false));
    const call_list expected = {
        "screen_width",
        "screen_height",
        "module_instance",
        register_call,
        "show_cursor 0",
        create_call(window_style, window_ex, 600, 252, 720, 576),
        "get_device",
        "choose_pixel_format",
        "set_pixel_format 1",
        "gl_create_context",
        "gl_make_current context",
        "show_window 5",
        "set_foreground",
        "set_focus",
    };
    EXPECT_EQ(os_double_calls(), expected);
    EXPECT_EQ(projection_width, 720);
    EXPECT_EQ(projection_height, 576);
    // show_cursor 0 takes the count from 0 to -1. Closing from full screen has to add the 1 back.
    EXPECT_EQ(os_double_cursor_count(), -1);
}

// The whole 40-byte descriptor is compared, so a field that is not named here must be zero, not
// left unset.
TEST_F(intro_window_test, asks_for_a_double_buffered_rgba_format_with_a_16_bit_depth) {
    ASSERT_TRUE(open_intro_window(720, 576, 32, false));
    // Indexes are byte offsets and the wider fields are little-endian, so writing the low byte is
    // enough: 40 at offset 0 makes the 16-bit size 0x0028. The flags at offset 4 are 0x20 for
    // OpenGL, 0x04 for a window and 0x01 for the double buffer, 0x25 together.
    uint8_t expected[40] = {};
    expected[0] = 40;   // size
    expected[2] = 1;    // version
    expected[4] = 0x25; // draw to a window, OpenGL, double buffer
    expected[8] = 0;    // RGBA
    expected[9] = 32;   // colour bits
    expected[23] = 16;  // depth bits
    uint8_t actual[40];
    std::memcpy(actual, &os_double_last_pixel_format(), 40);
    EXPECT_EQ(0, std::memcmp(actual, expected, 40));
}

struct mode_case {
    bool vsync;
    std::string change;
};

// Vsync is what puts a refresh rate in the request: the rate becomes 60 and the fields mask gains
// 0x400000 to announce it, 0x1c0000 turning into 0x5c0000. Without vsync the rate is 0 and its bit
// is clear. The mode must change before the window that covers the screen is created.
TEST_F(intro_window_test, full_screen_asks_for_a_temporary_mode_and_covers_the_screen) {
    for (const mode_case& c :
         {mode_case{false, "change_display_mode 640x480x32@0 fields=0x1c0000 flags=0x4"},
          mode_case{true, "change_display_mode 640x480x32@60 fields=0x5c0000 flags=0x4"}}) {
        // Two openings share this test, so the log of the first is cleared; otherwise the second
        // comparison would see both.
        shell_test_reset();
        display_settings.fullscreen = true;
        display_settings.vsync = c.vsync;
        ASSERT_TRUE(open_intro_window(640, 480, 32, true));
        const call_list got = calls_starting_with(
            {"register_class", "change_display_mode", "show_cursor", "create_window"});
        const call_list expected = {register_call, c.change, "show_cursor 0",
                                    create_call(fullscreen_style, fullscreen_ex, 0, 0, 640, 480)};
        EXPECT_EQ(got, expected) << "vsync " << c.vsync;
        EXPECT_EQ(os_double_last_mode().size, sizeof(os_display_mode));
    }
}

// The mode goes back first, then the cursor, and after that the window's parts are released in the
// reverse of the order they were made. Asking for no mode is how the platform is told to return to
// its stored one.
TEST_F(intro_window_test, full_screen_close_returns_to_the_stored_mode_and_shows_the_cursor) {
    display_settings.fullscreen = true;
    ASSERT_TRUE(open_intro_window(640, 480, 32, true));
    // Marks where the opening ended, so that the slice below holds the closing calls alone.
    const size_t opened = os_double_calls().size();
    close_intro_window();
    const call_list closing(os_double_calls().begin() + long(opened), os_double_calls().end());
    const call_list expected = {"change_display_mode none flags=0x0",
                                "show_cursor 1",
                                "gl_make_current none",
                                "gl_delete_context",
                                "release_device",
                                "destroy_window",
                                "unregister_class DorvexClass"};
    EXPECT_EQ(closing, expected);
    EXPECT_EQ(os_double_cursor_count(), 0);
}

const std::string refusal_text = "The Requested Fullscreen Mode Is Not Supported By\nYour Video "
                                 "Card. Use Windowed Mode Instead?";

// After a yes the opening carries on along the windowed path, with the border back. The size stays
// the 640 by 480 that was asked for, so the corner is (1920 - 640) / 2 = 640 and (1080 - 480) / 2
// = 300. The question comes before the cursor is hidden.
TEST_F(intro_window_test, refused_mode_answered_yes_runs_in_a_centred_window) {
    display_settings.fullscreen = true;
    os_double.display_change_answer = os_mode_change_bad_mode;
    os_double.box_answers = {os_answer_yes};
    ASSERT_TRUE(open_intro_window(640, 480, 32, true));
    EXPECT_FALSE(display_settings.fullscreen);
    const call_list got = calls_starting_with({"message_box", "show_cursor", "create_window"});
    const call_list expected = {box("Amiga Retro Remake", "0x34", refusal_text), "show_cursor 0",
                                create_call(window_style, window_ex, 640, 300, 640, 480)};
    EXPECT_EQ(got, expected);

    // The display mode was never changed, so it is not touched on the way out,
    // and the cursor stays hidden.
    close_intro_window();
    EXPECT_EQ(count_calls("change_display_mode none flags=0x0"), 0);
    EXPECT_EQ(count_calls("show_cursor 1"), 0);
}

// No, no answer at all and an OK are treated alike: it takes a yes to go on. The log is compared
// to its end, so after the second message no window is created and no release call is made.
TEST_F(intro_window_test, refused_mode_answered_otherwise_closes_the_program) {
    for (const int32_t answer : {os_answer_no, os_answer_none, os_answer_ok}) {
        shell_test_reset();
        display_settings.fullscreen = true;
        os_double.display_change_answer = os_mode_change_failed;
        os_double.box_answers = {answer};
        EXPECT_FALSE(open_intro_window(640, 480, 32, true));
        const call_list expected = {
            "screen_width",
            "screen_height",
            "module_instance",
            register_call,
            "change_display_mode 640x480x32@0 fields=0x1c0000 flags=0x4",
            box("Amiga Retro Remake", "0x34", refusal_text),
            box("ERROR", "0x10", "Program Will Now Close."),
        };
        EXPECT_EQ(os_double_calls(), expected) << "answer " << answer;
        // Unlike a yes, these answers leave the setting as it was.
        EXPECT_TRUE(display_settings.fullscreen);
    }
}

// No window, device or context has been made at this point, so the log ends with the message and
// holds no unregister_class either.
TEST_F(intro_window_test, failed_registration_shows_its_message_and_releases_nothing) {
    os_double.register_class_ok = false;
    EXPECT_FALSE(open_intro_window(720, 576, 32, false));
    const call_list expected = {
        "screen_width",
        "screen_height",
        "module_instance",
        register_call,
        box("ERROR", "0x30", "Failed To Register The Window Class."),
    };
    EXPECT_EQ(os_double_calls(), expected);
}

// One step of the opening made to fail. The script has to run after shell_test_reset, which puts
// the double back to succeeding.
struct failing_step {
    const char* text;
    std::function<void()> script;
    call_list releases; // what close_intro_window undoes before the message
};

// The order matters: the context is detached from the thread before it is deleted, and the device
// context is given back while its window still exists.
const call_list release_all = {"gl_make_current none", "gl_delete_context", "release_device",
                               "destroy_window", "unregister_class DorvexClass"};
// What is left to undo when the device is held but there is no rendering context: release_all
// without its two gl calls.
const call_list release_device_up = {"release_device", "destroy_window",
                                     "unregister_class DorvexClass"};

// Six failures in two display modes make twelve openings. The releases grow with the point of
// failure: a failed window leaves the class to undo, a failed device adds the window, and the next
// three failures add the device. A context that was created but could not be activated gets the
// full list, detaching included.
TEST_F(intro_window_test, each_failing_step_unwinds_then_says_which) {
    const failing_step steps[] = {
        {"Window Creation Error.",
         [] { os_double.create_window_ok = false; },
         {"unregister_class DorvexClass"}},
        {"Can't Create A GL Device Context.",
         [] { os_double.get_device_ok = false; },
         {"destroy_window", "unregister_class DorvexClass"}},
        {"Can't Find A Suitable PixelFormat.", [] { os_double.pixel_format_choice = 0; },
         release_device_up},
        {"Can't Set The PixelFormat.", [] { os_double.set_pixel_format_ok = false; },
         release_device_up},
        {"Can't Create A GL Rendering Context.", [] { os_double.create_context_ok = false; },
         release_device_up},
        {"Can't Activate The GL Rendering Context.", [] { os_double.make_current_ok = false; },
         release_all},
    };
    for (const bool fullscreen : {false, true}) {
        for (const failing_step& step : steps) {
            shell_test_reset();
            display_settings.fullscreen = fullscreen;
            step.script();
            EXPECT_FALSE(
                open_intro_window(fullscreen ? 640 : 720, fullscreen ? 480 : 576, 32, fullscreen));
            // The calls up to this one are left out of the comparison. A create_window that fails
            // is logged too, so the index is also found in the first case.
            const int failed_at = first_call("create_window");
            ASSERT_GE(failed_at, 0);
            // After the failing step: close (display mode first in full
            // screen), then the one message, then nothing.
            call_list after;
            for (size_t i = size_t(failed_at) + 1; i < os_double_calls().size(); i++) {
                const std::string& c = os_double_calls()[i];
                // Opening steps that come after the window are dropped, whether they worked or
                // not, so that the unwinding remains. gl_make_current is matched whole because its
                // "none" form belongs to the unwinding.
                if (c.rfind("get_device", 0) == 0 || c.rfind("choose_", 0) == 0 ||
                    c.rfind("set_pixel", 0) == 0 || c.rfind("gl_create", 0) == 0 ||
                    c == "gl_make_current context")
                    continue;
                after.push_back(c);
            }
            call_list expected;
            // The mode was changed before the window was tried, so it is put back even when the
            // window itself is what failed. A windowed run expects neither call.
            if (fullscreen) expected = {"change_display_mode none flags=0x0", "show_cursor 1"};
            expected.insert(expected.end(), step.releases.begin(), step.releases.end());
            expected.push_back(box("ERROR", "0x30", step.text));
            EXPECT_EQ(after, expected) << step.text << (fullscreen ? " (full screen)" : "");
            // Cleared handles keep a later close from releasing the same things twice.
            EXPECT_EQ(intro_window.window, os_window{});
            EXPECT_EQ(intro_window.context, os_gl_context{});
        }
    }
}

struct centring_case {
    int32_t screen_w, screen_h, width, height, x, y;
};

// The corner is (screen - window) / 2 in integers. A width of 1921 gives 1201 / 2 = 600, and 719
// gives -1 / 2 = 0, where rounding down would give -1. A screen of 0 by 0 must give 0,0 and not
// the -360,-288 of the plain formula.
TEST_F(intro_window_test, centres_with_truncating_division) {
    const centring_case cases[] = {
        {1920, 1080, 720, 576, 600, 252},
        {1921, 1081, 720, 576, 600, 252}, // odd differences round toward zero
        {640, 480, 720, 576, -40, -48},   // larger than the screen
        {719, 575, 720, 576, 0, 0},       // -1 / 2 is 0
        {1280, 1024, 640, 480, 320, 272},
        {0, 0, 720, 576, 0, 0}, // an unreadable screen counts as the window's size
    };
    for (const centring_case& c : cases) {
        shell_test_reset();
        os_double.screen_width = c.screen_w;
        os_double.screen_height = c.screen_h;
        ASSERT_TRUE(open_intro_window(c.width, c.height, 32, false));
        EXPECT_EQ(calls_starting_with({"create_window"}),
                  call_list{create_call(window_style, window_ex, c.x, c.y, c.width, c.height)})
            << c.screen_w << "x" << c.screen_h;
    }
}

struct release_failure {
    std::function<void()> script;
    const char* text;
};

// One release fails at a time. Closing must carry on past it, because stopping would leave the
// later resources held. The failure gets a single box, and the five release calls still appear
// once each.
TEST_F(intro_window_test, each_failed_release_is_reported_and_the_rest_still_run) {
    const release_failure failures[] = {
        {[] { os_double.release_current_ok = false; }, "Release Of DC And RC Failed."},
        {[] { os_double.delete_context_ok = false; }, "Release Rendering Context Failed."},
        {[] { os_double.release_device_ok = false; }, "Release Device Context Failed."},
        {[] { os_double.destroy_window_ok = false; }, "Could Not Release hWnd."},
        {[] { os_double.unregister_class_ok = false; }, "Could Not Unregister Class."},
    };
    for (const release_failure& f : failures) {
        shell_test_reset();
        ASSERT_TRUE(open_intro_window(720, 576, 32, false));
        // Set after the opening has succeeded, so that it is the close that meets the failure.
        f.script();
        close_intro_window();
        EXPECT_EQ(calls_starting_with({"message_box"}),
                  call_list{box("SHUTDOWN ERROR", "0x40", f.text)});
        for (const std::string& step : release_all) EXPECT_EQ(count_calls(step), 1) << f.text;
        // Cleared even in the case where destroy_window failed, so the dead handle is not kept.
        EXPECT_EQ(intro_window.window, os_window{});
    }
}

// With nothing opened, the context, device and window are skipped, while the class is unregistered
// without a check that it was ever registered.
TEST_F(intro_window_test, close_releases_only_what_exists) {
    close_intro_window();
    EXPECT_EQ(os_double_calls(), call_list{"unregister_class DorvexClass"});
}

// One message for the procedure. before sets up the state the message should change and check
// reads it afterwards; reaches_default says whether the message must be passed on to the system's
// handling.
struct procedure_case {
    const char* name;
    uint32_t message;
    uintptr_t wparam;
    intptr_t result;
    bool reaches_default;
    std::function<void()> before;
    std::function<void()> check;
};

// Not 0, so that a result handed back from the default procedure can be told from the 0 of a
// handled message.
constexpr intptr_t default_result = 77;

// Activity follows the minimised flag alone: a window that loses the focus but is not minimised
// still counts as active. Key code 255 is recorded, but 256 + os_key_escape must be dropped, where
// keeping just its low byte would mark Escape as pressed. System commands are matched on the full
// code, so the screen saver code with 2 added goes to the default procedure.
TEST_F(intro_window_test, window_procedure_table) {
    const procedure_case cases[] = {
        {"activate, not minimised", os_msg_activate, os_activate_active, 0, false,
         [] { window_active = false; }, [] { EXPECT_TRUE(window_active); }},
        {"deactivate, not minimised", os_msg_activate, os_activate_inactive, 0, false,
         [] { window_active = false; }, [] { EXPECT_TRUE(window_active); }},
        {"minimised", os_msg_activate, os_activate_inactive | os_activate_minimised_flag, 0, false,
         [] {}, [] { EXPECT_FALSE(window_active); }},
        {"activated while minimised", os_msg_activate,
         os_activate_active | os_activate_minimised_flag, 0, false, [] {},
         [] { EXPECT_FALSE(window_active); }},
        {"create", os_msg_create, 0, 0, false, [] {}, [] {}},
        {"close posts quit 0 and keeps the window", os_msg_close, 0, 0, false, [] {},
         [] {
             // The close message just asks the message loop to end; destroying the window is left
             // to close_intro_window.
             EXPECT_EQ(count_calls("post_quit 0"), 1);
             EXPECT_EQ(count_calls("destroy_window"), 0);
         }},
        {"key press", os_msg_key_down, os_key_escape, 0, false, [] {},
         [] { EXPECT_TRUE(keys[os_key_escape]); }},
        {"key release", os_msg_key_up, os_key_escape, 0, false, [] { keys[os_key_escape] = true; },
         [] { EXPECT_FALSE(keys[os_key_escape]); }},
        {"key code 255", os_msg_key_down, 255, 0, false, [] {}, [] { EXPECT_TRUE(keys[255]); }},
        {"key code beyond the table is ignored", os_msg_key_down, 256 + os_key_escape, 0, false,
         [] {}, [] { EXPECT_FALSE(keys[os_key_escape]); }},
        {"system key is not recorded", os_msg_system_key_down, os_key_f10, default_result, true,
         [] {}, [] { EXPECT_FALSE(keys[os_key_f10]); }},
        {"screen saver start is swallowed", os_msg_system_command, os_command_screen_save, 0, false,
         [] {}, [] {}},
        {"monitor power is swallowed", os_msg_system_command, os_command_monitor_power, 0, false,
         [] {}, [] {}},
        {"other commands go on", os_msg_system_command, os_command_minimise, default_result, true,
         [] {}, [] {}},
        {"only the exact screen saver code is swallowed", os_msg_system_command,
         os_command_screen_save | 2, default_result, true, [] {}, [] {}},
        {"timer", os_msg_timer, 1, 0, false, [] {}, [] {}},
        {"mouse move", os_msg_mouse_move, 0, 0, false, [] {}, [] {}},
        {"left press", os_msg_left_down, os_button_left, 0, false, [] {}, [] {}},
        {"left release", os_msg_left_up, 0, 0, false, [] {}, [] {}},
        {"right press", os_msg_right_down, os_button_right, 0, false, [] {}, [] {}},
        {"right release", os_msg_right_up, 0, 0, false, [] {}, [] {}},
        {"anything else", os_msg_char, 'a', default_result, true, [] {}, [] {}},
        {"destroy", os_msg_destroy, 0, default_result, true, [] {}, [] {}},
    };
    for (const procedure_case& c : cases) {
        shell_test_reset();
        os_double.default_procedure_result = default_result;
        c.before();
        // No window is open here. The procedure is called directly with an arbitrary handle, and
        // its effects are read from the globals and the log.
        const intptr_t result = window_procedure(os_window(1), c.message, c.wparam, 0);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(first_call("default_procedure") >= 0, c.reaches_default) << c.name;
        c.check();
    }
}

// The scale is applied before centring. At 2 the window is 1440 by 1152, placed at (1920 - 1440) /
// 2 = 240 and (1080 - 1152) / 2 = -36; at 3 it overhangs the screen on all four sides. The
// projection follows the enlarged size.
TEST_F(intro_window_test, a_scaled_window_is_that_many_times_larger_and_centred) {
    const struct {
        int32_t scale;
        bool fullscreen;
        std::string create;
        int32_t projection_w, projection_h;
    } cases[] = {
        {2, false, create_call(window_style, window_ex, 240, -36, 1440, 1152), 1440, 1152},
        {3, false, create_call(window_style, window_ex, -120, -324, 2160, 1728), 2160, 1728},
        // The full-screen mode keeps its own size whatever the scale.
        {4, true, create_call(fullscreen_style, fullscreen_ex, 0, 0, 640, 480), 640, 480},
    };
    for (const auto& c : cases) {
        shell_test_reset();
        display_settings.scale = c.scale;
        display_settings.fullscreen = c.fullscreen;
        ASSERT_TRUE(open_intro_window(c.fullscreen ? 640 : 720, c.fullscreen ? 480 : 576, 32,
                                      c.fullscreen));
        EXPECT_EQ(calls_starting_with({"create_window"}), call_list{c.create}) << c.scale;
        EXPECT_EQ(projection_width, c.projection_w) << c.scale;
        EXPECT_EQ(projection_height, c.projection_h) << c.scale;
    }
}

// Flags carried in the lparam of a key message. They are separate bits, so the table below joins
// them with |.
constexpr intptr_t key_was_down = intptr_t(os_key_data_was_down);
constexpr intptr_t key_alt = intptr_t(os_key_data_alt);

// A toggle needs a fresh press: the was-down bit marks auto-repeat, and without that check a held
// key would flip the window back and forth. Alt+Enter arrives as a system key message, so Return
// in an ordinary one must do nothing.
TEST_F(intro_window_test, f11_and_alt_enter_fill_the_desktop_and_put_the_window_back) {
    const struct {
        const char* name;
        uint32_t message;
        uintptr_t key;
        intptr_t data;
        bool toggles;
    } presses[] = {
        {"F11", os_msg_key_down, os_key_f11, 0, true},
        {"Alt+Enter", os_msg_system_key_down, os_key_return, key_alt, true},
        {"F11 held, repeating", os_msg_key_down, os_key_f11, key_was_down, false},
        {"Alt+Enter held, repeating", os_msg_system_key_down, os_key_return, key_alt | key_was_down,
         false},
        {"F11 released", os_msg_key_up, os_key_f11, key_was_down, false},
        {"Enter alone", os_msg_key_down, os_key_return, 0, false},
    };
    for (const auto& p : presses) {
        // At scale 2 the second press has to bring back 1440 by 1152, not the unscaled size.
        for (const int32_t scale : {1, 2}) {
            shell_test_reset();
            display_settings.scale = scale;
            ASSERT_TRUE(open_intro_window(720, 576, 32, false));
            const auto press = [&] {
                window_procedure(intro_window.window, p.message, p.key, p.data);
            };
            press();
            const std::string what = std::string(p.name) + " at scale " + std::to_string(scale);
            if (!p.toggles) {
                EXPECT_EQ(count_calls("fill_screen 1"), 0) << what;
                EXPECT_EQ(projection_width, 720 * scale) << what;
                continue;
            }
            EXPECT_EQ(calls_starting_with({"fill_screen"}), call_list{"fill_screen 1"}) << what;
            EXPECT_TRUE(intro_window.fills_screen) << what;
            EXPECT_EQ(projection_width, 1920) << what;
            EXPECT_EQ(projection_height, 1080) << what;
            // The same message again, still without the was-down bit, so it counts as a new press
            // and undoes the first.
            press();
            EXPECT_EQ(calls_starting_with({"fill_screen"}),
                      (call_list{"fill_screen 1", "fill_screen 0"}))
                << what;
            EXPECT_FALSE(intro_window.fills_screen) << what;
            EXPECT_EQ(projection_width, 720 * scale) << what;
            EXPECT_EQ(projection_height, 576 * scale) << what;
        }
    }
}

// The call count tells the two cases apart: in full screen the system is not even asked, in a
// window it is asked once and refuses. A refused request must not set fills_screen, or the next
// press would try to leave a state that was not entered.
TEST_F(intro_window_test, f11_changes_nothing_where_the_screen_cannot_be_filled) {
    // The full-screen mode fills it already; a system that refuses leaves
    // the window as it was.
    for (const bool fullscreen : {true, false}) {
        shell_test_reset();
        display_settings.fullscreen = fullscreen;
        os_double.fill_screen_ok = false;
        ASSERT_TRUE(
            open_intro_window(fullscreen ? 640 : 720, fullscreen ? 480 : 576, 32, fullscreen));
        window_procedure(intro_window.window, os_msg_key_down, os_key_f11, 0);
        EXPECT_EQ(count_calls("fill_screen 1"), fullscreen ? 0 : 1);
        EXPECT_FALSE(intro_window.fills_screen);
        EXPECT_EQ(projection_width, fullscreen ? 640 : 720);
    }
}

// A height of 0 must not reach the projection, where it could end up as a divisor. The width
// passes through unchanged.
TEST_F(intro_window_test, viewport_height_0_is_taken_as_1) {
    apply_viewport(720, 0);
    EXPECT_EQ(projection_width, 720);
    EXPECT_EQ(projection_height, 1);
}

} // namespace
