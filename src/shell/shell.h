// The process: start-up, the main loop and shut-down.
#pragma once

#include <cstdint>

extern bool exit_requested; // set by the launcher when the user leaves

// How the intro is started. By default through the launcher, whose boxes
// choose full screen and vsync; from the command line (a shortcut, a script)
// the launcher can be skipped with its choice given instead, as if ticked
// and Retro! pressed: its tune is then not played.
struct shell_start_choice {
    bool skip_launcher = false;
    bool fullscreen = false; // read only when the launcher is skipped
    bool vsync = true;       // likewise; the launcher's box starts ticked too
    // For measuring how soon the intro shows (bench/start): the moment its
    // first frame has been handed to the display goes to stderr.
    bool report_first_frame = false;
    // Drawn in another program's window (a screensaver's) rather than a
    // window of our own: the system's id of it, 0 for the root window. The
    // launcher is skipped; the picture fits the window.
    bool in_host_window = false;
    uint64_t host_window = 0;
    // As the system's screensaver: no launcher; unless in a host window,
    // over the whole desktop (as F11 lays it); any input ends it.
    bool screensaver = false;
};

// Runs the intro from start-up to shut-down; returns the process exit status.
int32_t shell_run(const shell_start_choice& start = {});

// exit_requested off and the loop's clock unread, as at program start.
void shell_reset();
