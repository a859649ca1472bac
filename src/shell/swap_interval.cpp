#include "shell/swap_interval.h"

#include <cstring>

#include "platform/os.h"

swap_interval_function swap_interval_entry = nullptr;

void set_swap_interval(int32_t interval) {
    if (!swap_interval_entry) {
        // Nothing is kept when the extension is missing, so a later call looks again.
        const char* extensions = os_gl_extensions();
        if (!extensions || !std::strstr(extensions, "WGL_EXT_swap_control")) return;
        swap_interval_entry =
            reinterpret_cast<swap_interval_function>(os_gl_lookup("wglSwapIntervalEXT"));
        if (!swap_interval_entry) return;
    }
    swap_interval_entry(interval);
}

void swap_interval_reset() {
    swap_interval_entry = nullptr;
}
