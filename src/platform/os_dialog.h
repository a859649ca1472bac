// Modal dialogs built from a template in memory, the child controls a dialog
// procedure creates at run time (push buttons, check boxes, a picture), the
// pictures they show, and what making such a template takes: a block of
// global memory and the conversion of an ANSI text to UTF-16.
//
// Shaped so that a native port passes every call straight on: the constants
// have the values of that system's own, handles are the system's handles, and
// the template is the system's in-memory dialog template, read as it reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_types.h"
#include "platform/os_window.h"

// --- Global memory (GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree) ------

enum class os_global_memory : uintptr_t {};

constexpr uint32_t os_memory_fixed = 0x0000;     // the handle is the block's address
constexpr uint32_t os_memory_moveable = 0x0002;  // reached through os_global_lock only
constexpr uint32_t os_memory_zero_init = 0x0040; // every byte 0 when obtained

// A block of `bytes` bytes; {} when it cannot be had.
os_global_memory os_global_alloc(uint32_t flags, size_t bytes);
// The block's address while locked (a fixed block is always at it); nullptr
// for no block.
void* os_global_lock(os_global_memory block);
void os_global_unlock(os_global_memory block);
// {} when the block is gone, the block itself when it could not be freed.
os_global_memory os_global_free(os_global_memory block);

// --- Text (MultiByteToWideChar on the ANSI code page, no flags) -------------

// Converts `length` bytes of `text` (-1: up to and with its terminating zero)
// into UTF-16 units at `out`, which holds `capacity` of them. Returns the
// units written, the terminator included when it was converted; with a
// capacity of 0, the units that would be written. 0 when they do not fit
// (then what `out` holds is undefined) or the arguments are bad.
int32_t os_ansi_to_utf16(const char* text, int32_t length, uint16_t* out, int32_t capacity);

// --- The dialog (DialogBoxIndirectParamA, EndDialog) ------------------------

// Messages a dialog procedure gets besides the window messages of
// os_window.h (os_msg_close among them):
// initialisation, before the dialog is shown: wparam the control to get the
// focus (none here, as the template has no controls), lparam the caller's value.
// A procedure that returns true has the focus given to the first control with
// os_style_tab_stop in the controls' order (os_place_control_after).
constexpr uint32_t os_msg_init_dialog = 0x0110;
// A command: low word of wparam the control's id, high word its notification,
// lparam the control (none for a command from the keyboard).
constexpr uint32_t os_msg_command = 0x0111;

// Commands the dialog itself sends: Return when no push button has the
// focus (the default push button's, os_id_ok while there is none), Escape.
constexpr int32_t os_id_ok = 1;
constexpr int32_t os_id_cancel = 2;
// Notification of a button that was clicked, by the mouse or from the keyboard.
constexpr uint32_t os_button_clicked = 0;

constexpr uint32_t os_command_id(uintptr_t wparam) {
    return uint32_t(wparam & 0xFFFF);
}
constexpr uint32_t os_command_notification(uintptr_t wparam) {
    return uint32_t((wparam >> 16) & 0xFFFF);
}

// Styles of the dialog in its template.
constexpr uint32_t os_style_caption = 0x00C00000u; // title bar, border and dialog frame
constexpr uint32_t os_style_system_menu = 0x00080000u;
constexpr uint32_t os_style_minimise_box = 0x00020000u;
constexpr uint32_t os_dialog_set_font = 0x0040; // a font entry follows the title
constexpr uint32_t os_dialog_modal_frame = 0x0080;
constexpr uint32_t os_dialog_centre = 0x0800; // centred on the screen

// Base units of the system font, in which dialog units are counted: a
// horizontal dialog unit is a quarter of base_x pixels, a vertical one an
// eighth of base_y.
constexpr int32_t os_dialog_base_x = 8;
constexpr int32_t os_dialog_base_y = 16;

// Dialog procedure: dialog, message, wparam, lparam; true when it has dealt
// with the message, false to leave it to the dialog's default handling.
using os_dialog_procedure = intptr_t (*)(os_window, uint32_t, uintptr_t, intptr_t);

