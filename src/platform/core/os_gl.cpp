// Device contexts and the choice of a pixel format for the backends whose
// windows are their own device contexts (SDL, the browser): portable, over
// the backend's windows (window_driver.h) and its way of taking a format
// (gl_driver.h). Contexts, the swap and the lookup of GL entry points are the
// backend's.
#include "platform/core/gl_driver.h"
#include "platform/core/window_driver.h"

int core_device_index(os_device device) {
    return core_window_index(os_window(uintptr_t(device)));
}

os_device os_get_device(os_window window) {
    return core_window_index(window) < 0 ? os_device{} : os_device(uintptr_t(window));
}

bool os_release_device(os_window window, os_device device) {
    return core_window_index(window) >= 0 && uintptr_t(device) == uintptr_t(window);
}

// A request of the record's size and version, for a window drawn in by GL in
// RGBA, has the one format: SDL makes it from the request as it is set, a page
// has its one drawing buffer whatever the request.
int32_t os_choose_pixel_format(os_device device, const os_pixel_format_request* request) {
    if (core_device_index(device) < 0 || !request) return 0;
    if (request->size != sizeof(os_pixel_format_request) || request->version != 1) return 0;
    const uint32_t needed = os_format_draw_to_window | os_format_support_gl;
    if ((request->flags & needed) != needed || request->pixel_type != os_format_type_rgba) return 0;
    return 1;
}

bool os_set_pixel_format(os_device device, int32_t format, const os_pixel_format_request* r) {
    const int i = core_device_index(device);
    if (i < 0 || format != 1 || !r) return false;
    return gl_driver_set_pixel_format(i, *r);
}
