// Message boxes as the browser's own: an alert for OK, a confirm for Yes/No
// (its OK answers Yes). Both hold the page until answered, as a task-modal
// box holds the program.
#include "platform/os_message_box.h"

#include <emscripten.h>

#include "platform/web/web_internal.h"

// clang-format off
EM_JS(int, web_box, (const char* text, const char* caption, int yes_no), {
    var message = UTF8ToString(caption) + '\n\n' + UTF8ToString(text);
    if (typeof window == 'undefined' || !window.alert) return 0;
    if (yes_no) return window.confirm(message) ? 6 : 7;
    window.alert(message);
    return 1;
});
// clang-format on

int32_t os_message_box(os_window, const char* text, const char* caption, uint32_t flags) {
    return web_box(text ? text : "", caption ? caption : "",
                   (flags & os_box_buttons_mask) == os_box_yes_no);
}
