// dialog_layout TITLE: where the dialog TITLE and its controls are, once it is
// shown with a control (up to 20 seconds), one line each:
//   window X Y WIDTH HEIGHT    the whole dialog, on the screen
//   client X Y WIDTH HEIGHT    its client area, on the screen
//   CLASS STYLE CHECK X Y WIDTH HEIGHT TEXT   each control, in the client
//       area: the style in hex, the check mark of a button (0 or 1; 0 for a
//       push button), "-" for others; in their order for Tab
//   focus TEXT                 the control with the keyboard focus
// The end-to-end scripts hold this against the launcher's table.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_layout TITLE\n");
        return 2;
    }
    for (int tries = 0; tries < 200; ++tries, Sleep(100)) {
        const HWND dialog = FindWindowA("#32770", argv[1]);
        if (!dialog || !IsWindowVisible(dialog) || !GetWindow(dialog, GW_CHILD)) continue;
        RECT window, client;
        POINT origin = {0, 0};
        if (!GetWindowRect(dialog, &window) || !GetClientRect(dialog, &client) ||
            !ClientToScreen(dialog, &origin))
            continue;
        std::printf("window %ld %ld %ld %ld\n", window.left, window.top, window.right - window.left,
                    window.bottom - window.top);
        std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char class_name[64] = "", text[128] = "";
            GetClassNameA(c, class_name, sizeof class_name);
            GetWindowTextA(c, text, sizeof text);
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
            char check[8] = "-";
            if (lstrcmpiA(class_name, "Button") == 0)
                std::snprintf(check, sizeof check, "%d", int(SendMessageA(c, BM_GETCHECK, 0, 0)));
            std::printf("%s %08lx %s %ld %ld %ld %ld %s\n", class_name,
                        static_cast<unsigned long>(GetWindowLongA(c, GWL_STYLE)), check, r.left,
                        r.top, r.right - r.left, r.bottom - r.top, text);
        }
        GUITHREADINFO thread = {};
        thread.cbSize = sizeof thread;
        char focus[128] = "";
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread) &&
            thread.hwndFocus)
            GetWindowTextA(thread.hwndFocus, focus, sizeof focus);
        std::printf("focus %s\n", focus);
        return 0;
    }
    std::fprintf(stderr, "dialog_layout: no dialog \"%s\" shown with its controls\n", argv[1]);
    return 1;
}
