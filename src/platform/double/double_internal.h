// What the double's service files share: the log's number format, the state
// that more than one service reads, and each service's part of the reset.
// Private to src/platform/double/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/double/os_double.h"

std::string double_hex(uint64_t v);

// os_process.cpp: the counter's clock, moved on by every peek.
extern int64_t double_clock;
void double_process_reset();

// os_window.cpp: the procedure of window handle h sits at h - 1.
os_window_procedure double_procedure(os_window window);
void double_window_reset();

void double_display_reset();
void double_gl_reset();
void double_dialog_reset();
