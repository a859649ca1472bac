// The double's script and its log of calls, and the reset that puts every
// service of the double back as at process start.
#include <cstdio>

#include "platform/double/double_internal.h"
#include "platform/double/os_double_audio.h"

os_double_script os_double;

namespace {

std::vector<std::string> double_log;

} // namespace

std::string double_hex(uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

void os_double_reset() {
    os_double = os_double_script{};
    double_log.clear();
    double_process_reset();
    double_window_reset();
    double_display_reset();
    double_gl_reset();
    double_dialog_reset();
    os_double_audio_reset();
}

const std::vector<std::string>& os_double_calls() {
    return double_log;
}

void os_double_record(const std::string& call) {
    double_log.push_back(call);
}
