// Message boxes as dialogs of the core's own (os_dialog.cpp), for the
// backends whose system has no boxes with the keyboard's rules (SDL's take
// Return and Escape only): the text a line to a label and the buttons of
// ours, so that the keyboard works as in the system's boxes: the first button
// has the focus and is the default, Tab and the arrows go between the
// buttons, Space and Return press them, Escape and a close answer No (or OK).
#include "platform/os_message_box.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/os_dialog_paint.h"
#include "platform/os_dialog.h"

namespace {

constexpr int32_t margin = 12;
constexpr int32_t line_height = 16;
constexpr int32_t button_width = 75;
constexpr int32_t button_height = 23;
constexpr int32_t button_gap = 8;
constexpr size_t line_max = 12;
constexpr size_t line_length = 127; // a label's text holds 128 bytes with its end

struct box_button {
    int32_t answer;
    const char* text;
};

constexpr box_button ok_buttons[] = {{os_answer_ok, "OK"}};
constexpr box_button yes_no_buttons[] = {{os_answer_yes, "Yes"}, {os_answer_no, "No"}};

// The box being shown; a box shown from within one keeps the outer one's.
struct box_state {
    std::vector<std::string> lines;
    const box_button* buttons;
    int32_t button_count;
    int32_t cancel_answer; // what Escape and a close give
    const char* icon;      // the icon control's name, nullptr for none
    int32_t text_x, text_y;
    int32_t width, height;
};

// The icon the flags ask for, as our icon control names it.
const char* box_icon(uint32_t flags) {
    switch (flags & os_box_icon_mask) {
    case os_box_icon_stop:
        return "stop";
    case os_box_icon_exclamation:
        return "exclamation";
    case os_box_icon_information:
        return "information";
    default:
        return nullptr;
    }
}
const box_state* shown_box = nullptr;

intptr_t box_procedure(os_window dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    const box_state& box = *shown_box;
    if (message == os_msg_init_dialog) {
        const uint32_t label = os_style_child | os_style_visible | os_static_left;
        if (box.icon)
            os_create_control(0, "STATIC", box.icon,
                              os_style_child | os_style_visible | os_static_icon, margin, margin,
                              dialog_icon_size, dialog_icon_size, dialog, -1, os_instance{});
        for (size_t i = 0; i < box.lines.size(); i++)
            os_create_control(0, "STATIC", box.lines[i].c_str(), label, box.text_x,
                              box.text_y + int32_t(i) * line_height,
                              box.width - box.text_x - margin, line_height, dialog, -1,
                              os_instance{});
        const int32_t row = box.button_count * button_width + (box.button_count - 1) * button_gap;
        int32_t x = (box.width - row) / 2;
        const int32_t y = box.height - margin - button_height;
        for (int32_t i = 0; i < box.button_count; i++, x += button_width + button_gap)
            os_create_control(
                0, "BUTTON", box.buttons[i].text,
                os_style_child | os_style_visible | os_style_tab_stop | os_button_push, x, y,
                button_width, button_height, dialog, box.buttons[i].answer, os_instance{});
        os_send_control_message(dialog, os_msg_dialog_set_default_id,
                                uintptr_t(box.buttons[0].answer), 0);
        return true; // the focus to the first button
    }
    if (message == os_msg_command) {
        const int32_t id = int32_t(os_command_id(wparam));
        for (int32_t i = 0; i < box.button_count; i++)
            if (id == box.buttons[i].answer) os_end_dialog(dialog, id);
        if (id == os_id_cancel) os_end_dialog(dialog, box.cancel_answer);
    }
    return false;
}

void put16(std::vector<uint8_t>& t, size_t at, uint32_t v) {
    t[at] = uint8_t(v);
    t[at + 1] = uint8_t(v >> 8);
}

} // namespace

int32_t os_message_box(os_window, const char* text, const char* caption, uint32_t flags) {
    box_state box{};
    const bool yes_no = (flags & os_box_buttons_mask) == os_box_yes_no;
    box.buttons = yes_no ? yes_no_buttons : ok_buttons;
    box.button_count = yes_no ? 2 : 1;
    box.cancel_answer = yes_no ? os_answer_no : os_answer_ok;
    const char* title = caption ? caption : "";
    const char* body = text ? text : "";
    for (const char* p = body; box.lines.size() < line_max;) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        box.lines.emplace_back(p, n < line_length ? n : line_length);
        if (!end) break;
        p = end + 1;
    }
    int32_t text_width = 0;
    for (const std::string& line : box.lines) {
        const int32_t w = dialog_text_width(line.c_str());
        if (w > text_width) text_width = w;
    }
    // Beside an icon the text is centred on it where it is the shorter.
    box.icon = box_icon(flags);
    const int32_t text_height = int32_t(box.lines.size()) * line_height;
    const int32_t icon_height = box.icon ? dialog_icon_size : 0;
    box.text_x = margin + (box.icon ? dialog_icon_size + margin : 0);
    box.text_y = margin + (icon_height > text_height ? (icon_height - text_height) / 2 : 0);
    const int32_t content_width = box.text_x - margin + text_width;
    const int32_t content_height = text_height > icon_height ? text_height : icon_height;
    const int32_t row = box.button_count * button_width + (box.button_count - 1) * button_gap;
    box.width = (content_width > row ? content_width : row) + 2 * margin;
    box.height = margin + content_height + margin + button_height + margin;

    // The template: popup, caption, system menu, modal frame, centred; the
    // size in dialog units (two pixels each way with the system font's base).
    std::vector<uint8_t> t(22 + 2 * (std::strlen(title) + 1) + 2, 0);
    const uint32_t style = 0x80000000u | os_style_caption | os_style_system_menu |
                           os_dialog_modal_frame | os_dialog_centre;
    put16(t, 0, style & 0xFFFF);
    put16(t, 2, style >> 16);
    put16(t, 14, uint32_t((box.width * 4 + os_dialog_base_x - 1) / os_dialog_base_x));
    put16(t, 16, uint32_t((box.height * 8 + os_dialog_base_y - 1) / os_dialog_base_y));
    // The captions are ASCII: a byte to a UTF-16 unit.
    for (size_t i = 0; title[i]; i++) put16(t, 22 + 2 * i, uint8_t(title[i]));

    const box_state* outer = shown_box;
    shown_box = &box;
    const intptr_t answer =
        os_dialog_box_indirect(os_instance{}, t.data(), os_window{}, box_procedure, 0);
    shown_box = outer;
    if (answer < 0) {
        // No way to show it (no display): the terminal is the last place left.
        std::fprintf(stderr, "%s: %s\n", title, body);
        return os_answer_none;
    }
    return int32_t(answer);
}
