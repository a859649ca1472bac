// Screen size and display modes.
#include "platform/os_display.h"
#include "platform/win32/win32_handles.h"

int32_t os_screen_width() {
    return GetSystemMetrics(SM_CXSCREEN);
}

int32_t os_screen_height() {
    return GetSystemMetrics(SM_CYSCREEN);
}

int32_t os_change_display_mode(const os_display_mode* mode, uint32_t flags) {
    if (!mode) return ChangeDisplaySettingsA(nullptr, 0);
    if (mode->size < sizeof(os_display_mode)) return os_mode_change_failed;
    DEVMODEA request = {};
    request.dmSize = sizeof request;
    // Our field bits are the system's: only those we carry are passed on.
    request.dmFields =
        mode->fields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY);
    request.dmBitsPerPel = mode->bits_per_pixel;
    request.dmPelsWidth = mode->width;
    request.dmPelsHeight = mode->height;
    request.dmDisplayFrequency = mode->refresh_hz;
    return ChangeDisplaySettingsA(&request, flags);
}

bool os_read_display_mode(os_display_mode* mode) {
    if (!mode || mode->size < sizeof(os_display_mode)) return false;
    DEVMODEA current = {};
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return false;
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = current.dmBitsPerPel;
    mode->width = current.dmPelsWidth;
    mode->height = current.dmPelsHeight;
    // 0 and 1 mean the hardware's default rate, which says nothing of the rate.
    mode->refresh_hz = current.dmDisplayFrequency > 1 ? current.dmDisplayFrequency : 0;
    return true;
}
