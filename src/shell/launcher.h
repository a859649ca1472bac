// The launcher: a small modal dialog, built at run time, in which the user
// ticks full screen and vsync while the dialog tune plays, then starts the
// intro ("Retro!") or leaves ("or Die!", or closing the dialog). It leaves
// its choice in display_settings.fullscreen, display_settings.vsync and
// exit_requested.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os.h"

constexpr size_t launcher_template_size = 512;
constexpr uint32_t launcher_dialog_style = os_style_popup | os_style_caption |
                                           os_style_system_menu | os_style_minimise_box |
                                           os_dialog_modal_frame | os_dialog_centre;
constexpr int16_t launcher_width_units = 180;
constexpr int16_t launcher_height_units = 60;
constexpr int32_t launcher_title_units = 128; // UTF-16 units the title may take

constexpr int32_t launcher_id_retro = 500;
constexpr int32_t launcher_id_die = 501;
constexpr int32_t launcher_id_vsync = 502;
constexpr int32_t launcher_id_fullscreen = 503;
constexpr int32_t launcher_id_picture = 505;
constexpr int32_t launcher_picture_resource = 103;

extern const char launcher_title[];
// The VSync box's state when the launcher opens.
extern const bool launcher_vsync_initial;

// Fills a zero-filled block of launcher_template_size bytes with the dialog's
// template: no controls, no font, the title in UTF-16.
void launcher_fill_template(uint8_t* block);
// Runs the launcher to its end. False only when the memory for its template
// cannot be had; a dialog that cannot be shown leaves everything as it was.
bool run_launcher_dialog();
intptr_t launcher_dialog_procedure(os_window dialog, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam);
// No picture remembered, as at program start.
void launcher_reset();