// Runs a modal dialog from `dialog_template` (the system's in-memory template:
// style, extended style, number of controls, x, y, width and height in dialog
// units, menu, class, UTF-16 title, all little-endian; 16-bit aligned).
// Creates the dialog, sends `procedure` the initialisation with `init_param`,
// shows the dialog (unless it already ended) and runs its own message loop
// until the procedure calls os_end_dialog, then destroys the dialog and its
// controls. The dialog's defaults: Escape sends the command os_id_cancel,
// Return the focused push button's command or os_id_ok, Tab and Shift+Tab
// move the focus among the buttons and Space clicks the focused one; the
// close button, the system menu's Close and Alt+F4 send os_msg_close, and a
// close left to the default sends os_id_cancel. Returns the result given to
// os_end_dialog, or -1 when the dialog could not be created (then the
// procedure was never called).
intptr_t os_dialog_box_indirect(os_instance instance, const void* dialog_template, os_window owner,
                                os_dialog_procedure procedure, intptr_t init_param);
// Ends the modal loop of `dialog` once the procedure returns; its result is
// what os_dialog_box_indirect returns. False for no dialog.
bool os_end_dialog(os_window dialog, intptr_t result);

// --- Child controls (CreateWindowExA with a parent, SendMessageA) -----------

constexpr uint32_t os_style_child = 0x40000000u;
constexpr uint32_t os_style_tab_stop = 0x00010000u;

// Class "BUTTON": the low four bits of the style say the kind.
constexpr uint32_t os_button_push = 0x00;
constexpr uint32_t os_button_default_push = 0x01;
constexpr uint32_t os_button_check_box = 0x02;      // the owner sets its check mark
constexpr uint32_t os_button_auto_check_box = 0x03; // toggles its own mark when clicked
constexpr uint32_t os_button_kind_mask = 0x0F;

// Class "STATIC": the low five bits say the kind.
constexpr uint32_t os_static_left = 0x00; // left-aligned text
constexpr uint32_t os_static_icon = 0x03; // an icon, which the text names
constexpr uint32_t os_static_bitmap = 0x0E;
constexpr uint32_t os_static_kind_mask = 0x1F;
constexpr uint32_t os_static_centre_image = 0x0200;    // the picture centred in the control
constexpr uint32_t os_static_real_size_image = 0x0800; // the control keeps its own size
constexpr uint32_t os_static_sunken = 0x1000;          // a one-pixel sunken edge

// Messages to controls, and to a dialog: its default push button is the one
// with the id given (wparam); Return presses it while no push button has the
// focus, and it shows the black frame then.
constexpr uint32_t os_msg_dialog_set_default_id = 0x0401;
constexpr uint32_t os_msg_button_get_check = 0x00F0; // returns the check state
constexpr uint32_t os_msg_button_set_check = 0x00F1; // wparam the new state; returns 0
constexpr uint32_t os_msg_static_set_image = 0x0172; // wparam the image type, lparam the
                                                     // image; returns the one it replaced
constexpr uint32_t os_msg_static_get_image = 0x0173;
constexpr uintptr_t os_check_unchecked = 0;
constexpr uintptr_t os_check_checked = 1;

// A child window of `parent` (a dialog) of class "BUTTON" or "STATIC", with
// `text`, the style and the position and size in pixels of the parent's
// client area; `id` is its control id (where a top-level window would name its
// menu). {} when it cannot be made.
os_window os_create_control(uint32_t ex_style, const char* class_name, const char* text,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            os_window parent, int32_t id, os_instance instance);
// Sends a message to a control (or a dialog) and returns its answer (0 for
// neither).
intptr_t os_send_control_message(os_window control, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);
// The controls' order, in which Tab and the arrows move the focus, is the
// order they were made in; this moves `control` to just after `after`, or to
// the front for {} (SetWindowPos with no move, no size, no activation).
bool os_place_control_after(os_window control, os_window after);

// --- Pictures (LoadImageA from the program's resources, DeleteObject) -------

enum class os_image : uintptr_t {};

constexpr uint32_t os_image_bitmap = 0;
constexpr uint32_t os_image_create_dib_section = 0x2000; // kept device-independent

// The program's resource `resource_id` of `type` (os_image_bitmap), at its own
// size when width and height are 0. {} when there is none or it cannot be read.
os_image os_load_image(os_instance instance, int32_t resource_id, uint32_t type, int32_t width,
                       int32_t height, uint32_t flags);
// False for no image. An image must outlive the controls that show it.
bool os_delete_image(os_image image);
