// The double's screen and display modes, answered from the script.
#include "platform/os_display.h"

#include "platform/double/double_internal.h"

namespace {

os_display_mode double_mode{};

} // namespace

void double_display_reset() {
    double_mode = {};
}

const os_display_mode& os_double_last_mode() {
    return double_mode;
}

int32_t os_screen_width() {
    os_double_record("screen_width");
    return os_double.screen_width;
}

int32_t os_screen_height() {
    os_double_record("screen_height");
    return os_double.screen_height;
}

int32_t os_change_display_mode(const os_display_mode* mode, uint32_t flags) {
    if (!mode) {
        os_double_record("change_display_mode none flags=" + double_hex(flags));
        return os_double.display_restore_ok ? os_mode_change_done : os_mode_change_failed;
    }
    double_mode = *mode;
    os_double_record("change_display_mode " + std::to_string(mode->width) + "x" +
                     std::to_string(mode->height) + "x" + std::to_string(mode->bits_per_pixel) +
                     "@" + std::to_string(mode->refresh_hz) +
                     " fields=" + double_hex(mode->fields) + " flags=" + double_hex(flags));
    return os_double.display_change_answer;
}

bool os_read_display_mode(os_display_mode* mode) {
    os_double_record("read_display_mode");
    if (!mode || !os_double.display_mode_readable) return false;
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = 32;
    mode->width = uint32_t(os_double.screen_width);
    mode->height = uint32_t(os_double.screen_height);
    mode->refresh_hz = os_double.display_refresh_hz;
    return true;
}
