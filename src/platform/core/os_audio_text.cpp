// The sound device's error texts for the backends whose system has none of
// its own (SDL, the browser): one text a result code, in the system's words.
#include <cstdio>

#include "platform/os_audio.h"

namespace {

const char* core_wave_text(uint32_t error) {
    switch (error) {
    case os_wave_ok:
        return "The command completed successfully.";
    case os_wave_error:
        return "The sound device reported an unspecified error.";
    case os_wave_bad_device_id:
        return "There is no sound output device.";
    case os_wave_not_enabled:
        return "The sound driver could not be enabled.";
    case os_wave_allocated:
        return "The sound output device is already in use.";
    case os_wave_invalid_handle:
        return "The sound device handle is not valid.";
    case os_wave_no_driver:
        return "There is no sound driver.";
    case os_wave_no_memory:
        return "There is not enough memory for the sound device.";
    case os_wave_not_supported:
        return "The sound device does not support this function.";
    case os_wave_bad_error_number:
        return "The error number is not known.";
    case os_wave_invalid_flag:
        return "A flag passed to the sound device is not valid.";
    case os_wave_invalid_parameter:
        return "A parameter passed to the sound device is not valid.";
    case os_wave_handle_busy:
        return "The sound device is in use by another thread, such as its completion routine.";
    case os_wave_bad_format:
        return "The sound device cannot play this format.";
    case os_wave_still_playing:
        return "Buffers are still queued on the sound device.";
    case os_wave_unprepared:
        return "The sound buffer's header has not been prepared.";
    case os_wave_synchronous_only:
        return "The sound device can only be used synchronously.";
    default:
        return nullptr;
    }
}

} // namespace

uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size) {
    if (!text || size == 0) return os_wave_invalid_parameter;
    const char* known = core_wave_text(error);
    std::snprintf(text, size, "%s", known ? known : "");
    return known ? os_wave_ok : os_wave_bad_error_number;
}
