// Modal dialogs from an in-memory template, child controls, pictures, global
// memory and ANSI to UTF-16: the system's own calls, our constants being its
// values.
#include "platform/os_dialog.h"
#include "platform/resources.h"
#include "platform/win32/win32_handles.h"

namespace {

// The program's procedure for the dialog being made: the system calls ours,
// which keeps the program's in the dialog once it is known there.
os_dialog_procedure win32_starting_procedure = nullptr;

// The dialog class has no icon of its own: the title bar and the task bar
// show the program's, as the intro window's class gives it.
void win32_set_program_icon(HWND dialog) {
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    const HANDLE large_icon =
        LoadImageA(instance, MAKEINTRESOURCEA(resource_icon), IMAGE_ICON, big, big, LR_SHARED);
    const HANDLE small_icon =
        LoadImageA(instance, MAKEINTRESOURCEA(resource_icon), IMAGE_ICON, small, small, LR_SHARED);
    if (large_icon)
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large_icon));
    if (small_icon)
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
}

INT_PTR CALLBACK win32_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) win32_set_program_icon(dialog);
    auto procedure = reinterpret_cast<os_dialog_procedure>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!procedure) {
        procedure = win32_starting_procedure;
        if (!procedure) return FALSE;
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(procedure));
    }
    return procedure(win32_window_handle(dialog), message, wparam, lparam);
}

HGLOBAL win32_memory(os_global_memory block) {
    return reinterpret_cast<HGLOBAL>(uintptr_t(block));
}

} // namespace

os_global_memory os_global_alloc(uint32_t flags, size_t bytes) {
    return os_global_memory(reinterpret_cast<uintptr_t>(GlobalAlloc(flags, bytes)));
}

void* os_global_lock(os_global_memory block) {
    return block == os_global_memory{} ? nullptr : GlobalLock(win32_memory(block));
}

void os_global_unlock(os_global_memory block) {
    if (block != os_global_memory{}) GlobalUnlock(win32_memory(block));
}

os_global_memory os_global_free(os_global_memory block) {
    if (block == os_global_memory{}) return block;
    return os_global_memory(reinterpret_cast<uintptr_t>(GlobalFree(win32_memory(block))));
}

int32_t os_ansi_to_utf16(const char* text, int32_t length, uint16_t* out, int32_t capacity) {
    if (!text || capacity < 0 || (capacity > 0 && !out)) return 0;
    // UTF-16 units are Windows' wide characters.
    static_assert(sizeof(wchar_t) == sizeof(uint16_t));
    return MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<wchar_t*>(out), capacity);
}

intptr_t os_dialog_box_indirect(os_instance instance, const void* dialog_template, os_window owner,
                                os_dialog_procedure procedure, intptr_t init_param) {
    if (!dialog_template || !procedure) return -1;
    const os_dialog_procedure outer = win32_starting_procedure;
    win32_starting_procedure = procedure;
    const intptr_t result = DialogBoxIndirectParamA(
        win32_instance(instance), static_cast<const DLGTEMPLATE*>(dialog_template),
        win32_window(owner), win32_dialog_procedure, init_param);
    win32_starting_procedure = outer;
    return result;
}

bool os_end_dialog(os_window dialog, intptr_t result) {
    return EndDialog(win32_window(dialog), result);
}

os_window os_create_control(uint32_t ex_style, const char* class_name, const char* text,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            os_window parent, int32_t id, os_instance instance) {
    // A child's menu handle is its control id.
    const HWND control = CreateWindowExA(
        ex_style, class_name, text, style, x, y, width, height, win32_window(parent),
        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), win32_instance(instance), nullptr);
    return win32_window_handle(control);
}

intptr_t os_send_control_message(os_window control, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
    const HWND w = win32_window(control);
    return IsWindow(w) ? SendMessageA(w, message, wparam, lparam) : 0;
}

bool os_place_control_after(os_window control, os_window after) {
    // HWND_TOP is the null handle: {} puts the control first.
    return SetWindowPos(win32_window(control), win32_window(after), 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

os_image os_load_image(os_instance instance, int32_t resource_id, uint32_t type, int32_t width,
                       int32_t height, uint32_t flags) {
    const HANDLE image = LoadImageA(win32_instance(instance), MAKEINTRESOURCEA(resource_id), type,
                                    width, height, flags);
    return os_image(reinterpret_cast<uintptr_t>(image));
}

bool os_delete_image(os_image image) {
    return image != os_image{} && DeleteObject(reinterpret_cast<HGDIOBJ>(uintptr_t(image)));
}
