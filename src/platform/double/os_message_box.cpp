// The double's message boxes: logged with their owner, caption, flags and
// text, answered from the script.
#include "platform/os_message_box.h"

#include "platform/double/double_internal.h"

int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags) {
    os_double_record(std::string("message_box owner=") + double_hex(uintptr_t(owner)) +
                     " caption=" + (caption ? caption : "") + " flags=" + double_hex(flags) +
                     " text=" + (text ? text : ""));
    if (!os_double.box_answers.empty()) {
        const int32_t answer = os_double.box_answers.front();
        os_double.box_answers.pop_front();
        return answer;
    }
    return (flags & os_box_buttons_mask) == os_box_yes_no ? os_answer_no : os_answer_ok;
}
