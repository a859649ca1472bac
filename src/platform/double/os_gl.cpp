// The double's device contexts, pixel formats and GL contexts: each step
// succeeds or fails as the script says; the swap-interval entry it hands out
// writes to the log.
#include "platform/os_gl.h"

#include <cstring>

#include "platform/double/double_internal.h"
#include "platform/swap_pace.h"

namespace {

bool double_context_current = false;
os_pixel_format_request double_pixel_format{};
// The backends' own pacing of the swap, run on the double's clock.
swap_pace double_pace{};

int32_t double_swap_interval(int32_t interval) {
    os_double_record("swap_interval " + std::to_string(interval));
    swap_pace_set(&double_pace, interval, int32_t(os_double.display_refresh_hz),
                  os_double.counter_frequency);
    return 1;
}

// The refresh period of the display the swap can wait for, in counts.
int64_t double_true_period() {
    const uint32_t hz =
        os_double.swap_refresh_hz ? os_double.swap_refresh_hz : os_double.display_refresh_hz;
    return hz ? os_double.counter_frequency / int64_t(hz) : 0;
}

} // namespace

void double_gl_reset() {
    double_context_current = false;
    double_pixel_format = {};
    double_pace = {};
}

const os_pixel_format_request& os_double_last_pixel_format() {
    return double_pixel_format;
}

os_device os_get_device(os_window window) {
    os_double_record("get_device");
    if (!os_double.get_device_ok || !double_procedure(window)) return {};
    return os_device(uintptr_t(window) + 0x100);
}

bool os_release_device(os_window, os_device) {
    os_double_record("release_device");
    return os_double.release_device_ok;
}

int32_t os_choose_pixel_format(os_device, const os_pixel_format_request* request) {
    os_double_record("choose_pixel_format");
    if (request) double_pixel_format = *request;
    return os_double.pixel_format_choice;
}

bool os_set_pixel_format(os_device, int32_t format, const os_pixel_format_request*) {
    os_double_record("set_pixel_format " + std::to_string(format));
    return os_double.set_pixel_format_ok;
}

os_gl_context os_gl_create_context(os_device) {
    os_double_record("gl_create_context");
    return os_double.create_context_ok ? os_gl_context(0x200) : os_gl_context{};
}

bool os_gl_make_current(os_device, os_gl_context context) {
    const bool none = context == os_gl_context{};
    os_double_record(none ? "gl_make_current none" : "gl_make_current context");
    const bool ok = none ? os_double.release_current_ok : os_double.make_current_ok;
    if (ok) double_context_current = !none;
    return ok;
}

bool os_gl_delete_context(os_gl_context) {
    os_double_record("gl_delete_context");
    return os_double.delete_context_ok;
}

const char* os_gl_extensions() {
    os_double_record("gl_extensions");
    return double_context_current ? os_double.extensions.c_str() : nullptr;
}

os_gl_entry os_gl_lookup(const char* name) {
    os_double_record(std::string("gl_lookup ") + (name ? name : "?"));
    if (!os_double.swap_entry_found || !name || std::strcmp(name, "wglSwapIntervalEXT") != 0)
        return nullptr;
    return reinterpret_cast<os_gl_entry>(&double_swap_interval);
}

void os_gl_prepare() {
    os_double_record("gl_prepare");
}

bool os_swap_buffers(os_device) {
    os_double_record("swap_buffers");
    // The system's swap as scripted: it takes its time, and then, if it
    // waits for the display, to the display's next refresh (they come at
    // every multiple of the period).
    const int64_t before = double_clock;
    double_clock += os_double.swap_counts;
    const int64_t period = double_true_period();
    const bool waits =
        os_double.swap_waits_always || (os_double.swap_waits && double_pace.interval > 0);
    if (waits && period > 0) double_clock += period - double_clock % period;
    const int64_t due = swap_pace_after_swap(&double_pace, before, double_clock);
    if (due > double_clock) {
        os_double_record("swap_wait " + std::to_string(due - double_clock));
        double_clock = due;
    }
    return true;
}
