// The SDL layer's modal dialogs under a real (virtual) X display, driven with
// xdotool as a user would: what the template gives the window, the order of
// the procedure's messages, the keyboard (Tab, the arrows, Space, Return,
// Escape, Alt+F4), the mouse, a signal, the controls and pictures, global memory and
// the text conversion.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/os.h"
#include "platform/resources.h"

namespace {

struct seen {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uintptr_t check; // of the check box 502 at the time
};

std::vector<seen> received;
std::function<intptr_t(os_window, uint32_t, uintptr_t, intptr_t)> behaviour;
os_window check_box{};

intptr_t test_procedure(os_window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    const uintptr_t check =
        uintptr_t(os_send_control_message(check_box, os_msg_button_get_check, 0, 0));
    received.push_back({message, wparam, lparam, check});
    return behaviour ? behaviour(dialog, message, wparam, lparam) : 0;
}

const char title[] = "dialog test";

void put16(std::vector<uint8_t>& t, size_t at, uint32_t v) {
    t[at] = uint8_t(v);
    t[at + 1] = uint8_t(v >> 8);
}

// A template of the launcher's kind: no controls, no font, units 180 x 60.
std::vector<uint8_t> make_template(uint32_t style = 0x80CA0880u, int16_t width = 180,
                                   int16_t height = 60, const char* text = title) {
    std::vector<uint8_t> t(512, 0);
    put16(t, 0, style & 0xFFFF);
    put16(t, 2, style >> 16);
    put16(t, 14, uint16_t(width));
    put16(t, 16, uint16_t(height));
    for (size_t i = 0; text[i]; i++) put16(t, 22 + 2 * i, uint8_t(text[i]));
    return t;
}

// The launcher's controls, made at initialisation.
void make_controls(os_window dialog) {
    check_box = os_create_control(0, "BUTTON", "VSync",
                                  os_style_child | os_style_visible | os_button_auto_check_box, 176,
                                  50, 60, 15, dialog, 502, os_module_instance());
    os_create_control(0, "BUTTON", "Retro!", os_style_child | os_style_visible | os_button_push,
                      110, 80, 80, 30, dialog, 500, os_module_instance());
    os_create_control(0, "button", "or Die!", os_style_child | os_style_visible | os_button_push,
                      238, 80, 80, 30, dialog, 501, os_module_instance());
}

// Ends the dialog with a command's id when it is one of `ids`.
std::function<intptr_t(os_window, uint32_t, uintptr_t, intptr_t)>
controls_ending_on(std::vector<uint32_t> ids) {
    return [ids](os_window dialog, uint32_t message, uintptr_t wparam, intptr_t) -> intptr_t {
        if (message == os_msg_init_dialog) make_controls(dialog);
        if (message == os_msg_command)
            for (uint32_t id : ids)
                if (os_command_id(wparam) == id) os_end_dialog(dialog, id);
        return 0;
    };
}

// Turns a stuck dialog into a failed test instead of a hung one.
void on_alarm(int) {
    std::raise(SIGTERM);
}

class os_dialog_sdl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        os_start();
        std::signal(SIGALRM, on_alarm);
    }
    static void TearDownTestSuite() { os_finish(); }
    void SetUp() override {
        received.clear();
        behaviour = nullptr;
        check_box = {};
        alarm(30);
    }
    void TearDown() override { alarm(0); }

    // Runs the dialog while the helper types or clicks in it.
    intptr_t run_with_input(const std::string& xdotool_arguments) {
        const std::string helper =
            std::string("bash '") + DIALOG_INPUT + "' '" + title + "' " + xdotool_arguments + " &";
        EXPECT_EQ(std::system(helper.c_str()), 0);
        const std::vector<uint8_t> t = make_template();
        return os_dialog_box_indirect(os_module_instance(), t.data(), os_window{}, test_procedure,
                                      0);
    }

    std::vector<uint32_t> commands() const {
        std::vector<uint32_t> out;
        for (const seen& s : received)
            if (s.message == os_msg_command) out.push_back(os_command_id(s.wparam));
        return out;
    }
};

