// The scripted stand-in for the operating-system layer: every call is written
// to a log in order, and the answers come from a script that a test sets up
// (refused display modes, failing steps, message-box answers, counter
// readings, queued messages).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/os.h"

struct os_double_script {
    bool start_ok = true; // false: no display to show anything on

    int32_t screen_width = 1920;
    int32_t screen_height = 1080;

    bool register_class_ok = true;
    bool unregister_class_ok = true;
    int32_t display_change_answer = os_mode_change_done; // to a change to a mode
    bool display_restore_ok = true;                      // to the return to the stored mode
    bool display_mode_readable = true;
    uint32_t display_refresh_hz = 60;

    bool create_window_ok = true;
    bool get_device_ok = true;
    int32_t pixel_format_choice = 1; // 0: none suits
    bool set_pixel_format_ok = true;
    bool create_context_ok = true;
    bool make_current_ok = true;    // making a context current
    bool release_current_ok = true; // making none current
    bool delete_context_ok = true;
    bool release_device_ok = true;
    bool destroy_window_ok = true;
    bool fill_screen_ok = true; // laying a window over the screen, and back
    // The user's settings kept between runs, and whether they can be written.
    std::map<std::string, uint32_t> settings;
    bool settings_writable = true;
    // Another program's window to draw in, and its size.
    bool adopt_window_ok = true;
    int32_t adopted_width = 1000, adopted_height = 700;

    // Message-box answers in turn; once used up an OK box answers OK and a
    // Yes/No box answers No.
    std::deque<int32_t> box_answers;

    // Messages the queue hands out in turn; a message whose window is none
    // goes to the window made last. A posted quit follows once they are used up.
    std::deque<os_message> messages;
    // Peeks that find nothing, after which the double ends a runaway loop with
    // a quit message whose code is 99.
    int32_t idle_peek_limit = 100000;

    bool counter_available = true;
    int64_t counter_frequency = 1000000;
    // The counter stands still within a pass and moves on by counter_per_peek
    // with every peek, as wall-clock time would; scripted readings come first.
    std::deque<int64_t> counter_readings;
    int64_t counter_per_peek = 1000;
    // Scripted pass lengths: a peek moves the counter on by the first of
    // these while there are any (a machine's speed, its hiccups), then by
    // counter_per_peek.
    std::deque<int64_t> peek_counts;
    uint32_t tick_ms = 0; // moves on by 1 with every peek

    std::string extensions = "GL_EXT_bgra WGL_EXT_swap_control";
    bool swap_entry_found = true;
    // The system's buffer swap: how long it takes, and whether with an
    // interval set it then waits for the display's next refresh (at
    // swap_refresh_hz, or at display_refresh_hz when that is 0), as a driver
    // that honours the interval does; one that does not returns at once.
    // swap_waits_always: a driver that waits whatever the interval.
    int64_t swap_counts = 0;
    bool swap_waits = false;
    bool swap_waits_always = false;
    uint32_t swap_refresh_hz = 0;

    intptr_t default_procedure_result = 0;

    bool global_alloc_ok = true;
    bool dialog_box_ok = true; // false: the dialog cannot be created
    bool create_control_ok = true;
    bool load_image_ok = true;
    // What reaches the dialog procedure after its initialisation, in turn,
    // until it ends the dialog: messages as they stand (a close request, a
    // command), or os_double_click to click a control. Used up without an
    // end, the dialog gives up and returns -1.
    std::deque<os_message> dialog_messages;
};

// A click on the control whose id is in wparam, as the dialog would turn a
// real one into a command: an automatic check box toggles its mark first.
constexpr uint32_t os_double_click = 0xFFFF0001u;

extern os_double_script os_double;

// A fresh script and an empty log; forgets classes, windows and the posted quit.
void os_double_reset();
const std::vector<std::string>& os_double_calls();
// Lets test stand-ins for other layers write into the same log.
void os_double_record(const std::string& call);
os_window os_double_last_window();
// Input as the system's would post it: into a queue with the system's rules
// (pointer moves merged, a full queue keeping what ends the intro), taken
// after the script's messages; a message whose window is none goes to the
// window made last.
void os_double_post(const os_message& message);
int32_t os_double_cursor_count();
// The last requests, as they were made.
const os_pixel_format_request& os_double_last_pixel_format();
const os_display_mode& os_double_last_mode();
// The whole block of global memory that the last dialog's template lay in, as
// it was when the dialog started; empty when it lay in none.
const std::vector<uint8_t>& os_double_last_dialog_template();
// Blocks of global memory obtained and not yet freed.
int32_t os_double_global_blocks_held();
// The check state of the control with that id in the last dialog (0 for none).
uintptr_t os_double_check_state(int32_t id);
// The image the control with that id shows.
os_image os_double_control_image(int32_t id);
