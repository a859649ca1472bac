// The intro as the system's screensaver (cracktro.scr on Windows): the
// arguments the system starts a screensaver with, the small settings box,
// and how a screensaver's run differs from the intro's.
#pragma once

#include <cstdint>

enum screensaver_kind {
    screensaver_none,     // not started as a screensaver: the intro as usual
    screensaver_show,     // /s: over the whole desktop until the user comes back
    screensaver_preview,  // /p HWND: in the settings' preview window
    screensaver_settings, // /c: the settings box
    screensaver_bad,      // /p without a window, or a word of its own after /s
};

struct screensaver_request {
    screensaver_kind kind = screensaver_none;
    uint64_t window = 0; // the preview's window, for /p
};

// The system's words: /s, /p HWND or /p:HWND, /c or /c:HWND (in either case,
// with - for /). A program named *.scr started without any asks for its
// settings, as the system's own Settings button may.
screensaver_request screensaver_parse(int argc, const char* const* argv);
// A window's number as the systems write it: decimal, or hex with 0x (an X
// window's id as XScreenSaver gives it, a Win32 window's handle); not 0.
bool screensaver_window_number(const char* text, uint64_t* window);

// The setting under which the sound choice is kept, 1 for sound, and the
// settings box that asks it (a Yes/No box; the answer is kept).
extern const char screensaver_sound_setting[];
bool screensaver_sound_on();
void screensaver_ask_settings();