TEST_F(os_dialog_sdl, initialisation_comes_first_and_an_end_there_shows_nothing) {
    behaviour = [](os_window dialog, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        if (message == os_msg_init_dialog) os_end_dialog(dialog, 42);
        return 0;
    };
    const std::vector<uint8_t> t = make_template();
    EXPECT_EQ(
        os_dialog_box_indirect(os_module_instance(), t.data(), os_window{}, test_procedure, 0x1234),
        42);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, os_msg_init_dialog);
    EXPECT_EQ(received[0].wparam, 0u);
    EXPECT_EQ(received[0].lparam, 0x1234);
    // Gone with its end: no dialog to end any more.
    EXPECT_FALSE(os_end_dialog(os_window(0x1000), 0));
}

TEST_F(os_dialog_sdl, templates_it_cannot_read_are_refused_before_the_procedure_runs) {
    struct bad_template {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<bad_template> cases = {
        {"extended", make_template()},
        {"with a control", make_template()},
        {"naming a font", make_template(0x80CA08C0u)},
        {"no width", make_template(0x80CA0880u, 0)},
        {"no height", make_template(0x80CA0880u, 180, -4)},
        {"a title without its end", std::vector<uint8_t>(4096, 'A')},
    };
    put16(cases[0].bytes, 0, 1);
    put16(cases[0].bytes, 2, 0xFFFF);
    put16(cases[1].bytes, 8, 1);
    std::fill_n(cases[5].bytes.begin(), 22, 0);
    put16(cases[5].bytes, 14, 180);
    put16(cases[5].bytes, 16, 60);
    for (const bad_template& c : cases)
        EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), c.bytes.data(), os_window{},
                                         test_procedure, 0),
                  -1)
            << c.name;
    const std::vector<uint8_t> good = make_template();
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), nullptr, os_window{}, test_procedure, 0),
              -1);
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), good.data(), os_window{}, nullptr, 0),
              -1);
    EXPECT_TRUE(received.empty());
}

TEST_F(os_dialog_sdl, the_window_is_the_templates_size_in_pixels_centred_with_its_title) {
    struct shown {
        int x, y, w, h;
        std::string title;
    } got{};
    behaviour = [&got](os_window dialog, uint32_t message, uintptr_t wparam, intptr_t) -> intptr_t {
        if (message == os_msg_init_dialog) make_controls(dialog);
        if (message == os_msg_command && os_command_id(wparam) == 500) {
            SDL_Window* w = SDL_GetMouseFocus();
            if (w) {
                SDL_GetWindowPosition(w, &got.x, &got.y);
                SDL_GetWindowSize(w, &got.w, &got.h);
                got.title = SDL_GetWindowTitle(w);
            }
            os_end_dialog(dialog, 7);
        }
        return 0;
    };
    EXPECT_EQ(run_with_input("mousemove --window WINDOW 150 95 -- click 1"), 7);
    // 180 x 60 dialog units of 8 / 4 by 16 / 8 pixels, on a 1920 x 1080 screen.
    EXPECT_EQ(got.w, 360);
    EXPECT_EQ(got.h, 120);
    EXPECT_EQ(got.x, (1920 - 360) / 2);
    EXPECT_EQ(got.y, (1080 - 120) / 2);
    EXPECT_EQ(got.title, title);
}

TEST_F(os_dialog_sdl, tab_moves_the_focus_space_clicks_and_return_presses_a_focused_button) {
    behaviour = controls_ending_on({500});
    // VSync, then Retro!, in the order they were made.
    EXPECT_EQ(run_with_input("key Tab space Tab Return"), 500);
    ASSERT_EQ(commands(), (std::vector<uint32_t>{502, 500}));
    const seen& tick = received[1];
    EXPECT_EQ(os_command_notification(tick.wparam), os_button_clicked);
    EXPECT_EQ(tick.check, os_check_checked); // toggled before the command
    EXPECT_EQ(tick.lparam, intptr_t(uintptr_t(check_box)));
}

