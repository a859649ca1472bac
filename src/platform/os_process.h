// The process and its clocks: start and finish of the layer, the module's
// instance handle, the high-resolution counter and the millisecond tick.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_types.h"

// Before any other call. False, after saying why on stderr, when there is no
// display to show anything on; then nothing else may be called.
bool os_start();
void os_finish(); // after the last; what the layer made is gone afterwards
os_instance os_module_instance();
// Lets what a program prints before it ends (its help, a usage error) reach
// the console it was started from. On Windows a window program has no
// output of its own when started from a console: it takes the parent's
// console for the streams that go nowhere. Nothing to do elsewhere. Not for
// a program that goes on to run: the console's Ctrl+C would end it outright.
void os_use_parent_console();

// The pages a host hands the intro beside its command line: in a browser, the
// text that the page's address carries (#pages=, encoded for a link),
// decoded, `length` bytes of UTF-8 (a zero among them is the text's). Null
// when it carries none, as outside a browser; valid until the next call.
const char* os_host_pages(size_t* length);
// Says why the host's pages are not typed, where the user sees it (in a
// browser: the page itself and its console).
void os_host_pages_refused(const char* why);

bool os_counter_frequency(int64_t* counts_per_second);
bool os_read_counter(int64_t* count);
uint32_t os_tick_ms();

// A small number of the user's kept between runs under NAME (on Windows in
// the user's registry, as a screensaver's settings are). False when none is
// kept, or where the platform keeps none (the SDL layer and the page do not:
// their programs take their choices on the command line).
bool os_read_setting(const char* name, uint32_t* value);
bool os_write_setting(const char* name, uint32_t value);
