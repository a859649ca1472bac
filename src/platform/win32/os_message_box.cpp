// Message boxes: our flags and answers are the system's.
#include "platform/os_message_box.h"
#include "platform/win32/win32_handles.h"

int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags) {
    return MessageBoxA(win32_window(owner), text ? text : "", caption ? caption : "",
                       flags & (os_box_buttons_mask | os_box_icon_mask));
}
