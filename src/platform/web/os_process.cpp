// The process in a browser tab: start-up and shut-down of the layer, and the
// page's clock (performance.now, in microseconds so that the counter is an
// integer with the precision the browser gives).
#include "platform/os_process.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/dialog_driver.h"
#include "platform/web/web_internal.h"

bool web_started = false;

// A page can always show something.
bool os_start() {
    if (web_started) return true;
    web_events_start();
    web_page_state("starting");
    web_started = true;
    return true;
}

// The program has ended: the page shows its ended state, with a way to
// start again.
void os_finish() {
    web_audio_finish();
    web_gl_finish();
    core_dialog_finish();
    web_window_finish();
    web_display_finish();
    web_events_finish();
    if (web_started) web_page_state("ended");
    web_started = false;
}

void os_use_parent_console() {}

os_instance os_module_instance() {
    return os_instance(1);
}

bool os_counter_frequency(int64_t* counts_per_second) {
    if (counts_per_second) *counts_per_second = 1000000;
    return true;
}

bool os_read_counter(int64_t* count) {
    if (count) *count = int64_t(emscripten_get_now() * 1000.0);
    return true;
}

uint32_t os_tick_ms() {
    return uint32_t(int64_t(emscripten_get_now()));
}

bool os_read_setting(const char*, uint32_t*) {
    return false;
}

bool os_write_setting(const char*, uint32_t) {
    return false;
}