TEST_F(os_dialog_sdl, shift_tab_goes_back_and_space_on_a_push_button_clicks_it) {
    behaviour = controls_ending_on({501});
    // Backwards from nothing: the last made, "or Die!".
    EXPECT_EQ(run_with_input("key shift+Tab space"), 501);
    EXPECT_EQ(commands(), std::vector<uint32_t>{501});
}

TEST_F(os_dialog_sdl, the_arrows_move_the_focus_as_tab_does) {
    behaviour = controls_ending_on({500});
    // VSync (ticked), Retro!, back to VSync and on to Retro! again.
    EXPECT_EQ(run_with_input("key Down space Down Up Right Return"), 500);
    ASSERT_EQ(commands(), (std::vector<uint32_t>{502, 500}));
    EXPECT_EQ(received[1].check, os_check_checked);

    received.clear();
    behaviour = controls_ending_on({501});
    // Backwards from nothing, as shift+Tab: the last made, "or Die!".
    EXPECT_EQ(run_with_input("key Left space"), 501);
    EXPECT_EQ(commands(), std::vector<uint32_t>{501});
}

TEST_F(os_dialog_sdl, escape_cancels_and_alt_f4_asks_to_close_which_the_default_cancels) {
    int cancels = 0;
    behaviour = [&cancels](os_window dialog, uint32_t message, uintptr_t wparam,
                           intptr_t) -> intptr_t {
        if (message == os_msg_command && os_command_id(wparam) == uint32_t(os_id_cancel) &&
            ++cancels == 2)
            os_end_dialog(dialog, 2);
        return 0; // the close request is left to the default
    };
    EXPECT_EQ(run_with_input("key Escape alt+F4"), 2);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].message, os_msg_init_dialog);
    EXPECT_EQ(received[1].message, os_msg_command);
    EXPECT_EQ(received[1].wparam, uintptr_t(os_id_cancel));
    EXPECT_EQ(received[1].lparam, 0);
    EXPECT_EQ(received[2].message, os_msg_close);
    EXPECT_EQ(received[3].message, os_msg_command);
    EXPECT_EQ(received[3].wparam, uintptr_t(os_id_cancel));
}

TEST_F(os_dialog_sdl, return_with_no_push_button_focused_sends_ok) {
    behaviour = controls_ending_on({uint32_t(os_id_ok)});
    EXPECT_EQ(run_with_input("key Return"), os_id_ok);
    EXPECT_EQ(commands(), std::vector<uint32_t>{uint32_t(os_id_ok)});
}

// The launcher's way: tab stops put in an order of their own, a default push
// button, and initialisation answering true for the focus.
TEST_F(os_dialog_sdl, the_first_tab_stop_gets_the_focus_and_the_default_button_takes_return) {
    os_window retro{};
    behaviour = [&retro](os_window dialog, uint32_t message, uintptr_t wparam,
                         intptr_t) -> intptr_t {
        if (message == os_msg_init_dialog) {
            const uint32_t style = os_style_child | os_style_visible | os_style_tab_stop;
            check_box = os_create_control(0, "BUTTON", "VSync", style | os_button_auto_check_box,
                                          176, 50, 60, 15, dialog, 502, os_module_instance());
            retro = os_create_control(0, "BUTTON", "Retro!", style | os_button_push, 110, 80, 80,
                                      30, dialog, 500, os_module_instance());
            const os_window die =
                os_create_control(0, "BUTTON", "or Die!", style | os_button_push, 238, 80, 80, 30,
                                  dialog, 501, os_module_instance());
            // Retro!, or Die!, VSync.
            EXPECT_TRUE(os_place_control_after(check_box, die));
            EXPECT_FALSE(os_place_control_after(check_box, check_box));
            os_send_control_message(dialog, os_msg_dialog_set_default_id, 500, 0);
            return true;
        }
        if (message == os_msg_command && os_command_id(wparam) == 500) os_end_dialog(dialog, 500);
        return 0;
    };
    // Retro! has the focus from the start.
    EXPECT_EQ(run_with_input("key Return"), 500);
    EXPECT_EQ(commands(), std::vector<uint32_t>{500});

    // On to "or Die!", then VSync (ticked), where Return presses Retro!.
    received.clear();
    EXPECT_EQ(run_with_input("key Tab Tab space Return"), 500);
    ASSERT_EQ(commands(), (std::vector<uint32_t>{502, 500}));
    EXPECT_EQ(received.back().lparam, intptr_t(uintptr_t(retro)));
    EXPECT_EQ(os_command_notification(received.back().wparam), os_button_clicked);
}

