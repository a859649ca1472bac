// Makes an X window for another program to draw in, as XScreenSaver makes
// one for its hacks (and its settings dialog a preview): prints its id and
// keeps it until the helper is ended.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/cli.h"

namespace {

const cli_argument argument_table[] = {
    {"X", "the window's left edge on the screen"},
    {"Y", "its top edge"},
    {"WIDTH", "its width in pixels"},
    {"HEIGHT", "its height in pixels"},
};

const cli_tool tool = {
    .name = "host_window",
    .synopsis = "X Y WIDTH HEIGHT",
    .summary = "A test helper of the end-to-end tests, not installed: makes a black X window\n"
               "of that place and size for another program to draw in, prints its id (hex,\n"
               "with 0x) and keeps it until ended by a signal.",
    .arguments = argument_table,
    .fewest_arguments = 4,
    .most_arguments = 4,
    .notes = "Exit status: 1 no display, 2 bad arguments; else it runs until ended.\n",
};

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    const char* names[4] = {"X", "Y", "WIDTH", "HEIGHT"};
    long numbers[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtol(arguments[size_t(i)], &end, 10);
        if (*arguments[size_t(i)] == '\0' || *end != '\0' || numbers[i] < 0 || numbers[i] > 16384 ||
            (i >= 2 && numbers[i] == 0))
            return cli_usage_error(tool, "%s %s: must be a whole number of pixels", names[i],
                                   arguments[size_t(i)]);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return cli_failure(tool, "cannot open the X display");
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), int(numbers[0]), int(numbers[1]),
                      unsigned(numbers[2]), unsigned(numbers[3]), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    for (;;) pause();
}
