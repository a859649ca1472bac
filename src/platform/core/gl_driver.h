// The portable half of device contexts and pixel formats (os_gl.cpp here),
// for the backends whose windows are their own device contexts (SDL, the
// browser): a window's device is the window itself for the window's whole
// life, and format 1 is the one pixel format there is for a request the
// backend can draw with. What setting it makes of the window is the
// backend's; each backend defines this once.
#pragma once

#include "platform/os_gl.h"

// --- The backend's ------------------------------------------------------------

// Window slot `window` takes format 1 for `request` (the device and the
// format number were checked); false when it cannot.
bool gl_driver_set_pixel_format(int window, const os_pixel_format_request& request);

// --- The core's -----------------------------------------------------------------

// The window slot (core_window_index) the device is, -1 for none.
int core_device_index(os_device device);