TEST_F(os_dialog_sdl, a_click_toggles_a_check_box_and_a_press_let_go_outside_is_no_click) {
    behaviour = controls_ending_on({501});
    EXPECT_EQ(run_with_input("mousemove --window WINDOW 150 95 -- mousedown 1 -- "
                             "mousemove --window WINDOW 150 5 -- mouseup 1 -- "
                             "mousemove --window WINDOW 190 57 -- click 1 -- "
                             "mousemove --window WINDOW 278 95 -- click 1"),
              501);
    ASSERT_EQ(commands(), (std::vector<uint32_t>{502, 501}));
    EXPECT_EQ(received[1].check, os_check_checked);
    EXPECT_EQ(received[2].check, os_check_checked);
}

int signal_to_raise = 0;

// A SIGTERM, Ctrl+C's SIGINT and a closed terminal's SIGHUP alike.
TEST_F(os_dialog_sdl, a_sigterm_sigint_or_sighup_is_a_close_request) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        received.clear();
        signal_to_raise = sig;
        behaviour = [](os_window dialog, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
            if (message == os_msg_init_dialog) std::raise(signal_to_raise);
            if (message == os_msg_close) os_end_dialog(dialog, 3);
            return 1;
        };
        const std::vector<uint8_t> t = make_template();
        EXPECT_EQ(
            os_dialog_box_indirect(os_module_instance(), t.data(), os_window{}, test_procedure, 0),
            3);
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[1].message, os_msg_close);
    }
}

