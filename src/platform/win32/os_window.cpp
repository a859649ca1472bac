// Window classes, windows, the message queue and the window procedure,
// cursor and timers: the system's own calls. Message numbers, styles, keys
// and commands are the system's values already, so they pass straight on.
#include <cstring>

#include "platform/os_window.h"
#include "platform/win32/win32_handles.h"

namespace {

// The system calls one procedure of ours for every window of our classes; it
// finds the program's procedure by the window's class.
constexpr int win32_max_classes = 8;
constexpr size_t win32_name_length = 64;

struct win32_class {
    ATOM atom;
    HINSTANCE instance;
    char name[win32_name_length];
    os_window_procedure procedure;
};

win32_class win32_classes[win32_max_classes];

// The windows laid over the screen, with the style and place each goes back to.
constexpr int win32_max_filled = 4;
struct win32_filled {
    HWND window;
    LONG_PTR style;
    RECT place;
};
win32_filled win32_filled_windows[win32_max_filled];

win32_filled* win32_filled_of(HWND window) {
    for (win32_filled& f : win32_filled_windows)
        if (f.window == window) return &f;
    return nullptr;
}

os_window_procedure win32_procedure_of(HWND window) {
    const ATOM atom = ATOM(GetClassWord(window, GCW_ATOM));
    for (const win32_class& c : win32_classes)
        if (c.atom != 0 && c.atom == atom) return c.procedure;
    return nullptr;
}

LRESULT CALLBACK win32_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const os_window_procedure procedure = win32_procedure_of(window);
    if (!procedure) return DefWindowProcA(window, message, wparam, lparam);
    return procedure(win32_window_handle(window), message, wparam, lparam);
}

MSG win32_message(const os_message* message) {
    MSG m = {};
    m.hwnd = win32_window(message->window);
    m.message = message->id;
    m.wParam = message->wparam;
    m.lParam = message->lparam;
    m.time = GetMessageTime();
    return m;
}

} // namespace

bool os_register_class(const os_window_class* window_class) {
    if (!window_class || !window_class->procedure || !window_class->name) return false;
    if (std::strlen(window_class->name) >= win32_name_length) return false;
    win32_class* slot = nullptr;
    for (win32_class& c : win32_classes)
        if (c.atom == 0 && !slot) slot = &c;
    if (!slot) return false;

    const HINSTANCE instance = win32_instance(window_class->instance);
    WNDCLASSEXA c = {};
    c.cbSize = sizeof c;
    c.style = window_class->style;
    c.lpfnWndProc = win32_window_procedure;
    c.hInstance = instance;
    // A resource that cannot be had leaves the system's default.
    if (window_class->icon_id)
        c.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(window_class->icon_id));
    c.hCursor = window_class->cursor_id
                    ? LoadCursorA(instance, MAKEINTRESOURCEA(window_class->cursor_id))
                    : nullptr;
    if (!c.hCursor) c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = window_class->name;
    const ATOM atom = RegisterClassExA(&c);
    if (atom == 0) return false;
    *slot = {atom, instance, {}, window_class->procedure};
    std::strcpy(slot->name, window_class->name);
    return true;
}

bool os_unregister_class(const char* name, os_instance instance) {
    if (!name) return false;
    const HINSTANCE module = win32_instance(instance);
    if (!UnregisterClassA(name, module)) return false;
    // Class names are compared without regard to case, as the system does.
    for (win32_class& c : win32_classes)
        if (c.atom != 0 && c.instance == module && lstrcmpiA(c.name, name) == 0) c = {};
    return true;
}

os_window os_create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           os_window parent, os_instance instance) {
    const HWND window =
        CreateWindowExA(ex_style, class_name, title, style, x, y, width, height,
                        win32_window(parent), nullptr, win32_instance(instance), nullptr);
    return win32_window_handle(window);
}

// A child filling the other program's window (the control panel's preview):
// Windows draws a child's pixels inside its parent, and the parent keeps
// its own. There is no root window to draw in.
os_window os_adopt_window(uint64_t native, const char* class_name, int32_t* width,
                          int32_t* height) {
    const HWND parent = reinterpret_cast<HWND>(uintptr_t(native));
    RECT r{};
    if (!width || !height || !parent || !IsWindow(parent) || !GetClientRect(parent, &r)) return {};
    const HWND window = CreateWindowExA(
        0, class_name, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
        r.right - r.left, r.bottom - r.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return {};
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return win32_window_handle(window);
}

bool os_destroy_window(os_window window) {
    if (win32_filled* f = win32_filled_of(win32_window(window)); f && win32_window(window)) *f = {};
    return DestroyWindow(win32_window(window));
}

// The system answers with the window's earlier visibility; here it is whether
// there was a window to show.
bool os_show_window(os_window window, int32_t how) {
    const HWND w = win32_window(window);
    if (!IsWindow(w)) return false;
    ShowWindow(w, how);
    return true;
}

bool os_set_foreground(os_window window) {
    return SetForegroundWindow(win32_window(window));
}

os_window os_set_focus(os_window window) {
    return win32_window_handle(SetFocus(win32_window(window)));
}

int32_t os_show_cursor(bool show) {
    return ShowCursor(show);
}

// A borderless popup over the monitor's whole rectangle: the desktop's own
// mode, which the system shows as a full screen (the task bar goes behind).
bool os_fill_screen(os_window window, bool fill, int32_t* width, int32_t* height) {
    HWND hwnd = win32_window(window);
    if (!IsWindow(hwnd) || !width || !height) return false;
    win32_filled* filled = win32_filled_of(hwnd);
    RECT r{};
    if (fill && !filled) {
        win32_filled* slot = win32_filled_of(nullptr);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!slot || !GetWindowRect(hwnd, &r) ||
            !GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
            return false;
        const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        *slot = {hwnd, style, r};
        SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_BORDER));
        const RECT& m = monitor.rcMonitor;
        SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else if (!fill && filled) {
        SetWindowLongPtrA(hwnd, GWL_STYLE, filled->style);
        const RECT& p = filled->place;
        SetWindowPos(hwnd, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER | SWP_SHOWWINDOW);
        *filled = {};
    }
    if (!GetWindowRect(hwnd, &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

bool os_set_timer(os_window window, uintptr_t id, uint32_t milliseconds) {
    return SetTimer(win32_window(window), id, milliseconds, nullptr) != 0;
}

bool os_kill_timer(os_window window, uintptr_t id) {
    return KillTimer(win32_window(window), id);
}

bool os_peek_message(os_message* message) {
    MSG m;
    if (!message || !PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    *message = {win32_window_handle(m.hwnd), m.message, m.wParam, m.lParam};
    return true;
}

bool os_wait_message(uint32_t milliseconds) {
    // Input already in the queue counts too, not only what came since the
    // last look.
    return MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT,
                                       MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

bool os_translate_message(const os_message* message) {
    if (!message) return false;
    const MSG m = win32_message(message);
    return TranslateMessage(&m);
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    const MSG m = win32_message(message);
    return DispatchMessageA(&m);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    return SendMessageA(win32_window(window), id, wparam, lparam);
}

void os_post_quit(int32_t exit_code) {
    PostQuitMessage(exit_code);
}

intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    return DefWindowProcA(win32_window(window), id, wparam, lparam);
}
