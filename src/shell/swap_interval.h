// The number of vertical blanks per buffer swap, through the window system's
// swap-control extension when the driver offers it.
#pragma once

#include <cstdint>

using swap_interval_function = int32_t (*)(int32_t);

// Looked up once the extension is seen, then kept.
extern swap_interval_function swap_interval_entry;

// Needs the GL context current; without the extension it does nothing.
void set_swap_interval(int32_t interval);

// Nothing looked up yet, as at program start.
void swap_interval_reset();