TEST_F(os_dialog_sdl, controls_and_pictures_answer_as_the_system_would) {
    behaviour = [](os_window dialog, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        if (message != os_msg_init_dialog) return 0;
        const os_instance me = os_module_instance();
        const uint32_t child = os_style_child | os_style_visible;
        EXPECT_EQ(os_create_control(0, "EDIT", "", child, 0, 0, 10, 10, dialog, 1, me),
                  os_window{});
        EXPECT_EQ(
            os_create_control(0, "BUTTON", "x", os_style_visible, 0, 0, 10, 10, dialog, 1, me),
            os_window{});
        EXPECT_EQ(os_create_control(0, "BUTTON", "x", child, 0, 0, 10, 10, os_window{}, 1, me),
                  os_window{});
        EXPECT_EQ(os_create_control(0, "BUTTON", "x", child | 0x07, 0, 0, 10, 10, dialog, 1, me),
                  os_window{}); // a group box is not among the kinds made here

        const os_window push =
            os_create_control(0, "BUTTON", "x", child | os_button_push, 0, 0, 9, 9, dialog, 1, me);
        const os_window box = os_create_control(0, "BUTTON", "x", child | os_button_check_box, 0,
                                                20, 9, 9, dialog, 2, me);
        const os_window picture =
            os_create_control(0, "STATIC", "", child | os_static_bitmap | os_static_centre_image, 0,
                              40, 75, 110, dialog, 3, me);
        EXPECT_NE(push, os_window{});
        EXPECT_NE(box, os_window{});
        EXPECT_NE(picture, os_window{});
        os_send_control_message(push, os_msg_button_set_check, os_check_checked, 0);
        EXPECT_EQ(os_send_control_message(push, os_msg_button_get_check, 0, 0), 0);
        os_send_control_message(box, os_msg_button_set_check, os_check_checked, 0);
        EXPECT_EQ(os_send_control_message(box, os_msg_button_get_check, 0, 0), 1);
        EXPECT_EQ(os_send_control_message(os_window{}, os_msg_button_get_check, 0, 0), 0);

        const os_image first = os_load_image(me, resource_launcher_picture, os_image_bitmap, 0, 0,
                                             os_image_create_dib_section);
        const os_image second =
            os_load_image(me, resource_launcher_picture, os_image_bitmap, 10, 20, 0);
        EXPECT_NE(first, os_image{});
        EXPECT_NE(second, os_image{});
        EXPECT_EQ(os_load_image(me, 999, os_image_bitmap, 0, 0, 0), os_image{});
        EXPECT_EQ(os_load_image(me, resource_icon, os_image_bitmap, 0, 0, 0), os_image{});
        EXPECT_EQ(os_send_control_message(picture, os_msg_static_set_image, os_image_bitmap,
                                          intptr_t(uintptr_t(first))),
                  0);
        EXPECT_EQ(os_send_control_message(picture, os_msg_static_set_image, os_image_bitmap,
                                          intptr_t(uintptr_t(second))),
                  intptr_t(uintptr_t(first)));
        EXPECT_EQ(os_send_control_message(picture, os_msg_static_get_image, os_image_bitmap, 0),
                  intptr_t(uintptr_t(second)));
        EXPECT_TRUE(os_delete_image(first));
        EXPECT_FALSE(os_delete_image(first));
        EXPECT_TRUE(os_delete_image(second));
        os_end_dialog(dialog, 1);
        return 0;
    };
    const std::vector<uint8_t> t = make_template();
    EXPECT_EQ(
        os_dialog_box_indirect(os_module_instance(), t.data(), os_window{}, test_procedure, 0), 1);
    // Outside a dialog there is nothing to make controls on.
    EXPECT_EQ(os_create_control(0, "BUTTON", "x", os_style_child, 0, 0, 9, 9, os_window(0x1000), 1,
                                os_module_instance()),
              os_window{});
}

TEST(os_dialog_memory, blocks_come_zeroed_when_asked_and_are_freed) {
    const os_global_memory block = os_global_alloc(os_memory_zero_init, 512);
    ASSERT_NE(block, os_global_memory{});
    const uint8_t* bytes = static_cast<const uint8_t*>(os_global_lock(block));
    ASSERT_NE(bytes, nullptr);
    for (size_t i = 0; i < 512; i++) ASSERT_EQ(bytes[i], 0) << i;
    os_global_unlock(block);
    EXPECT_EQ(os_global_free(block), os_global_memory{});
}

TEST(os_dialog_text, ansi_text_becomes_utf16_as_the_western_code_page_reads_it) {
    uint16_t out[8] = {};
    EXPECT_EQ(os_ansi_to_utf16("Ab", -1, out, 8), 3);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(os_ansi_to_utf16("\x80\x9f\xe9\xff", 4, out, 8), 4);
    EXPECT_EQ(out[0], 0x20AC); // the euro sign
    EXPECT_EQ(out[1], 0x0178);
    EXPECT_EQ(out[2], 0x00E9);
    EXPECT_EQ(out[3], 0x00FF);
    // Asked for the room it needs; refused when that is not there.
    EXPECT_EQ(os_ansi_to_utf16("Amiga", -1, nullptr, 0), 6);
    EXPECT_EQ(os_ansi_to_utf16("Amiga", -1, out, 5), 0);
    EXPECT_EQ(os_ansi_to_utf16(nullptr, -1, out, 8), 0);
    EXPECT_EQ(os_ansi_to_utf16("A", 0, out, 8), 0);
}

} // namespace
