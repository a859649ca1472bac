#include "shell/screensaver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

const char screensaver_sound_setting[] = "ScreensaverSound";

namespace {

bool ends_with_scr(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    if (n < 4) return false;
    const char* tail = path + n - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 's' && (tail[2] | 0x20) == 'c' &&
           (tail[3] | 0x20) == 'r';
}

} // namespace

bool screensaver_window_number(const char* text, uint64_t* window) {
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (*end != '\0' || v == 0 || errno != 0) return false;
    *window = v;
    return true;
}

screensaver_request screensaver_parse(int argc, const char* const* argv) {
    screensaver_request r;
    if (argc < 2) {
        if (argc == 1 && ends_with_scr(argv[0])) r.kind = screensaver_settings;
        return r;
    }
    const char* word = argv[1];
    if ((word[0] != '/' && word[0] != '-') || word[1] == '\0') return r;
    const char letter = char(word[1] | 0x20);
    const char* rest = word + 2;
    if (letter != 's' && letter != 'p' && letter != 'c') return r;
    if (*rest != '\0' && *rest != ':') return r;
    switch (letter) {
    case 's':
        r.kind = (*rest == '\0' && argc == 2) ? screensaver_show : screensaver_bad;
        break;
    case 'c':
        // The settings' owner window is of no use to a box of our own.
        r.kind = screensaver_settings;
        break;
    default: {
        const char* number = *rest == ':' ? rest + 1 : (argc > 2 ? argv[2] : nullptr);
        const int words = *rest == ':' ? 2 : 3;
        r.kind = (argc == words && screensaver_window_number(number, &r.window))
                     ? screensaver_preview
                     : screensaver_bad;
        break;
    }
    }
    return r;
}

bool screensaver_sound_on() {
    uint32_t value = 0;
    return os_read_setting(screensaver_sound_setting, &value) && value == 1;
}

void screensaver_ask_settings() {
    const bool now = screensaver_sound_on();
    const int32_t answer = os_message_box(
        os_window{},
        now ? "Play the intro's music while the screensaver shows?\n(It plays now.)"
            : "Play the intro's music while the screensaver shows?\n(It is silent now.)",
        "Amiga Cracktro Remake", os_box_yes_no | os_box_icon_information);
    if (answer == os_answer_yes || answer == os_answer_no)
        os_write_setting(screensaver_sound_setting, answer == os_answer_yes ? 1 : 0);
}
