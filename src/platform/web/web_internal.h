// What the web layer's services share: the one window the page has (its
// canvas), the message queue the page's events go into, and the wait for the
// next animation frame that every loop of the program yields through.
// Private to src/platform/web/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/window_driver.h"
#include "platform/os.h"

// A window is the page's intro canvas; only one is shown at a time. Beside
// the core's slot of the same index (core_windows holds its class, size and
// whether it is the full-screen window).
struct web_window_slot {
    bool created; // its procedure took os_msg_create
    bool format_set;
};

// os_process.cpp
extern bool web_started;

// os_window.cpp
extern web_window_slot web_windows[core_max_windows];
os_window web_shown_window(); // the window the canvas shows, {} for none
void web_window_finish();

// web_events.cpp: the page's events for the intro's canvas become messages
// in a queue of their own, taken one by one.
void web_events_start();
bool web_take_event(os_message* message);
void web_post(const os_message& message);
void web_events_finish();

// os_display.cpp: an accepted full-screen mode waits for the window that
// covers it.
extern bool web_fullscreen_pending;
extern int32_t web_fullscreen_width, web_fullscreen_height;
void web_enter_fullscreen();
void web_leave_fullscreen();
int32_t web_refresh_hz();
void web_display_finish();

// web_frame.cpp: yields to the browser until the next animation frame; the
// sound devices' completions that fall due meanwhile are delivered here, on
// the page's thread, so that the music goes on even where no frame comes
// (a hidden tab).
void web_wait_for_frame();
// Counts a pass of a loop that did not wait for a frame: a loop that never
// swaps still yields now and then, or the page would hang. True when this
// pass yielded.
bool web_note_poll();

// os_audio.cpp: every completion that is due, delivered now.
void web_audio_deliver();
void web_audio_finish();

// os_gl.cpp
void web_gl_finish();

// web_page.cpp: the page around the canvases (its own text, its ended state).
void web_page_state(const char* state);
