// Modal message boxes with a caption, a text, an icon and OK or Yes/No.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

// Buttons, icons, answers.
constexpr uint32_t os_box_ok = 0x00;
constexpr uint32_t os_box_yes_no = 0x04;
constexpr uint32_t os_box_icon_stop = 0x10;
constexpr uint32_t os_box_icon_exclamation = 0x30;
constexpr uint32_t os_box_icon_information = 0x40;
constexpr uint32_t os_box_task_modal = 0x2000; // holds every window of the program, not one
constexpr uint32_t os_box_buttons_mask = 0x0F;
constexpr uint32_t os_box_icon_mask = 0xF0;
constexpr int32_t os_answer_none = 0; // the box could not be shown
constexpr int32_t os_answer_ok = 1;
constexpr int32_t os_answer_yes = 6;
constexpr int32_t os_answer_no = 7;

// Returns one of the answers.
int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags);
