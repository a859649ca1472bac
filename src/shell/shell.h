// The process: start-up, the main loop and shut-down, and the input flags the
// window procedure keeps for the loop.
#pragma once

#include <cstdint>

#include "platform/os.h"

extern bool exit_requested;     // set by the launcher when the user leaves
extern bool window_active;      // off while the intro window is minimised
extern bool keys[os_key_count]; // on between a key's press and its release

// Runs the intro from start-up to shut-down; returns the process exit status.
int32_t shell_run();
