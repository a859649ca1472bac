// The process: start-up, the main loop and shut-down.
#pragma once

#include <cstdint>

extern bool exit_requested; // set by the launcher when the user leaves

// Runs the intro from start-up to shut-down; returns the process exit status.
int32_t shell_run();

// exit_requested off and the loop's clock unread, as at program start.
void shell_reset();
