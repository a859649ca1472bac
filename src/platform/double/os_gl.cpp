// The double's device contexts, pixel formats and GL contexts: each step
// succeeds or fails as the script says; the swap-interval entry it hands out
// writes to the log.
#include "platform/os_gl.h"

#include <cstring>

#include "platform/double/double_internal.h"

namespace {

bool double_context_current = false;
os_pixel_format_request double_pixel_format{};

int32_t double_swap_interval(int32_t interval) {
    os_double_record("swap_interval " + std::to_string(interval));
    return 1;
}

} // namespace

void double_gl_reset() {
    double_context_current = false;
    double_pixel_format = {};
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

bool os_swap_buffers(os_device) {
    os_double_record("swap_buffers");
    return true;
}
