// control_middle TITLE TEXT: where the middle of the control TEXT of the
// dialog TITLE is on the screen, as "X Y", once both are shown (up to 20
// seconds). The end-to-end scripts click there: under Wine the dialog's frame
// and font are the system's, so its controls are not where the Linux build
// puts them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: control_middle TITLE TEXT\n");
        return 2;
    }
    for (int tries = 0; tries < 200; ++tries) {
        const HWND dialog = FindWindowA("#32770", argv[1]);
        const HWND control = dialog ? FindWindowExA(dialog, nullptr, nullptr, argv[2]) : nullptr;
        RECT r;
        if (control && IsWindowVisible(dialog) && IsWindowVisible(control) &&
            GetWindowRect(control, &r)) {
            std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return 0;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "control_middle: no control \"%s\" in a dialog \"%s\"\n", argv[2],
                 argv[1]);
    return 1;
}
