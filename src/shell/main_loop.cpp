#include <chrono>
#include <cstdio>

#include "music/music.h"
#include "platform/os.h"
#include "render/present.h"
#include "shared/intro_state.h"
#include "shell/intro.h"
#include "shell/intro_window.h"
#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell/swap_interval.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

bool exit_requested = false;

// The loop's clock: the high-resolution counter, or the millisecond tick on a
// platform without one.
static bool loop_has_counter = false;

// Whether the loop has carried out the pause that intro_paused asks for.
static bool loop_paused = false;

void shell_reset() {
    exit_requested = false;
    loop_has_counter = false;
    loop_paused = false;
}

static int64_t shell_read_counter() {
    int64_t count = 0;
    os_read_counter(&count);
    return count;
}

static int64_t shell_loop_clock() {
    return loop_has_counter ? shell_read_counter() : int64_t(os_tick_ms());
}

static void shell_start_clocks() {
    timer_source.read_counter = shell_read_counter;
    timer_source.read_tick_ms = os_tick_ms;
    timer_source.counter_available = os_counter_frequency(&timer_source.frequency);

    int64_t frequency = 0;
    loop_has_counter = os_counter_frequency(&frequency) && frequency > 0;
    if (!loop_has_counter) frequency = 1000;
    timeline_begin(frequency, shell_loop_clock());
}

// On the steady clock, which a measuring script reads as well (CLOCK_MONOTONIC
// where there is one), in nanoseconds.
static void shell_report_first_frame() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "cracktro: first frame %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
}

// The picture and the music held, or let go on, together, at the pass's own
// reading of the clock: the pass that goes on draws the frame the held pass
// would have drawn, its timers and its pace as they would have been.
static void shell_follow_pause(int64_t now) {
    if (intro_paused == loop_paused) return;
    loop_paused = intro_paused;
    if (loop_paused) {
        timeline_pause(now);
        music_pause();
    } else {
        music_resume();
        timeline_resume(now);
    }
}

// Held, the last frame is shown again at the display's pace. With vsync the
// swap keeps that pace; without, nothing would, and the loop would spin: it
// waits for input after the swap instead, a refresh at most.
static void shell_present_paused() {
    intro_draw_paused_frame();
    os_swap_buffers(intro_window.device);
    if (!display_settings.vsync && display_settings.display_refresh > 0)
        os_wait_message(uint32_t(1000 / display_settings.display_refresh));
}

// Runs passes until the intro ends; returns the exit status.
static int32_t shell_loop(bool report_first_frame) {
    for (;;) {
        bool end = false;
        int32_t status = 0;
        os_message message{};
        if (os_peek_message(&message)) {
            if (message.id == os_msg_quit || message.id == os_msg_left_down) {
                end = true;
                // The status is the quit message's own code. A click (whose
                // wparam is the button state) ends the intro normally.
                if (message.id == os_msg_quit) status = int32_t(uint32_t(message.wparam));
            } else {
                os_translate_message(&message);
                os_dispatch_message(&message);
            }
        }
        if (window_active) {
            // Escape is a normal end too: status 0, and no further frame.
            if (keys[os_key_escape]) return 0;
            const int64_t now = shell_loop_clock();
            shell_follow_pause(now);
            if (loop_paused) {
                shell_present_paused();
            } else {
                timeline_pass(now);
                intro_draw_frame();
                os_swap_buffers(intro_window.device);
                timeline_presented(now);
                if (report_first_frame) {
                    shell_report_first_frame();
                    report_first_frame = false;
                }
            }
        }
        if (end) return status;
    }
}

int32_t shell_run(const shell_start_choice& start) {
    if (start.in_host_window || start.screensaver) {
        display_settings.fullscreen = false;
        display_settings.vsync = true;
    } else if (start.skip_launcher) {
        display_settings.fullscreen = start.fullscreen;
        display_settings.vsync = start.vsync;
    } else {
        // The intro's GL comes after the user's choice: its driver can load
        // meanwhile.
        os_gl_prepare();
        // Without memory for the launcher's template nothing can be offered.
        if (!run_launcher_dialog()) return 1;
        if (exit_requested) return 0;
    }
    if (display_settings.fullscreen) {
        display_settings.width = display_settings.fullscreen_width;
        display_settings.height = display_settings.fullscreen_height;
    }
    // The window's own message has said what failed; a run that showed no
    // intro is no success.
    if (start.in_host_window ? !open_intro_in_window(start.host_window)
                             : !open_intro_window(display_settings.width, display_settings.height,
                                                  32, display_settings.fullscreen))
        return 1;

    intro_setup();
    if (start.in_host_window)
        present_fit_picture(intro_window.host_width, intro_window.host_height);
    else if (start.screensaver)
        intro_window_toggle_fill();
    intro_ends_on_input = start.screensaver;
    if (display_settings.vsync) set_swap_interval(1);
    music_resume();

    os_display_mode mode{};
    mode.size = sizeof mode;
    const bool readable = os_read_display_mode(&mode);
    pacing_set_display_refresh(readable ? int32_t(mode.refresh_hz) : 0, readable);

    shell_start_clocks();

    const int32_t status = shell_loop(start.report_first_frame);

    set_swap_interval(0);
    music_stop();
    intro_shutdown();
    close_intro_window();
    return status;
}
