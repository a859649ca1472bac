// The process and its clocks: start and finish of the layer, the module's
// instance handle, the high-resolution counter and the millisecond tick.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

// Before any other call. False, after saying why on stderr, when there is no
// display to show anything on; then nothing else may be called.
bool os_start();
void os_finish(); // after the last; what the layer made is gone afterwards
os_instance os_module_instance();

bool os_counter_frequency(int64_t* counts_per_second);
bool os_read_counter(int64_t* count);
uint32_t os_tick_ms();
