#include "shell/launcher.h"

#include <iterator>

#include "music/music.h"
#include "music/tunes.h"
#include "shell/shell.h"
#include "timeline/display_settings.h"

const char launcher_title[] = "Amiga Cracktro Remake";
const bool launcher_vsync_initial = true;

namespace {

struct launcher_control {
    int32_t id;
    const char* class_name;
    const char* text;
    uint32_t kind;
    int32_t x, y, width, height; // pixels of the dialog's client area
};

// In the order they are made, each a tab stop. The focus goes round them top
// to bottom, Retro! first: once made they are put in that order
// (launcher_focus_order). Retro! is made a plain push button and becomes the
// dialog's default one: Return presses the push button with the focus, and
// Retro! while the focus is on a check box.
const launcher_control launcher_buttons[] = {
    {launcher_id_vsync, "BUTTON", "VSync", os_button_auto_check_box, 176, 50, 60, 15},
    {launcher_id_fullscreen, "BUTTON", "FullScreen", os_button_auto_check_box, 176, 20, 90, 15},
    {launcher_id_retro, "BUTTON", "Retro!", os_button_push, 110, 80, 80, 30},
    {launcher_id_die, "BUTTON", "or Die!", os_button_push, 238, 80, 80, 30},
};

const launcher_control launcher_picture = {launcher_id_picture,
                                           "STATIC",
                                           "",
                                           os_static_bitmap | os_static_real_size_image |
                                               os_static_centre_image | os_static_sunken,
                                           10,
                                           5,
                                           75,
                                           110};

// Made at initialisation, deleted once the dialog has ended.
os_image launcher_picture_image{};

void put_u16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void put_u32(uint8_t* at, uint32_t v) {
    put_u16(at, v & 0xFFFF);
    put_u16(at + 2, v >> 16);
}

os_window launcher_create(os_window dialog, const launcher_control& c, uint32_t more_style) {
    return os_create_control(0, c.class_name, c.text,
                             os_style_child | os_style_visible | more_style | c.kind, c.x, c.y,
                             c.width, c.height, dialog, c.id, os_module_instance());
}

void launcher_set_check(os_window box, bool checked) {
    os_send_control_message(box, os_msg_button_set_check,
                            checked ? os_check_checked : os_check_unchecked, 0);
}

void launcher_initialise(os_window dialog) {
    display_settings.vsync = launcher_vsync_initial;
    os_window made[std::size(launcher_buttons)];
    for (size_t i = 0; i < std::size(launcher_buttons); i++)
        made[i] = launcher_create(dialog, launcher_buttons[i], os_style_tab_stop);
    // Made VSync, FullScreen, Retro!, or Die!; put Retro!, or Die!,
    // FullScreen, VSync: the first tab stop, which the dialog gives the focus
    // when initialisation returns true, is Retro!, and from there Tab goes
    // round top to bottom.
    os_place_control_after(made[1], made[3]);
    os_place_control_after(made[0], made[1]);
    os_send_control_message(dialog, os_msg_dialog_set_default_id, launcher_id_retro, 0);
    // The table's first two, VSync and FullScreen. The boxes tick themselves
    // on a click and the procedure only follows them: no handle is kept.
    launcher_set_check(made[0], display_settings.vsync);
    launcher_set_check(made[1], display_settings.fullscreen);

    // Without the picture or its control the dialog opens all the same.
    const os_window picture = launcher_create(dialog, launcher_picture, 0);
    launcher_picture_image = os_load_image(os_module_instance(), launcher_picture_resource,
                                           os_image_bitmap, 0, 0, os_image_create_dib_section);
    os_send_control_message(picture, os_msg_static_set_image, os_image_bitmap,
                            intptr_t(uintptr_t(launcher_picture_image)));

    music_start(dialog_tune_image, dialog_tune_image_length);
    music_resume();
}

// Every way out stops the dialog tune before the dialog goes, so that the
// player is free for the main tune.
void launcher_leave(os_window dialog, bool leave_program) {
    exit_requested = leave_program;
    music_stop();
    os_end_dialog(dialog, 0);
}

} // namespace

void launcher_reset() {
    launcher_picture_image = {};
}

void launcher_fill_template(uint8_t* block) {
    put_u32(block + 0, launcher_dialog_style);
    put_u32(block + 4, 0); // extended style
    put_u16(block + 8, 0); // controls: all made at initialisation
    put_u16(block + 10, 0);
    put_u16(block + 12, 0);
    put_u16(block + 14, uint16_t(launcher_width_units));
    put_u16(block + 16, uint16_t(launcher_height_units));
    put_u16(block + 18, 0); // no menu
    put_u16(block + 20, 0); // the system's dialog class
    uint16_t title[launcher_title_units];
    const int32_t units = os_ansi_to_utf16(launcher_title, -1, title, launcher_title_units);
    for (int32_t i = 0; i < units; i++) put_u16(block + 22 + 2 * i, title[i]);
}

bool run_launcher_dialog() {
    const os_global_memory block = os_global_alloc(os_memory_zero_init, launcher_template_size);
    if (block == os_global_memory{}) return false;
    uint8_t* bytes = static_cast<uint8_t*>(os_global_lock(block));
    if (!bytes) {
        os_global_free(block);
        return false;
    }
    launcher_fill_template(bytes);
    // The outcome is in the flags; a dialog that could not be made leaves them.
    os_dialog_box_indirect(os_module_instance(), bytes, os_window{}, launcher_dialog_procedure, 0);
    os_global_unlock(block);
    os_global_free(block);
    // The picture outlived its control; now it can go.
    if (launcher_picture_image != os_image{}) os_delete_image(launcher_picture_image);
    launcher_reset();
    return true;
}

intptr_t launcher_dialog_procedure(os_window dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case os_msg_init_dialog:
        launcher_initialise(dialog);
        // The dialog gives the focus to the first tab stop, Retro!.
        return true;
    case os_msg_command:
        // The control alone decides; the notification is not looked at.
        switch (os_command_id(wparam)) {
        case launcher_id_retro:
            launcher_leave(dialog, false);
            break;
        case launcher_id_die:
            launcher_leave(dialog, true);
            break;
        case launcher_id_vsync:
            display_settings.vsync = !display_settings.vsync;
            break;
        case launcher_id_fullscreen:
            display_settings.fullscreen = !display_settings.fullscreen;
            break;
        default:
            break;
        }
        break;
    case os_msg_close:
        launcher_leave(dialog, true);
        break;
    default:
        break;
    }
    return false;
}
